// The editor on an X display that no window manager runs on, as in a bare X session, a kiosk or
// a headless validation run under Xvfb. JUCE asks for the window manager's atoms there, which do
// not exist: the errors that earns are the plug-in's own and must not end a host that keeps
// Xlib's default error handler.

#include "EmbeddedEditor.h"
#include "clap/adapter/X11OwnConnection.h"
#include "processor/ClapTestProcessor.h"

#include <X11/Xlib.h>

namespace tolvane::test
{
namespace
{
/** Whether a window manager has ever announced itself on the display. */
bool aWindowManagerRuns()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const bool announced = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True) != None;
    XCloseDisplay (display);
    return announced;
}
} // namespace

TEST (ClapGuiBareDisplay, TheEditorOpensResizesTakesAClickHidesShowsAndClosesInEveryHostLoop)
{
    if (! EmbeddedEditor::displayAvailable())
        GTEST_SKIP() << "no X display";

    if (aWindowManagerRuns())
        GTEST_SKIP() << "a window manager runs on this display; this test needs one without";

    for (const auto& loop : everyHostLoop)
    {
        SCOPED_TRACE (loop.name);
        host::XErrorLog::clear();
        const auto keptBefore = halvex::clap::x11::OwnConnection::errorsKeptFromHost();

        {
            EmbeddedEditor editor (loop);
            ASSERT_TRUE (editor.open());
            auto& window = *editor.window;
            EXPECT_TRUE (editor.shows (window, 10, 10, editorColour)) << "painted";

            // The editor asks for a size of its own, and the host answers with set_size.
            {
                const juce::MessageManagerLock lock;
                ClapTestProcessor::latest()->getActiveEditor()->setSize (618, 300);
            }

            EXPECT_TRUE (editor.waitUntil ([&] { return ! editor.instance->resizeRequests().empty(); }));
            window.resize (618, 300);
            EXPECT_TRUE (editor.gui->set_size (&editor.plugin(), 618, 300));

            editor.clickAt (window, 300, 150);
            EXPECT_TRUE (editor.shows (window, 10, 10, clickedColour)) << "the click reached the editor";

            EXPECT_TRUE (editor.gui->hide (&editor.plugin()));
            editor.runHost (200);
            EXPECT_TRUE (editor.gui->show (&editor.plugin()));
            EXPECT_TRUE (editor.shows (window, 600, 290, clickedColour)) << "shown again, at its new size";
            editor.close();
            editor.runHost (200);
        }

        EXPECT_TRUE (EmbeddedEditor::pluginsXErrors().empty()) << describe (EmbeddedEditor::pluginsXErrors());
        EXPECT_GT (halvex::clap::x11::OwnConnection::errorsKeptFromHost(), keptBefore)
            << "JUCE met the missing window manager's atoms, and the host did not hear of it";
    }
}
} // namespace tolvane::test
