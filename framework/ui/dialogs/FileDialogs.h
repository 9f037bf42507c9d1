#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace halvex
{
/** Where the editor's file dialogs come from. Components take it by pointer or reference, so
    tests answer the dialogs themselves in place of the desktop. Message thread only. */
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    /** Opens a dialog that asks for a file to save to, starting at `startFile`, and returns at
        once. `onChosen` later receives the chosen file, or a default juce::File when the user
        cancelled. The dialog lives as long as the returned chooser (null when the dialog is not
        a juce::FileChooser): deleting it closes the dialog, and its answer is dropped.

        The dialog neither adds an extension nor asks before replacing a file: the caller
        decides both once it knows the final name. */
    virtual std::unique_ptr<juce::FileChooser> chooseFileToSave (const juce::String& title, const juce::File& startFile,
                                                                 const juce::String& filePatterns,
                                                                 std::function<void (const juce::File&)> onChosen) = 0;

    /** The desktop's own dialog (zenity or kdialog when installed, else JUCE's). Lives for the
        whole process. */
    static FileDialogs& system();
};
} // namespace halvex
