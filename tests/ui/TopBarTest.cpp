#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PixelProbe.h"
#include "ui/PresetBrowserTestSupport.h"
#include "ui/WebLinksTestSupport.h"
#include "ui/WindowTestSupport.h"

namespace
{
using tolvane::test::describeMenu;
using tolvane::test::pumpMessagesUntil;

class TopBarTest : public tolvane::test::OpenEditorTest
{
protected:
    int countDrawableChildren() const
    {
        int drawables = 0;

        for (auto* child : window.getChildren())
            if (dynamic_cast<juce::Drawable*> (child) != nullptr)
                ++drawables;

        return drawables;
    }

    juce::Component& button (int entry) { return window.topBarButtons[(size_t) entry]; }
};

TEST_F (TopBarTest, EveryPartHasItsPlaceTitleAndPicture)
{
    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
        const char* title;
    };

    const Case cases[] = {
        { &window.background, { 0, 0, 1030, 500 }, "" },
        { &window.pluginNameLabel, { 59, 2, 150, 50 }, "" },
        { &button (0), { 0, 0, 185, 46 }, "" },
        { &window.presetTopBox, { 315, 12, 322, 29 }, "" },
        { &button (1), { 317, 13, 21, 12 }, "Prev Preset" },
        { &button (2), { 317, 27, 21, 12 }, "Next Preset" },
        { &window.presetBrowser, { 338, 13, 202, 25 }, "Preset Box" },
        { &button (3), { 541, 13, 31, 25 }, "Save Preset" },
        { &button (4), { 573, 13, 31, 25 }, "Delete Preset" },
        { &button (5), { 605, 13, 31, 25 }, "Randomizer" },
        { &window.toolsTopBox, { 893, 12, 92, 29 }, "" },
        { &button (6), { 898, 16, 20, 20 }, "Notifications" },
        { &window.notificationBadge, { 910, 13, 11, 16 }, "" },
        { &button (7), { 928, 16, 20, 20 }, "Options" },
        { &button (8), { 958, 16, 20, 20 }, "Bypass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString());
        EXPECT_EQ (c.component->getParentComponent(), &window);
        EXPECT_TRUE (c.component->isVisible());
        EXPECT_EQ (c.component->getBounds(), c.bounds);
        EXPECT_EQ (c.component->getTitle(), c.title);
    }

    // Pictures: the off picture shows by default, the on picture while pressed or on.
    for (int entry = 1; entry < 9; ++entry)
    {
        const auto& topBarButton = window.topBarButtons[(size_t) entry];
        EXPECT_EQ (topBarButton.imageScale, 2);
        EXPECT_EQ (topBarButton.getNormalImage(), window.topBarImages[(size_t) (2 * entry)]) << entry;
        EXPECT_EQ (topBarButton.getDownImage(), window.topBarImages[(size_t) (2 * entry - 1)]) << entry;
    }

    EXPECT_FALSE (window.topBarImages[0].isValid());
    EXPECT_EQ (window.topBarImages[5].getBounds(), juce::Rectangle<int> (0, 0, 62, 50));
    EXPECT_EQ (window.topBarImages[16].getBounds(), juce::Rectangle<int> (0, 0, 40, 40));

    EXPECT_EQ (window.pluginNameLabel.getText(), "TOLVANE");
    EXPECT_EQ (window.pluginNameLabel.findColour (juce::Label::textColourId).getARGB(), 0xffd2d2d2u);
    EXPECT_EQ (window.presetTopBox.fillColour.getARGB(), 0xff232323u);
    EXPECT_EQ (window.toolsTopBox.outlineColour.getARGB(), 0xff0a0a0bu);
    EXPECT_EQ (window.presetTopBox.bottomEdgeColour, juce::Colour (0xff333535).withAlpha (0.7f));
    EXPECT_TRUE (window.topBarButtons[6].getClickingTogglesState()) << "the bell shows whether its panel is open";

    // The groups' panels are drawn in their fill colour where no button covers them.
    const auto snapshot = window.createComponentSnapshot (window.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (345, 36).getARGB(), 0xff232323u);
    EXPECT_EQ (snapshot.getPixelAt (982, 25).getARGB(), 0xff232323u);
}

TEST_F (TopBarTest, TheNameAreaTakesTheClicksOfTheLogoAndTheNameUpToItsEdge)
{
    EXPECT_EQ (window.getComponentAt (40, 25), &button (0)) << "over the logo";
    EXPECT_EQ (window.getComponentAt (150, 25), &button (0)) << "over the name";
    EXPECT_EQ (window.getComponentAt (184, 25), &button (0));
    EXPECT_EQ (window.getComponentAt (190, 25), &window) << "the name's last pixels open nothing";
    EXPECT_EQ (window.topBarButtons[0].getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (TopBarTest, ThePowerSwitchIsAlwaysLockedAndFirstAmongTheSwitches)
{
    auto& power = window.topBarButtons[8];

    ASSERT_FALSE (window.switchList.isEmpty());
    EXPECT_EQ (window.switchList.getFirst(), &power);
    EXPECT_EQ (power.parameter, processor.bypass);
    EXPECT_TRUE (power.getClickingTogglesState());
    EXPECT_FALSE (power.lockEnabled);
    EXPECT_TRUE (power.locked);
    EXPECT_FALSE (power.lockIcon.isVisible());
    EXPECT_FALSE (power.offersContextMenu()) << "no lock menu on a right click";

    power.setParameterLock (false); // as "Unlock All" from another control does
    EXPECT_TRUE (power.locked);
    EXPECT_FALSE (power.lockIcon.isVisible());

    // A click reaches the window, which writes "Bypass".
    const bool wasOn = processor.bypass->getValue() >= 0.5f;
    power.setToggleState (! wasOn, juce::sendNotificationSync);
    EXPECT_EQ (processor.bypass->getValue() >= 0.5f, ! wasOn);
}

TEST_F (TopBarTest, ASecondBuildLeavesTheSameTopBar)
{
    const int drawablesBefore = countDrawableChildren();
    const auto menuBefore = describeMenu (window.linksMenu);
    const int childrenBefore = window.getNumChildComponents();

    window.initTopBar();

    EXPECT_EQ (countDrawableChildren(), drawablesBefore) << "the old logo is gone";
    EXPECT_EQ (countDrawableChildren(), 1);
    EXPECT_EQ (window.getNumChildComponents(), childrenBefore);
    EXPECT_EQ (describeMenu (window.linksMenu), menuBefore);
    EXPECT_EQ (window.switchList.size(), 1);
    EXPECT_EQ (window.switchList.getFirst(), &window.topBarButtons[8]);
    EXPECT_EQ (window.presetBrowser.getBounds(), juce::Rectangle<int> (338, 13, 202, 25));
}

TEST_F (TopBarTest, TheLinksMenuOpensTheMakersPagesThroughTheLauncher)
{
    EXPECT_EQ (describeMenu (window.linksMenu),
               "1 marrowkind.com (icon) | --- | 2 Join our Discord server (icon) | 3 Follow us on Instagram (icon) | "
               "4 Follow us on Bluesky (icon) | 5 Follow us on Facebook (icon) | 6 Watch us on Youtube (icon)");

    tolvane::test::RecordingWebLinkLauncher launcher;
    halvex::ScopedWebLinkLauncher scope (launcher);

    for (juce::PopupMenu::MenuItemIterator it (window.linksMenu); it.next();)
        if (it.getItem().action != nullptr)
            it.getItem().action();

    EXPECT_EQ (launcher.opened,
               juce::StringArray ({ "https://marrowkind.com", "https://marrowkind.com/discord", "https://marrowkind.com/instagram",
                                    "https://marrowkind.com/bluesky", "https://marrowkind.com/facebook",
                                    "https://marrowkind.com/youtube" }));
}

TEST_F (TopBarTest, ClickingTheNameOpensTheLinksMenuAndAChoiceOpensItsPage)
{
    if (! hasDisplay())
        GTEST_SKIP() << "menus need a display";

    editor->addToDesktop (0);
    editor->setVisible (true);

    tolvane::test::RecordingWebLinkLauncher launcher;
    halvex::ScopedWebLinkLauncher scope (launcher);

    window.topBarButtons[0].triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }, 5000));

    // The menu window is the open modal component; choosing its third entry (after the
    // separator) is choosing Discord.
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getParentComponent(), &window) << "the menu opens inside the editor";

    for (const auto& key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        menu->keyPressed (juce::KeyPress (key));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! launcher.opened.isEmpty(); }, 5000));
    EXPECT_EQ (launcher.opened, juce::StringArray ("https://marrowkind.com/discord"));
}

TEST_F (TopBarTest, PreviousAndNextStepThroughThePresetsFolder)
{
    const auto folder = window.settings.getPresetsFolder();

    for (const auto* name : { "A.mkp", "B.mkp", "C.mkp" })
        ASSERT_TRUE (processor.savePresetFile (folder.getChildFile (name)).wasOk());

    window.presetBrowser.rebuildMenu (false);

    struct Step
    {
        int button;
        const char* expected;
    };

    const Step steps[] = { { 2, "A" }, { 2, "B" }, { 1, "A" }, { 1, "C" }, { 2, "A" } };

    for (const auto& step : steps)
    {
        window.topBarButtons[(size_t) step.button].onClick();
        EXPECT_EQ (window.presetBrowser.getShownName(), step.expected);
    }
}
} // namespace
