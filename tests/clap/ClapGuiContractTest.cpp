// The gui extension's promises as hosts rely on them: a true means done, a window the editor is
// not in is never answered true, and a host window destroyed out of order does not end the
// host. Needs an X display with a window manager.

#include "EmbeddedEditor.h"
#include "processor/ClapTestProcessor.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <map>

// JUCE's trap for the errors of its shared-memory check.
extern "C" int errorTrapHandler (Display*, XErrorEvent*);

namespace tolvane::test
{
namespace
{
constexpr int BadWindowCode = 3; // Xlib's BadWindow

struct GuiSequence
{
    const char* name;
    std::function<void (EmbeddedEditor&)> run;
};

void sizesItCannotTakeAreRefusedAndChangeNothing (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.open());
    const auto& plugin = editor.plugin();
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (editor.gui->get_size (&plugin, &width, &height));

    const std::pair<uint32_t, uint32_t> unacceptable[] { { 1, 1 }, { 900, 700 }, { 5000, 5000 }, { 515, 300 } };

    for (const auto& [askedWidth, askedHeight] : unacceptable)
    {
        SCOPED_TRACE (std::to_string (askedWidth) + " x " + std::to_string (askedHeight));
        EXPECT_FALSE (editor.gui->set_size (&plugin, askedWidth, askedHeight));
        uint32_t nowWidth = 0, nowHeight = 0;
        ASSERT_TRUE (editor.gui->get_size (&plugin, &nowWidth, &nowHeight));
        EXPECT_EQ (nowWidth, width);
        EXPECT_EQ (nowHeight, height);
    }

    const std::pair<uint32_t, uint32_t> requests[] { { 1, 1 }, { 900, 700 }, { 5000, 5000 }, { 1030, 500 } };

    for (const auto& [askedWidth, askedHeight] : requests)
    {
        uint32_t adjustedWidth = askedWidth, adjustedHeight = askedHeight;
        ASSERT_TRUE (editor.gui->adjust_size (&plugin, &adjustedWidth, &adjustedHeight));
        SCOPED_TRACE ("adjusted to " + std::to_string (adjustedWidth) + " x " + std::to_string (adjustedHeight));
        EXPECT_TRUE (editor.gui->set_size (&plugin, adjustedWidth, adjustedHeight));
        uint32_t nowWidth = 0, nowHeight = 0;
        ASSERT_TRUE (editor.gui->get_size (&plugin, &nowWidth, &nowHeight));
        EXPECT_EQ (nowWidth, adjustedWidth);
        EXPECT_EQ (nowHeight, adjustedHeight);
    }
}

void sizesAtADoubledScaleKeepTheirWord (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.open (2.0));
    const auto& plugin = editor.plugin();

    for (uint32_t askedWidth : { 777u, 1031u, 2500u })
    {
        uint32_t width = askedWidth, height = askedWidth / 2;
        ASSERT_TRUE (editor.gui->adjust_size (&plugin, &width, &height));
        EXPECT_TRUE (editor.gui->set_size (&plugin, width, height)) << width << " x " << height;
        EXPECT_FALSE (editor.gui->set_size (&plugin, width + 1, height));
    }
}

void anotherParentTakesTheEditorAndTheFirstMayGo (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.open());
    auto& first = *editor.window;
    ASSERT_TRUE (editor.shows (first, 10, 10, editorColour));

    auto second = editor.newWindow (first.width(), first.height());
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (editor.attachTo (*second));
    EXPECT_TRUE (editor.shows (*second, 10, 10, editorColour)) << "the editor paints in the new window";
    EXPECT_EQ (first.embeddedWindowCount(), 0u) << "and has left the first";

    EXPECT_TRUE (editor.attachTo (*second)) << "the window it is in";
    editor.window.reset();
    editor.runHost (200);
    EXPECT_TRUE (editor.shows (*second, 10, 10, editorColour));
    editor.close();
}

void aLaterEditorOpens (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.open()) << "a later editor opens";
    EXPECT_TRUE (editor.shows (*editor.window, 10, 10, editorColour));
    editor.close();
}

/** Opens the editor, puts the pointer over it and leaves it idle until JUCE has let its paint
    buffer go: what it draws next needs new X resources. */
void openAndLetTheEditorIdle (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.open());
    auto& window = *editor.window;
    ASSERT_TRUE (editor.shows (window, 10, 10, editorColour));
    window.moveMouseTo (static_cast<int> (window.width() / 2), static_cast<int> (window.height() / 2));
    editor.runHost (3500);
}

void aParentDestroyedFirstDoesNotEndTheHost (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.open());
    auto& window = *editor.window;
    ASSERT_TRUE (editor.shows (window, 10, 10, editorColour));

    const auto keptBefore = halvex::clap::x11::OwnConnection::errorsKeptFromHost();
    window.destroyWindow();
    editor.runHost (300);
    editor.close();
    testing::Test::RecordProperty ("errorsKeptFromTheHost",
                                   static_cast<int> (halvex::clap::x11::OwnConnection::errorsKeptFromHost() - keptBefore));

    aLaterEditorOpens (editor);
}

// No X resource may be made for a window that is gone, or the host hears of it.
void aParentDestroyedAfterIdleSurvivesWhatTheEditorDoesNext (EmbeddedEditor& editor)
{
    openAndLetTheEditorIdle (editor);

    if (testing::Test::HasFatalFailure())
        return;

    auto& window = *editor.window;
    window.destroyWindow();
    const auto gain = parameterId (*editor.instance, "Gain");
    renderConstant (*editor.instance, 0.0f, 64, editor.instance->mainChannels (true), editor.instance->mainChannels (false),
                    { { 0, gain, -6.0 } });
    editor.runHost (300);

    {
        const juce::MessageManagerLock lock;
        ASSERT_NE (ClapTestProcessor::latest()->getActiveEditor(), nullptr);
        ClapTestProcessor::latest()->getActiveEditor()->setSize (618, 300);
    }

    editor.runHost (300);
    editor.clickWherePointerIs (window);
    editor.runHost (300);
    editor.close();

    aLaterEditorOpens (editor);
}

// A paint already on its way as the window goes makes its X resources for a window the server no
// longer has: the host must not hear of those either.
void aParentDestroyedAsTheEditorPaintsAfterIdle (EmbeddedEditor& editor)
{
    openAndLetTheEditorIdle (editor);

    if (testing::Test::HasFatalFailure())
        return;

    auto& window = *editor.window;

    {
        const juce::MessageManagerLock lock;
        auto* shown = ClapTestProcessor::latest()->getActiveEditor();
        ASSERT_NE (shown, nullptr);
        ASSERT_NE (shown->getPeer(), nullptr);
        window.destroyWindow();
        shown->repaint();
        shown->getPeer()->performAnyPendingRepaintsNow();
    }

    editor.runHost (300);
    editor.close();
}

/** A window the host made and destroyed again: an id that names nothing. Its connection stays
    open while this lives, or the server could hand the same id to the next connection's window. */
struct DestroyedWindow
{
    explicit DestroyedWindow (EmbeddedEditor& editor) : connection (editor.newWindow (100, 100))
    {
        handle.api = clap::CLAP_WINDOW_API_X11;

        if (connection != nullptr)
        {
            handle.x11 = connection->windowId();
            connection->destroyWindow();
        }
    }

    std::unique_ptr<host::HostWindow> connection;
    clap::clap_window handle {};
};

/** Each parameter's gestures as the host saw them: each begin ended once, and nothing left open. */
std::string unbalancedGestures (const HostedPlugin& plugin)
{
    std::map<uint32_t, int> open;
    std::string faults;

    for (const auto& report : plugin.reports())
    {
        if (report.kind != host::HostReport::Kind::gestureBegin && report.kind != host::HostReport::Kind::gestureEnd)
            continue;

        auto& depth = open[report.detail];
        depth += report.kind == host::HostReport::Kind::gestureBegin ? 1 : -1;

        if (depth < 0 || depth > 1)
            faults += "parameter " + std::to_string (report.detail) + ": a " + (depth < 0 ? "end" : "begin") + " out of turn\n";

        depth = std::clamp (depth, 0, 1);
    }

    for (const auto& [id, depth] : open)
        if (depth != 0)
            faults += "parameter " + std::to_string (id) + ": a gesture never ended\n";

    return faults;
}

long gesturesBegun (const HostedPlugin& plugin)
{
    const auto& reports = plugin.reports();
    return std::count_if (reports.begin(), reports.end(), [] (const auto& report) { return report.kind == host::HostReport::Kind::gestureBegin; });
}

void anErrorTheHostMakesOnItsOwnConnectionReachesItsHandler (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.open());
    auto& window = *editor.window;
    const DestroyedWindow gone (editor);
    const auto goneId = gone.handle.x11;

    EXPECT_FALSE (window.windowExists (goneId));
    const auto errors = host::XErrorLog::errors();
    EXPECT_TRUE (std::any_of (errors.begin(), errors.end(), [&] (const host::LoggedXError& error)
    {
        return error.onHostConnection && error.errorCode == BadWindowCode && error.resource == goneId;
    })) << "the host's handler heard of its own error";
    editor.close();
}

// JUCE learns whether a request works by setting a handler of its own for a moment: what it is
// set for must reach it, and only what would reach the host's handler is kept from it.
void anErrorWhileJucesTrapIsSetReachesTheTrap (EmbeddedEditor& editor)
{
    using halvex::clap::x11::OwnConnection;
    ASSERT_TRUE (editor.gui->create (&editor.plugin(), clap::CLAP_WINDOW_API_X11, false));
    const DestroyedWindow destroyed (editor);
    const auto& gone = destroyed.handle;

    const auto keptBefore = OwnConnection::errorsKeptFromHost();
    auto* hostsHandler = XSetErrorHandler (&errorTrapHandler);
    EXPECT_FALSE (editor.gui->set_parent (&editor.plugin(), &gone));
    XSetErrorHandler (hostsHandler);
    EXPECT_EQ (OwnConnection::errorsKeptFromHost(), keptBefore) << "JUCE's trap had the error";

    EXPECT_FALSE (editor.gui->set_parent (&editor.plugin(), &gone));
    EXPECT_GT (OwnConnection::errorsKeptFromHost(), keptBefore) << "with the host's handler back, it is kept from it";
    editor.destroy();
}

void aWindowThatDoesNotExistIsRefusedAndTheEditorStaysWhereItWas (EmbeddedEditor& editor)
{
    ASSERT_TRUE (editor.gui->create (&editor.plugin(), clap::CLAP_WINDOW_API_X11, false));
    const DestroyedWindow destroyed (editor);
    const auto& gone = destroyed.handle;
    EXPECT_FALSE (editor.gui->set_parent (&editor.plugin(), &gone));

    editor.window = editor.newWindow (515, 250);
    auto& real = *editor.window;
    EXPECT_TRUE (editor.attachTo (real)) << "a real window afterwards";
    EXPECT_TRUE (editor.gui->show (&editor.plugin()));
    EXPECT_TRUE (editor.shows (real, 10, 10, editorColour));

    EXPECT_FALSE (editor.gui->set_parent (&editor.plugin(), &gone));
    EXPECT_EQ (real.embeddedWindowCount(), 1u) << "the editor stays in its window";
    editor.clickAt (real, 100, 100);
    EXPECT_TRUE (editor.shows (real, 10, 10, clickedColour)) << "and goes on working there";
    EXPECT_TRUE (editor.attachTo (real)) << "the window it is in";
    editor.close();
}
} // namespace

TEST (ClapGuiContract, EachSequenceKeepsTheContractWithoutAnXErrorReachingTheHost)
{
    if (! EmbeddedEditor::displayAvailable())
        GTEST_SKIP() << "no X display";

    const GuiSequence sequences[] {
        { "sizes it cannot take are refused and change nothing", sizesItCannotTakeAreRefusedAndChangeNothing },
        { "sizes at a doubled scale keep their word", sizesAtADoubledScaleKeepTheirWord },
        { "another parent takes the editor, and the first may go", anotherParentTakesTheEditorAndTheFirstMayGo },
        { "a parent destroyed before the editor does not end the host", aParentDestroyedFirstDoesNotEndTheHost },
        { "a parent destroyed after idle survives a repaint, a resize and a click", aParentDestroyedAfterIdleSurvivesWhatTheEditorDoesNext },
        { "a parent destroyed as the editor paints after idle", aParentDestroyedAsTheEditorPaintsAfterIdle },
        { "a window that does not exist is refused, and the editor stays where it was", aWindowThatDoesNotExistIsRefusedAndTheEditorStaysWhereItWas },
        { "an error the host makes on its own connection reaches its handler", anErrorTheHostMakesOnItsOwnConnectionReachesItsHandler },
        { "an error while JUCE's trap is set reaches the trap", anErrorWhileJucesTrapIsSetReachesTheTrap },
    };

    for (const auto& loop : everyHostLoop)
    {
        for (const auto& sequence : sequences)
        {
            SCOPED_TRACE (std::string (loop.name) + ": " + sequence.name);
            host::XErrorLog::clear();
            {
                EmbeddedEditor editor (loop);
                sequence.run (editor);
            }
            EXPECT_TRUE (EmbeddedEditor::pluginsXErrors().empty()) << describe (EmbeddedEditor::pluginsXErrors());
        }
    }
}

// A host that records automation holds a parameter for as long as its gesture is open: however
// the editor goes in the middle of a drag, the host hears the end of what it heard begin, once.
TEST (ClapGuiContract, AGestureBegunInADragEndsOnceWhateverEndsTheEditor)
{
    if (! EmbeddedEditor::displayAvailable())
        GTEST_SKIP() << "no X display";

    struct Ending
    {
        const char* name;
        std::function<void (EmbeddedEditor&)> run;
        bool endsBeforeTheRelease; // else once the button is let go where the editor cannot see it
        std::function<void (EmbeddedEditor&)> bringBack;
    };

    const auto newParent = [] (EmbeddedEditor& editor)
    {
        editor.window = editor.newWindow (editor.window->width(), editor.window->height());
        ASSERT_TRUE (editor.attachTo (*editor.window));
        ASSERT_TRUE (editor.gui->show (&editor.plugin()));
    };

    const Ending endings[] {
        { "gui.destroy", [] (EmbeddedEditor& editor) { editor.destroy(); }, true, [] (EmbeddedEditor& editor) { ASSERT_TRUE (editor.open()); } },
        { "gui.hide", [] (EmbeddedEditor& editor) { editor.gui->hide (&editor.plugin()); }, true,
          [] (EmbeddedEditor& editor) { ASSERT_TRUE (editor.gui->show (&editor.plugin())); } },
        // Where the focus leaves with the window manager's frame already gone, JUCE asks about a
        // window that no longer exists: run it a few times for that race.
        { "the parent destroyed", [] (EmbeddedEditor& editor) { editor.window->destroyWindow(); }, true, newParent },
        { "the parent destroyed, again", [] (EmbeddedEditor& editor) { editor.window->destroyWindow(); }, true, newParent },
        { "the parent destroyed, once more", [] (EmbeddedEditor& editor) { editor.window->destroyWindow(); }, true, newParent },
        { "the plug-in deactivated", [] (EmbeddedEditor& editor) { editor.deactivate(); }, true, [] (EmbeddedEditor&) {} },
        { "the host's window unmapped", [] (EmbeddedEditor& editor) { editor.window->unmap(); }, false,
          [] (EmbeddedEditor& editor) { editor.window->map(); } },
    };

    for (const auto& loop : everyHostLoop)
    {
        for (const auto& ending : endings)
        {
            SCOPED_TRACE (std::string (loop.name) + ": " + ending.name + " mid-drag");
            host::XErrorLog::clear();
            {
                EmbeddedEditor editor (loop);
                ASSERT_TRUE (editor.open());
                ASSERT_TRUE (editor.shows (*editor.window, 10, 10, editorColour));

                editor.pressAndDrag (*editor.window, 100, 100);
                ASSERT_TRUE (editor.waitUntil ([&] { return gesturesBegun (*editor.instance) == 1; })) << "the drag began a gesture";
                ending.run (editor);
                editor.runHost (300);

                // As the plug-in asks: a flush collects what no block did.
                const auto collect = [&]
                {
                    OutputEvents out;
                    editor.instance->flush (InputEvents {}, out);
                    return unbalancedGestures (*editor.instance);
                };

                if (ending.endsBeforeTheRelease)
                {
                    EXPECT_EQ (collect(), "") << "ended as the editor went";
                }

                editor.window->setButton (1, false);
                editor.runHost (800);
                EXPECT_EQ (collect(), "") << "ended once the button was let go, and only once";

                // The release the editor never saw must not be waited for still: the next press,
                // in whichever editor, begins a drag of its own.
                ending.bringBack (editor);
                ASSERT_TRUE (editor.waitUntil ([&]
                {
                    const auto shown = editor.colourAt (*editor.window, 10, 10);
                    return shown == editorColour || shown == clickedColour;
                }));
                editor.pressAndDrag (*editor.window, 100, 100);
                EXPECT_TRUE (editor.waitUntil ([&]
                {
                    collect();
                    return gesturesBegun (*editor.instance) == 2;
                })) << "the next drag began a gesture";
                editor.window->setButton (1, false);
                editor.runHost (300);
                EXPECT_EQ (collect(), "") << "the next drag ended";
            }
            EXPECT_TRUE (EmbeddedEditor::pluginsXErrors().empty()) << describe (EmbeddedEditor::pluginsXErrors());
        }
    }
}
} // namespace tolvane::test
