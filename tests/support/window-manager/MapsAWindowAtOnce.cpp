// Maps a window as soon as it starts, as a test's first window is, and exits with success once
// the window manager has framed and shown it, or with failure when it has not within the time
// allowed (first argument, milliseconds; 1000 by default). Without a window manager the window
// would be shown unframed, which does not count.

#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const auto allowed = std::chrono::milliseconds (argc > 1 ? std::atoi (argv[1]) : 1000);
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fputs ("maps-a-window-at-once: no X display\n", stderr);
        return 2;
    }

    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, 200, 100, 0, 0, 0);
    XSelectInput (display, window, StructureNotifyMask);
    XMapWindow (display, window);
    XFlush (display);

    const auto deadline = std::chrono::steady_clock::now() + allowed;
    bool framed = false, mapped = false;

    while (! (framed && mapped) && std::chrono::steady_clock::now() < deadline)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            framed = framed || event.type == ReparentNotify;
            mapped = mapped || event.type == MapNotify;
        }

        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        poll (&connection, 1, 10);
    }

    XCloseDisplay (display);

    if (! (framed && mapped))
        std::fprintf (stderr, "maps-a-window-at-once: the window was not %s within %lld ms\n",
                      framed ? "mapped" : "framed", static_cast<long long> (allowed.count()));

    return framed && mapped ? 0 : 1;
}
