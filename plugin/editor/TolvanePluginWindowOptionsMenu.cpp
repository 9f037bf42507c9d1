// The options menu: the settings that are not parameters, rebuilt from their current values
// every time it opens.

#include "plugin/editor/TolvanePluginWindow.h"

#include "framework/ui/PluginNotifications.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

const juce::Array<int> TolvanePluginWindow::tailBlockSizes { 0, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };

const std::array<std::pair<const char*, float>, 13> TolvanePluginWindow::adjustmentSteps { {
    { "-30%", -0.30f },
    { "-25%", -0.25f },
    { "-20%", -0.20f },
    { "-15%", -0.15f },
    { "-10%", -0.10f },
    { "-5%", -0.05f },
    { "0%", 0.0f },
    { "+5%", 0.05f },
    { "+10%", 0.10f },
    { "+15%", 0.15f },
    { "+20%", 0.20f },
    { "+25%", 0.25f },
    { "+30%", 0.30f },
} };

const std::array<TolvanePluginWindow::InterfaceSize, 3> TolvanePluginWindow::interfaceSizes { {
    { "75%", 0.75, 772, 375 },
    { "100%", 1.0, 1030, 500 },
    { "125%", 1.25, 1287, 625 },
} };

namespace
{
/** Whether an interface-size entry is the one that the scale falls into. */
bool isCurrentInterfaceSize (int entry, double scale)
{
    switch (entry)
    {
        case 0: return scale >= 0.5 && scale < 0.99;
        case 1: return scale >= 0.99 && scale <= 1.01;
        default: return scale > 1.01 && scale <= 2.0;
    }
}
} // namespace

void TolvanePluginWindow::initMorePopupMenu()
{
    auto& processor = *audioProcessor;
    optionsMenu.clear();

    juce::PopupMenu tailBlockSizeMenu;
    tailBlockSizeMenu.addItem ("Auto", true, processor.tailBlockSizeSetting == 0, [this] { setTailBlockSize (0); });
    tailBlockSizeMenu.addSeparator();

    for (int index = 1; index < tailBlockSizes.size(); ++index)
    {
        const int size = tailBlockSizes[index];
        tailBlockSizeMenu.addItem (juce::String (size), true, processor.tailBlockSizeSetting == size,
                                   [this, sizes = tailBlockSizes, index] { setTailBlockSize (sizes[index]); });
    }

    optionsMenu.addSubMenu ("Tail Block Size", tailBlockSizeMenu);
    optionsMenu.addItem ("Load Impulses in the Audio Thread", true, processor.loadIRinAudioThread.load(),
                         [this] { toggleImpulseLoadingInAudioThread(); });
    optionsMenu.addItem ("Reduce CPU Load (Slower Model Switch)", true, processor.reduceCPUload.load(),
                         [this] { toggleReduceCPUload(); });
    optionsMenu.addItem ("Case Sound", true, processor.caseSoundEnabled.load(), [this] { toggleCaseSound(); });
    optionsMenu.addSeparator();

    juce::PopupMenu clipboardMenu;
    clipboardMenu.addItem ("Copy Settings", true, false, [this] { copySettings(); });
    clipboardMenu.addItem ("Paste Settings", true, false, [this] { pasteSettings(); });
    optionsMenu.addSubMenu ("Clipboard", clipboardMenu);
    optionsMenu.addSeparator();

    // Read from disk again: another instance may have changed the maker-wide preferences.
    settings.loadVendorSettings (true);
    const bool notificationsOn = settings.getVendorBool (halvex::PluginNotifications::notificationsSwitchKey, true);
    optionsMenu.addItem ("Show Notifications", true, notificationsOn,
                         [this, notificationsOn] { setNotificationsEnabled (! notificationsOn); });
    optionsMenu.addItem ("Left-Handed Mouse", true, processor.leftHandedMouse, [this] { toggleLeftHandedMouse(); });
    optionsMenu.addSeparator();

    processor.accelerateGui = settings.getVendorBool (halvex::HalvexProcessor::accelerateGuiKey, false);
    optionsMenu.addItem ("Accelerate GUI", true, processor.accelerateGui, [this] { toggleAccelerateGui(); });

    juce::PopupMenu brightnessMenu, contrastMenu;

    for (const auto& [label, value] : adjustmentSteps)
    {
        brightnessMenu.addItem (label, true, value == processor.brightness, [this, step = value] { setBrightness (step); });
        contrastMenu.addItem (label, true, value == processor.contrast, [this, step = value] { setContrast (step); });
    }

    juce::PopupMenu pictureMenu;
    pictureMenu.addSubMenu ("Brightness", brightnessMenu);
    pictureMenu.addSubMenu ("Contrast", contrastMenu);
    pictureMenu.addSeparator();
    pictureMenu.addItem ("Reset", true, false, [this] { resetPicture(); });
    optionsMenu.addSubMenu ("Interface Picture", pictureMenu);

    juce::PopupMenu sizeMenu;

    for (size_t entry = 0; entry < interfaceSizes.size(); ++entry)
        sizeMenu.addItem (interfaceSizes[entry].text, true, isCurrentInterfaceSize ((int) entry, processor.windowSize),
                          [this, entry] { setInterfaceSize (interfaceSizes[entry]); });

    optionsMenu.addSubMenu ("Interface Size", sizeMenu);
    optionsMenu.addSeparator();

    optionsMenu.addItem ("Visit marrowkind.com", true, false, [this] { openWebPage(); });
    optionsMenu.addItem ("About Tolvane", true, false, [this] { showAbout(); });
}

void TolvanePluginWindow::showOptionsMenu (juce::Component& optionsButton)
{
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}
