#include "framework/ui/dialogs/FileDialogs.h"

namespace halvex
{
namespace
{
template <typename ComponentType, typename Visit>
void forEachDescendant (juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<ComponentType*> (child))
            visit (*match);

        forEachDescendant<ComponentType> (*child, visit);
    }
}

/** JUCE's own dialog gives Escape to its Cancel button as a shortcut, which reaches the button
    only when the focused component passes the key on. A text field keeps it: with the caret in
    the file name, Escape would leave the dialog open. So its text fields press Cancel
    themselves. */
void letEscapeInTextFieldsCancel (juce::FileChooserDialogBox& dialog)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    juce::Component::SafePointer<juce::Button> cancel;

    forEachDescendant<juce::Button> (dialog, [&] (juce::Button& button)
                                     {
                                         if (button.isRegisteredForShortcut (escape))
                                             cancel = &button;
                                     });

    if (cancel == nullptr)
        return;

    forEachDescendant<juce::TextEditor> (dialog, [cancel] (juce::TextEditor& field)
                                         {
                                             field.onEscapeKey = [cancel]
                                             {
                                                 if (cancel != nullptr)
                                                     cancel->triggerClick();
                                             };
                                         });
}

juce::TextEditor* findFileName (juce::Component& dialog)
{
    juce::TextEditor* fileName = nullptr;

    forEachDescendant<juce::TextEditor> (dialog, [&fileName] (juce::TextEditor& field)
                                         {
                                             if (fileName == nullptr && field.findParentComponentOfClass<juce::FileBrowserComponent>() != nullptr)
                                                 fileName = &field;
                                         });
    return fileName;
}

/** A save dialog is there for typing a name, as in the desktop's own dialogs. JUCE's window
    gets the focus from the window manager some time after it opens, and then keeps it for
    itself (or, racing the window manager, gives it to nothing), where typed keys reach no
    field. Keys that arrive at the window itself go to the file name. */
class KeysToTheFileName final : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component* dialog) override
    {
        auto* fileName = dialog != nullptr ? findFileName (*dialog) : nullptr;

        if (fileName == nullptr || ! fileName->isShowing())
            return false;

        fileName->grabKeyboardFocus();
        return fileName->keyPressed (key);
    }
};

void startWithTheCaretInTheFileName (juce::FileChooserDialogBox& dialog)
{
    static KeysToTheFileName forwarder;
    dialog.addKeyListener (&forwarder);

    if (auto* fileName = findFileName (dialog))
    {
        // First in the window's focus order: where the window hands the focus when it can.
        fileName->setExplicitFocusOrder (1);
        fileName->grabKeyboardFocus();
    }
}

class SystemFileDialogs final : public FileDialogs
{
public:
    std::unique_ptr<juce::FileChooser> chooseFileToSave (const juce::String& title, const juce::File& startFile,
                                                         const juce::String& filePatterns,
                                                         std::function<void (const juce::File&)> onChosen) override
    {
        auto chooser = std::make_unique<juce::FileChooser> (title, startFile, filePatterns, true, false, nullptr);

        // No overwrite warning here: the name the user types may still get its extension, and
        // only the caller can ask about the file that will really be replaced.
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
                              {
                                  if (onChosen)
                                      onChosen (finished.getResult());
                              });

        // Without zenity or kdialog the dialog is JUCE's own, opened modal just now.
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
        {
            letEscapeInTextFieldsCancel (*dialog);
            startWithTheCaretInTheFileName (*dialog);
        }

        return chooser;
    }
};
} // namespace

FileDialogs& FileDialogs::system()
{
    static SystemFileDialogs instance;
    return instance;
}
} // namespace halvex
