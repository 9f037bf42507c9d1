// The top bar: background, logo and product name with the links menu, the preset group, and
// the notifications, options and power buttons.

#include "plugin/editor/TolvanePluginWindow.h"

#include "framework/ui/MenuMetrics.h"
#include "framework/ui/desktop/WebLinks.h"
#include "plugin/editor/TolvaneLinks.h"
#include "plugin/processor/TolvaneAudioProcessor.h"
#include "resources/EmbeddedData.h"

namespace
{
/** Button pictures by entry of topBarImages (entry 0 stays empty). */
struct TopBarImageSource
{
    const char* data;
    const int& size;
};

const TopBarImageSource topBarImageSources[] = {
    { EmbeddedData::prev_on_2x_png, EmbeddedData::prev_on_2x_pngSize },
    { EmbeddedData::prev_off_2x_png, EmbeddedData::prev_off_2x_pngSize },
    { EmbeddedData::next_on_2x_png, EmbeddedData::next_on_2x_pngSize },
    { EmbeddedData::next_off_2x_png, EmbeddedData::next_off_2x_pngSize },
    { EmbeddedData::save_on_2x_png, EmbeddedData::save_on_2x_pngSize },
    { EmbeddedData::save_off_2x_png, EmbeddedData::save_off_2x_pngSize },
    { EmbeddedData::delete_on_2x_png, EmbeddedData::delete_on_2x_pngSize },
    { EmbeddedData::delete_off_2x_png, EmbeddedData::delete_off_2x_pngSize },
    { EmbeddedData::random_on_2x_png, EmbeddedData::random_on_2x_pngSize },
    { EmbeddedData::random_off_2x_png, EmbeddedData::random_off_2x_pngSize },
    { EmbeddedData::bell_on_2x_png, EmbeddedData::bell_on_2x_pngSize },
    { EmbeddedData::bell_off_2x_png, EmbeddedData::bell_off_2x_pngSize },
    { EmbeddedData::more_on_2x_png, EmbeddedData::more_on_2x_pngSize },
    { EmbeddedData::more_off_2x_png, EmbeddedData::more_off_2x_pngSize },
    { EmbeddedData::bypass_on_2x_png, EmbeddedData::bypass_on_2x_pngSize },
    { EmbeddedData::bypass_off_2x_png, EmbeddedData::bypass_off_2x_pngSize },
};

/** Top-bar buttons by entry of topBarButtons. */
enum TopBarButton
{
    nameArea = 0,
    previousPreset,
    nextPreset,
    savePresetButton,
    deletePresetButton,
    randomizer,
    notifications,
    options,
    power
};

struct LinkItem
{
    const char* text;
    const char* iconData;
    const int& iconSize;
    const char* link;
};

/** The links menu after its first item (the maker's site), which a separator follows. */
const LinkItem serviceLinks[] = {
    { "Join our Discord server", EmbeddedData::discord_svg, EmbeddedData::discord_svgSize, TolvaneLinks::discord },
    { "Follow us on Instagram", EmbeddedData::instagram_svg, EmbeddedData::instagram_svgSize, TolvaneLinks::instagram },
    { "Follow us on Bluesky", EmbeddedData::twitter_svg, EmbeddedData::twitter_svgSize, TolvaneLinks::bluesky },
    { "Follow us on Facebook", EmbeddedData::facebook_svg, EmbeddedData::facebook_svgSize, TolvaneLinks::facebook },
    { "Watch us on Youtube", EmbeddedData::youtube_svg, EmbeddedData::youtube_svgSize, TolvaneLinks::youtube },
};

const juce::Colour topBoxFill { 0xff232323 };
const juce::Colour topBoxOutline { 0xff0a0a0b };
const juce::Colour topBoxBottomEdge = juce::Colour (0xff333535).withAlpha (0.7f);
const juce::Colour lightText { 0xffd2d2d2 };
const juce::Colour menuIconColour { 0xff202020 };

std::unique_ptr<juce::Drawable> makeDrawable (const char* svgData, int svgSize, juce::Colour colourForBlack)
{
    auto drawable = juce::Drawable::createFromImageData (svgData, (size_t) svgSize);

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colourForBlack);

    return drawable;
}

/** JUCE 7.0.5 lets a menu item be chosen only when it has an id, so each link gets one; the
    menu is shown without a result callback, and only the items' actions act. */
juce::PopupMenu::Item makeLinkItem (int itemId, const char* text, const char* iconData, int iconSize, const char* link)
{
    juce::PopupMenu::Item item (text);
    item.itemID = itemId;
    item.image = makeDrawable (iconData, iconSize, menuIconColour);
    item.action = [target = juce::String (link)] { halvex::openWebLink (target); };
    return item;
}

void styleTopBox (halvex::HalvexTopBox& box)
{
    box.fillColour = topBoxFill;
    box.outlineColour = topBoxOutline;
    box.bottomEdgeColour = topBoxBottomEdge;
    box.repaint();
}
} // namespace

void TolvanePluginWindow::loadTopBarImages()
{
    for (size_t entry = 1; entry < topBarImages.size(); ++entry)
    {
        const auto& source = topBarImageSources[entry - 1];
        topBarImages[entry] = juce::ImageFileFormat::loadFrom (source.data, (size_t) source.size);
    }
}

void TolvanePluginWindow::initTopBar()
{
    knobList.clear();
    switchList.clear();
    boxList.clear();

    showBackground();

    logo = makeDrawable (EmbeddedData::marrowkindlogo_svg, EmbeddedData::marrowkindlogo_svgSize, lightText);

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit ({ 27.0f, 8.0f, 35.0f, 35.0f }, juce::RectanglePlacement::centred);
    }

    addAndMakeVisible (pluginNameLabel);
    pluginNameLabel.setName ("pluginName");
    pluginNameLabel.setBounds (59, 2, 150, 50);
    pluginNameLabel.setJustificationType (juce::Justification::left);
    pluginNameLabel.setInterceptsMouseClicks (false, false);
    pluginNameLabel.setText (juce::String ("Tolvane").toUpperCase(), juce::dontSendNotification);
    pluginNameLabel.setColour (juce::Label::textColourId, lightText);

    // Added after the logo and the name, so it lies above them and takes their clicks.
    auto& nameButton = topBarButtons[nameArea];
    addAndMakeVisible (nameButton);
    nameButton.setBounds (0, 0, pluginNameLabel.getWidth() + 35, 46);
    nameButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameButton.onClick = [this]
    {
        linksMenu.showMenuAsync (juce::PopupMenu::Options()
                                     .withTargetComponent (&topBarButtons[nameArea])
                                     .withStandardItemHeight (halvex::menuItemHeight));
    };

    addAndMakeVisible (presetTopBox);
    presetTopBox.setBounds (315, 12, 322, 29);
    styleTopBox (presetTopBox);

    // The top-bar buttons act through their own click functions; the window listens only to
    // the power switch, a parameter switch.
    const auto placeButton = [this] (TopBarButton entry, int offImage, int onImage, int x, int y, const char* title,
                                     std::function<void()> action)
    {
        auto& button = topBarButtons[(size_t) entry];
        addAndMakeVisible (button);
        button.initButton (topBarImages[(size_t) offImage], topBarImages[(size_t) onImage], x, y, nullptr);
        fitButtonToHalfImage (button);
        button.setTitle (title);
        button.onClick = std::move (action);
        return &button;
    };

    placeButton (previousPreset, 2, 1, 317, 13, "Prev Preset", [this] { presetBrowser.selectPreviousPreset(); });
    const auto* next = placeButton (nextPreset, 4, 3, 317, 27, "Next Preset", [this] { presetBrowser.selectNextPreset(); });

    addAndMakeVisible (presetBrowser);
    presetBrowser.setBounds (next->getRight(), 13, 202, 25);
    presetBrowser.addChangeListener (this);
    presetBrowser.setCurrentPreset (audioProcessor->presetName, false, false);
    presetBrowser.setTitle ("Preset Box");
    presetBrowser.setMenuLookAndFeel (audioProcessor->lookAndFeel.get());

    const int presetActionsX = presetBrowser.getRight() + 1;
    placeButton (savePresetButton, 6, 5, presetActionsX, 13, "Save Preset", [this] { savePreset(); });
    placeButton (deletePresetButton, 8, 7, presetActionsX + 32, 13, "Delete Preset", [this] { deletePreset(); });
    placeButton (randomizer, 10, 9, presetActionsX + 64, 13, "Randomizer", [this] { randomizeParameters(); });

    addAndMakeVisible (toolsTopBox);
    toolsTopBox.setBounds (893, 12, 92, 29);
    styleTopBox (toolsTopBox);

    // The panel's visibility decides the bell's toggle state on every tick of the window.
    auto* bell = placeButton (notifications, 12, 11, 898, 16, "Notifications", [this] { showNotifications(); });
    bell->setClickingTogglesState (true);

    addAndMakeVisible (notificationBadge);
    notificationBadge.setBounds (bell->getX() + 12, bell->getY() - 3, 11, 16);
    notificationBadge.count = audioProcessor->notifications.hasUnreadNotifications();
    notificationBadge.repaint();

    notificationWindow.setAnchorPoint (bell->getX() + 19, bell->getY() + 3);

    placeButton (options, 14, 13, 928, 16, "Options", [this] { showOptionsMenu (topBarButtons[options]); });

    // Power: always locked, so the randomizer never switches the effect off and presets leave
    // it alone; it offers no lock menu and never shows its padlock.
    auto& powerSwitch = topBarButtons[power];
    switchList.add (&powerSwitch);
    addAndMakeVisible (powerSwitch);
    powerSwitch.initParameterToggle (audioProcessor->bypass, topBarImages[16], topBarImages[15], 958, 16);
    powerSwitch.addListeners (this, nullptr);
    powerSwitch.lockEnabled = false;
    powerSwitch.locked = true;
    powerSwitch.lockIcon.setVisible (false);
    fitButtonToHalfImage (powerSwitch);
    powerSwitch.setTitle ("Bypass");

    linksMenu.clear();
    linksMenu.addItem (makeLinkItem (1, TolvaneLinks::websiteText, EmbeddedData::marrowkindlogo_svg,
                                     EmbeddedData::marrowkindlogo_svgSize, TolvaneLinks::website));
    linksMenu.addSeparator();

    for (size_t i = 0; i < std::size (serviceLinks); ++i)
    {
        const auto& link = serviceLinks[i];
        linksMenu.addItem (makeLinkItem ((int) i + 2, link.text, link.iconData, link.iconSize, link.link));
    }
}
