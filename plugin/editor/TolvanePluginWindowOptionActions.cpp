// What the entries of the options menu do. Each action applies its setting at once and writes
// that setting alone: the product settings through the processor's store, the maker-wide
// preferences through the window's own store, each read from disk first.

#include "plugin/editor/TolvanePluginWindow.h"

#include "framework/ui/PluginNotifications.h"
#include "framework/ui/desktop/WebLinks.h"
#include "plugin/editor/TolvaneEditorSettings.h"
#include "plugin/editor/TolvaneLinks.h"
#include "plugin/editor/TolvaneProcessorEditor.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

namespace
{
constexpr int automaticTailBlockSize = 8192;
} // namespace

void TolvanePluginWindow::setTailBlockSize (int size)
{
    auto& processor = *audioProcessor;
    processor.tailBlockSizeSetting = size;

    // The engines build their next convolvers with the new size. The switch reloads the model
    // behind its own fades, when neither the loader nor the audio thread is loading: a load
    // started here could meet theirs, and a switch cut short mid-fade would click.
    for (auto& engine : processor.springEngines)
        engine.tailBlockSize = size > 0 ? size : automaticTailBlockSize;

    processor.requestSpringReload();
    saveEditorSettings (processor, { EditorSetting::tailBlockSize });
}

void TolvanePluginWindow::toggleImpulseLoadingInAudioThread()
{
    audioProcessor->loadIRinAudioThread = ! audioProcessor->loadIRinAudioThread.load();
    saveEditorSettings (*audioProcessor, { EditorSetting::loadIRinAudioThread });
}

void TolvanePluginWindow::toggleReduceCPUload()
{
    audioProcessor->setReduceCPUload (! audioProcessor->reduceCPUload.load());
    saveEditorSettings (*audioProcessor, { EditorSetting::reduceCPUload });
}

void TolvanePluginWindow::toggleCaseSound()
{
    audioProcessor->caseSoundEnabled = ! audioProcessor->caseSoundEnabled.load();
    saveEditorSettings (*audioProcessor, { EditorSetting::caseSound });
}

void TolvanePluginWindow::copySettings()
{
    audioProcessor->copySettingsToClipboard();
}

void TolvanePluginWindow::pasteSettings()
{
    const auto result = audioProcessor->pasteSettingsFromClipboard();

    // A refused text changed nothing; say so, or the user takes the old sound for the pasted one.
    if (result.failed())
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Paste Settings",
                                                     "Nothing was pasted: " + result.getErrorMessage(), this, nullptr);
}

void TolvanePluginWindow::setNotificationsEnabled (bool enabled)
{
    settings.loadVendorSettings (true);
    settings.setVendorInt (halvex::PluginNotifications::notificationsSwitchKey, enabled ? 1 : 0, false);
    settings.saveVendorSettings();
}

void TolvanePluginWindow::toggleLeftHandedMouse()
{
    auto& processor = *audioProcessor;

    settings.loadVendorSettings (true);
    processor.leftHandedMouse = ! processor.leftHandedMouse;
    const bool leftHanded = processor.leftHandedMouse;
    settings.setVendorInt (halvex::HalvexProcessor::leftHandedMouseKey, leftHanded ? 1 : 0, false);
    settings.saveVendorSettings();

    for (auto* knob : knobList)
        knob->leftHanded = leftHanded;

    for (auto* button : switchList)
        button->leftHanded = leftHanded;

    for (auto* box : boxList)
        box->leftHanded = leftHanded;
}

void TolvanePluginWindow::toggleAccelerateGui()
{
    auto& processor = *audioProcessor;
    processor.accelerateGui = ! processor.accelerateGui;

    settings.loadVendorSettings (true);
    settings.setVendorInt (halvex::HalvexProcessor::accelerateGuiKey, processor.accelerateGui ? 1 : 0, false);
    settings.saveVendorSettings();
}

void TolvanePluginWindow::setBrightness (float value)
{
    audioProcessor->brightness = value;
    saveEditorSettings (*audioProcessor, { EditorSetting::brightness });
    updateGraphics();
}

void TolvanePluginWindow::setContrast (float value)
{
    audioProcessor->contrast = value;
    saveEditorSettings (*audioProcessor, { EditorSetting::contrast });
    updateGraphics();
}

void TolvanePluginWindow::resetPicture()
{
    audioProcessor->brightness = 0.0f;
    audioProcessor->contrast = 0.0f;
    saveEditorSettings (*audioProcessor, { EditorSetting::brightness, EditorSetting::contrast });
    updateGraphics();
}

void TolvanePluginWindow::setInterfaceSize (const InterfaceSize& size)
{
    // The shell takes its scale from its new width, so the stored scale is the shell's. At
    // that size already, the shell keeps the scale it has.
    if (editor->getWidth() != size.width || editor->getHeight() != size.height)
    {
        audioProcessor->windowSize = size.scale;
        editor->setSize (size.width, size.height);
    }

    saveEditorSettings (*audioProcessor, { EditorSetting::windowSize });
}

void TolvanePluginWindow::openWebPage()
{
    halvex::openWebLink (TolvaneLinks::website);
}

void TolvanePluginWindow::showAbout()
{
    aboutWindow.showWindow (1);
}
