// The preset actions of the top bar: save through the file dialog, delete into the trash.

#include "plugin/editor/TolvanePluginWindow.h"

#include "framework/ui/dialogs/Dialogs.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

namespace
{
/** The desktop's file dialogs do not enforce the pattern, and the browser lists only names that
    end in ".mkp" exactly: a name without it gets it appended (a dot inside a name, as in
    "Vox 1.5", is no extension of ours), and one that ends in another case of it is corrected. */
juce::File withPresetExtension (const juce::File& chosen)
{
    const juce::String extension (TolvanePluginWindow::presetExtension);
    const auto name = chosen.getFileName();

    if (name.endsWith (extension))
        return chosen;

    if (name.endsWithIgnoreCase (extension))
        return chosen.getSiblingFile (name.dropLastCharacters (extension.length()) + extension);

    return chosen.getSiblingFile (name + extension);
}

void showFailure (const juce::String& title, const juce::Result& result)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, result.getErrorMessage(), nullptr,
                                                 nullptr);
}
} // namespace

void TolvanePluginWindow::savePreset()
{
    const auto current = presetBrowser.getCurrentPresetPath();
    const auto userFolder = settings.getPresetsFolder().getFullPathName() + userPresetsPath;
    juce::File start (userFolder + juce::File (current).getFileName());

    if (! current.toLowerCase().contains (factoryPresetMarker) && current.isNotEmpty() && juce::File (current).existsAsFile())
        start = juce::File (current);
    else
        juce::File (userFolder).createDirectory(); // so that the dialog can open in it

    fileChooser = fileDialogs->chooseFileToSave (saveDialogTitle, start, presetFilePattern,
                                                 [safeWindow = juce::Component::SafePointer<TolvanePluginWindow> (this)] (const juce::File& chosen)
                                                 {
                                                     if (safeWindow != nullptr)
                                                         safeWindow->saveChosenPresetFile (chosen);
                                                 });
}

void TolvanePluginWindow::saveChosenPresetFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto target = withPresetExtension (chosen);

    if (! target.existsAsFile())
    {
        writePresetFile (target);
        return;
    }

    halvex::Dialogs::confirm (*this, "Replace Preset",
                              "A preset named \"" + target.getFileNameWithoutExtension()
                                  + "\" already exists in this folder. Do you want to replace it?",
                              [safeWindow = juce::Component::SafePointer<TolvanePluginWindow> (this), target]
                              {
                                  if (safeWindow != nullptr)
                                      safeWindow->writePresetFile (target);
                              });
}

void TolvanePluginWindow::writePresetFile (const juce::File& target)
{
    const auto result = audioProcessor->savePresetFile (target);

    if (result.failed())
    {
        showFailure (saveFailedTitle, result);
        return;
    }

    // The browser reads the folder again first, so the new file is listed and ticked; nothing
    // is announced, so nothing is loaded.
    presetBrowser.setCurrentPreset (target.getFullPathName(), false, true);
    audioProcessor->setPresetName (target.getFullPathName());
}

void TolvanePluginWindow::loadChosenPreset()
{
    // The equaliser graph is drawn afresh rather than from its buffered image.
    filterGraph.setBufferedToImage (false);
    filterGraph.repaint();
    filterGraph.setBufferedToImage (true);
    filterGraph.repaint();

    // A chosen file that has vanished leaves nothing current: then nothing is loaded. Whatever
    // is not loaded, the box goes back to the preset whose values stay in force.
    const auto path = presetBrowser.getCurrentPresetPath();

    if (path.isEmpty())
    {
        presetBrowser.returnToPresetInForce (audioProcessor->presetName);
        return;
    }

    if (const auto result = audioProcessor->loadPresetFile (path); result.failed())
    {
        presetBrowser.returnToPresetInForce (audioProcessor->presetName);
        showFailure (loadFailedTitle, result);
        return;
    }

    pullControlsFromParameters();
    updateModelInfo();
    updateModelButtons();
    updateMeter();
    updateGraphActivity();
    updateEditPanel (false);
    updateFadeView();
}

void TolvanePluginWindow::deletePreset()
{
    const auto path = presetBrowser.getCurrentPresetPath();

    if (path.isEmpty())
        return;

    halvex::Dialogs::confirm (*this, "Delete Preset",
                              "Are you sure you want to delete " + juce::File (path).getFileNameWithoutExtension() + "?",
                              [safeWindow = juce::Component::SafePointer<TolvanePluginWindow> (this), path]
                              {
                                  // The box can be answered after the editor has closed; and only the
                                  // preset the user was asked about may go.
                                  if (safeWindow == nullptr || safeWindow->presetBrowser.getCurrentPresetPath() != path)
                                      return;

                                  // The sound stays as it is, but no preset names it any more: a
                                  // reopened editor or project must not show the deleted file.
                                  if (const auto result = safeWindow->presetBrowser.deleteCurrentPreset(); result.failed())
                                      showFailure (deleteFailedTitle, result);
                                  else if (safeWindow->audioProcessor->presetName == path)
                                      safeWindow->audioProcessor->setPresetName ({});
                              });
}
