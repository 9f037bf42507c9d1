// The editor inside a real host window. Needs an X display (for example under Xvfb with a window
// manager); without one the test is skipped.

#include "ClapTestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>

extern "C" const halvex::clap::clap_plugin_entry clap_entry;

namespace tolvane::test
{
namespace
{
unsigned int childWindowCount (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync (display, False);

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;

    if (children != nullptr)
        XFree (children);

    return count;
}
} // namespace

TEST (ClapGuiEmbedding, TheEditorLivesInsideTheHostsWindowUntilDestroyed)
{
    const char* displayName = std::getenv ("DISPLAY");

    if (displayName == nullptr || *displayName == '\0')
        GTEST_SKIP() << "no X display";

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        GTEST_SKIP() << "cannot open the X display";

    const auto hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 400, 0, 0, 0);
    XMapWindow (display, hostWindow);
    XSync (display, False);

    {
        HostedInstance instance (host::PluginLibrary::wrap (clap_entry, "in-process"));
        const auto& plugin = instance->plugin();
        const auto* gui = instance->extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
        const auto descriptorsBefore = instance->registeredFileDescriptors();

        ASSERT_TRUE (gui->create (&plugin, "x11", false));
        clap::clap_window window {};
        window.api = clap::CLAP_WINDOW_API_X11;
        window.x11 = hostWindow;
        ASSERT_TRUE (gui->set_parent (&plugin, &window));
        ASSERT_TRUE (gui->show (&plugin));

        EXPECT_TRUE (pumpUntil (*instance, [&] { return childWindowCount (display, hostWindow) == 1; }));
        EXPECT_GT (instance->registeredFileDescriptors(), descriptorsBefore) << "JUCE's X connection is watched by the host";

        EXPECT_TRUE (gui->hide (&plugin));
        gui->destroy (&plugin);
        EXPECT_TRUE (pumpUntil (*instance, [&] { return childWindowCount (display, hostWindow) == 0; }));
    }

    XDestroyWindow (display, hostWindow);
    XCloseDisplay (display);
}
} // namespace tolvane::test
