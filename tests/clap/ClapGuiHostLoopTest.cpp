// The editor in each kind of host loop: driven by the host's timer and descriptors, by its timer
// alone, or by our own message thread. Needs an X display with a window manager.

#include "EmbeddedEditor.h"
#include "processor/ClapTestProcessor.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace tolvane::test
{
namespace
{
class ClapGuiHostLoop : public testing::TestWithParam<HostLoop>
{
protected:
    void SetUp() override
    {
        if (! EmbeddedEditor::displayAvailable())
            GTEST_SKIP() << "no X display";

        host::XErrorLog::clear();
    }
};

constexpr uint32_t dialogColour = 0xffff0000;

/** A top-level window of the plug-in's, as its dialogs are, that closes on Return the way a
    dialog does: later, from a message of its own. */
class DialogLikeWindow final : public juce::Component
{
public:
    DialogLikeWindow()
    {
        setWantsKeyboardFocus (true);
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (dialogColour)); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key != juce::KeyPress::returnKey)
            return false;

        juce::Component::SafePointer<DialogLikeWindow> self (this);
        juce::MessageManager::callAsync ([self]
        {
            if (self != nullptr)
            {
                self->removeFromDesktop();

                // As a dialog's teardown goes on talking to the server after its window is gone,
                // once the window manager has taken its frame away: the exposures that leaves
                // are read into Xlib's queue by the round trip, not seen on the socket.
                juce::Thread::sleep (250);
                juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
                self->closed = true;
            }
        });
        return true;
    }

    std::atomic<bool> closed { false };
};
} // namespace

TEST_P (ClapGuiHostLoop, TheEditorOpensPaintsTakesAClickResizesAndClosesAgainAndAgain)
{
    EmbeddedEditor editor (GetParam());

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ASSERT_TRUE (editor.open());
        auto& window = *editor.window;
        EXPECT_TRUE (editor.shows (window, window.width() / 2, window.height() / 2, editorColour)) << "painted";

        editor.clickAt (window, static_cast<int> (window.width() / 2), static_cast<int> (window.height() / 2));
        EXPECT_TRUE (editor.shows (window, 10, 10, clickedColour)) << "the click reached the editor and it repainted";

        uint32_t width = 700, height = 400;
        ASSERT_TRUE (editor.gui->adjust_size (&editor.plugin(), &width, &height));
        window.resize (width, height);
        EXPECT_TRUE (editor.gui->set_size (&editor.plugin(), width, height));
        EXPECT_TRUE (editor.shows (window, width - 3, height - 3, clickedColour)) << "the editor fills the larger window";

        editor.close();
        editor.runHost (100);
        editor.window.reset();
    }

    EXPECT_TRUE (EmbeddedEditor::pluginsXErrors().empty()) << describe (EmbeddedEditor::pluginsXErrors());
}

TEST_P (ClapGuiHostLoop, AWindowClosedWithAKeyOverTheEditorLeavesNoImageBehind)
{
    EmbeddedEditor editor (GetParam());
    ASSERT_TRUE (editor.open());
    auto& window = *editor.window;
    ASSERT_TRUE (editor.shows (window, window.width() / 2, window.height() / 2, editorColour));

    std::unique_ptr<DialogLikeWindow> dialog;
    const auto [left, top] = window.positionOnScreen();
    const juce::Rectangle<int> overTheEditor (left + 100, top + 50, 200, 100);

    {
        const juce::MessageManagerLock lock;
        dialog = std::make_unique<DialogLikeWindow>();
        dialog->setBounds (overTheEditor);
        dialog->addToDesktop (0);
        dialog->setVisible (true);
        dialog->toFront (true);
    }

    ASSERT_TRUE (editor.waitUntil ([&]
    {
        const juce::MessageManagerLock lock;
        dialog->grabKeyboardFocus();
        return dialog->hasKeyboardFocus (false);
    }));

    // JUCE puts a new window back where it believed the window was when it paints it first; if it
    // heard where the window manager framed it before the frame was moved into place, that is the
    // screen's corner. So the dialog is put back over the editor until the screen shows it there.
    const auto dialogCoversTheEditor = [&]
    {
        {
            const juce::MessageManagerLock lock;
            dialog->setBounds (overTheEditor);
        }

        return window.colourOnScreenAt (200, 100) == dialogColour;
    };

    ASSERT_TRUE (editor.waitUntil (dialogCoversTheEditor)) << "the dialog covers the editor";

    // With the pointer away and the editor's window settled, nothing but the dialog's own going
    // reaches the editor's window.
    window.moveMouseAway();
    editor.runHost (300);
    ASSERT_TRUE (editor.waitUntil (dialogCoversTheEditor)) << "the dialog still covers the editor";
    editor.runHost (300);
    const auto paintsBefore = ClapTestProcessor::editorPaints();
    window.typeKey ("Return");
    ASSERT_TRUE (editor.waitUntil ([&] { return dialog->closed.load(); })) << "the key closed the dialog";

    EXPECT_TRUE (editor.waitUntil ([&] { return ClapTestProcessor::editorPaints() > paintsBefore; }, 3000))
        << "the editor repainted where the dialog was, without any input";
    EXPECT_TRUE (editor.shows (window, 200, 100, editorColour));

    {
        const juce::MessageManagerLock lock;
        dialog.reset();
    }

    editor.close();
}

namespace
{
/** How often a thread of this process has gone to sleep so far. */
long timesThreadSlept (pid_t thread)
{
    juce::StringArray status;
    status.addLines (juce::File ("/proc/self/task/" + juce::String (thread) + "/status").loadFileAsString());

    for (const auto& line : status)
        if (line.startsWith ("voluntary_ctxt_switches:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}
} // namespace

// JUCE keeps its X connection open once an editor has been shown, until the last instance goes:
// what our thread looks at a period at a time is there only while an editor exists. On a display
// of its own: JUCE listens to the root window, and other tests' windows would wake it.
TEST (ClapHostLoop, OurOwnThreadSleepsWhileNoEditorExists)
{
    for (const bool editorWasOpened : { false, true })
    {
        SCOPED_TRACE (editorWasOpened ? "after an editor was opened and closed" : "before any editor");
        HostedInstance instance (host::PluginLibrary::wrap (clap_entry, "in-process"), optionsFor (everyHostLoop[2]));
        ASSERT_TRUE (instance->activate (48000.0, 256));

        if (editorWasOpened)
        {
            const auto& plugin = instance->plugin();
            const auto* gui = instance->extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
            ASSERT_TRUE (gui->create (&plugin, "x11", false));
            ASSERT_TRUE (gui->set_scale (&plugin, 1.0)) << "the display's scale opens JUCE's X connection where there is one";
            gui->destroy (&plugin);
        }

        std::atomic<pid_t> messageThread { 0 };
        juce::WaitableEvent found;
        juce::MessageManager::callAsync ([&] {
            messageThread = static_cast<pid_t> (syscall (SYS_gettid));
            found.signal();
        });
        ASSERT_TRUE (found.wait (2000));
        ASSERT_NE (messageThread.load(), getpid()) << "our own thread runs the messages";

        juce::Thread::sleep (100);
        const auto before = timesThreadSlept (messageThread);
        juce::Thread::sleep (1000);

        EXPECT_LT (timesThreadSlept (messageThread) - before, 5) << "it sleeps as long as JUCE's own loop, not a period at a time";
    }
}

INSTANTIATE_TEST_SUITE_P (EveryKindOfHost, ClapGuiHostLoop, testing::ValuesIn (everyHostLoop), hostLoopName);
} // namespace tolvane::test
