// The desktop's save dialog as the editor gets it where neither zenity nor kdialog is installed:
// JUCE's own dialog window, answered from the keyboard with the caret in its file name.

#include "framework/ui/dialogs/FileDialogs.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PresetBrowserTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
using tolvane::test::generousWaitMs;
using tolvane::test::modal;
using tolvane::test::pumpMessagesFor;
using tolvane::test::pumpMessagesUntil;

/** The first component of the type below `parent`, in depth-first order, that `matches`. */
template <typename ComponentType>
ComponentType* findDescendant (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child); found != nullptr && (! matches || matches (*found)))
            return found;

        if (auto* found = findDescendant<ComponentType> (*child, matches))
            return found;
    }

    return nullptr;
}

class JuceSaveDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "JUCE's dialog is a window on the desktop";
    }

    void TearDown() override
    {
        chooser.reset();
        tolvane::test::closeOpenBoxes();
    }

    /** Opens the dialog on a new preset name in the folder; null when a desktop dialog other
        than JUCE's answers instead. */
    juce::FileChooserDialogBox* open()
    {
        answers.clear();
        chooser = halvex::FileDialogs::system().chooseFileToSave ("Save Preset", temp.folder.getChildFile ("Warm.mkp"), "*.mkp",
                                                                  [this] (const juce::File& chosen) { answers.add (chosen.getFullPathName()); });
        return dynamic_cast<juce::FileChooserDialogBox*> (modal().getModalComponent (0));
    }

    /** Puts the caret in the dialog's file name, as a click there does, and types the name and
        then the key into the dialog's window, which hands them to the field with the caret. */
    static void typeInFileName (juce::FileChooserDialogBox& dialog, const juce::String& name, const juce::KeyPress& key)
    {
        auto* browser = findDescendant<juce::FileBrowserComponent> (dialog);
        ASSERT_NE (browser, nullptr);
        auto* fileName = findDescendant<juce::TextEditor> (*browser);
        ASSERT_NE (fileName, nullptr);

        // JUCE hands the caret over only once the window manager has focused the dialog's window.
        ASSERT_TRUE (pumpMessagesUntil ([fileName]
                                        {
                                            fileName->grabKeyboardFocus();
                                            return fileName->hasKeyboardFocus (false);
                                        },
                                        generousWaitMs));

        auto& peer = *dialog.getPeer();

        for (const auto character : name)
            peer.handleKeyPress (juce::KeyPress ((int) character, {}, character));

        EXPECT_EQ (fileName->getText(), name) << "typed over the whole start name";
        peer.handleKeyPress (key);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    tolvane::test::TemporaryFolder temp;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::StringArray answers;
};

TEST_F (JuceSaveDialog, TypingGoesToTheFileNameWhereverTheWindowKeepsTheFocus)
{
    const juce::Component::SafePointer<juce::FileChooserDialogBox> dialog (open());

    if (dialog == nullptr)
        GTEST_SKIP() << "the desktop's own dialog answers here";

    // Nothing clicks: the window gets the focus, as a window manager gives it to a new window,
    // and keeps it for itself, as JUCE's window does.
    auto& peer = *dialog->getPeer();
    ASSERT_TRUE (pumpMessagesUntil ([&peer, &dialog]
                                    {
                                        peer.grabFocus();
                                        dialog->grabKeyboardFocus();
                                        return dialog->hasKeyboardFocus (false);
                                    },
                                    generousWaitMs));

    for (const auto character : juce::String ("Typed"))
        peer.handleKeyPress (juce::KeyPress ((int) character, {}, character));

    peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! answers.isEmpty(); }, generousWaitMs)) << "the dialog is still open";
    EXPECT_EQ (answers, juce::StringArray (temp.folder.getChildFile ("Typed").getFullPathName())) << "the typed name is saved";
}

TEST_F (JuceSaveDialog, EscapeInTheFileNameCancelsAsCancelDoesAndReturnChoosesTheFile)
{
    using Dialog = juce::FileChooserDialogBox;

    struct Case
    {
        const char* how;
        std::function<void (Dialog&)> answer;
        juce::String expected;
    };

    const auto typedName = temp.folder.getChildFile ("Keys").getFullPathName();
    const Case cases[] = {
        { "the Cancel button",
          [] (Dialog& dialog)
          {
              auto* cancel = findDescendant<juce::TextButton> (dialog, [] (juce::TextButton& b) { return b.getButtonText() == "Cancel"; });
              ASSERT_NE (cancel, nullptr);
              cancel->triggerClick();
          },
          {} },
        { "Escape in the file name", [] (Dialog& dialog) { typeInFileName (dialog, "Keys", juce::KeyPress (juce::KeyPress::escapeKey)); }, {} },
        { "Return in the file name", [] (Dialog& dialog) { typeInFileName (dialog, "Keys", juce::KeyPress (juce::KeyPress::returnKey)); },
          typedName },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        const juce::Component::SafePointer<Dialog> dialog (open());

        if (dialog == nullptr)
            GTEST_SKIP() << "the desktop's own dialog answers here";

        c.answer (*dialog);

        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! answers.isEmpty(); }, generousWaitMs)) << "the dialog is still open";
        pumpMessagesFor (50);
        EXPECT_EQ (answers, juce::StringArray (c.expected)) << "one answer: the file, or an empty one for a cancel";
        EXPECT_EQ (dialog, nullptr) << "closed and gone";
        EXPECT_EQ (modal().getNumModalComponents(), 0);
    }
}
} // namespace
