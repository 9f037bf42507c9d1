#pragma once

#include <cstddef>
#include <cstdint>

namespace halvex::clap::x11
{
/** Runs JUCE's X event callback when Xlib holds events that it has already read from the
    connection. Such events leave the socket empty, so a poll of JUCE's descriptors never reports
    them: a window torn down inside a message dispatch pulls the exposures it causes into Xlib's
    queue, and without this they would wait for the next input. Costs no system call when the
    queue is empty. Message thread only. */
void handleEventsAlreadyRead();

/** Keeps the host alive when it destroys a window we embedded into before it destroys the
    editor. Xlib's default error handler ends the process, so for as long as some windows are
    watched:
    - the destruction of a watched window is noticed as soon as Xlib reads it, and its listener
      is told between two messages, before anything can paint into it again;
    - errors on JUCE's own display connection that name a watched window are taken out before
      they reach the process's error handler, and so are the errors about a graphics context
      whose creation failed because it named one (a paint already on its way when the window
      went). Every other error goes on to the handler unchanged.
    While no window is watched, nothing is hooked into Xlib but a note on JUCE's connection that
    forgets it when it closes. Message thread (or with it held off). */
class EmbeddedWindows
{
public:
    using WindowId = std::uintptr_t;

    struct Listener
    {
        virtual ~Listener() = default;
        /** The window is gone: nothing may be drawn into it any more. */
        virtual void watchedWindowDestroyed (WindowId window) = 0;
    };

    /** Watching counts: a window watched twice is watched until forgotten twice. The listener,
        if any, is told of the window's destruction while it is watched. */
    static void watch (WindowId window, Listener* listener = nullptr);
    static void forget (WindowId window);

    /** One round trip to the server: whether the window still exists. */
    static bool exists (WindowId window);

    /** Makes JUCE forget its window without asking the server to destroy it (it is gone), so
        that removing the component from the desktop makes no further X calls on it. */
    static void forgetJuceWindowWithoutDestroyingIt (WindowId window);

    /** Waits until the server has answered everything sent so far, so that errors about a
        window arrive while it is still watched. */
    static void synchronise();

    /** Tells the listeners of the watched windows whose destruction Xlib has read since the last
        call. The thread that dispatches JUCE's messages calls it after each one. */
    static void reportDestroyedWindows();

    /** Errors taken out so far in this process (for diagnostics and tests). */
    static size_t errorsTakenOut();
};
} // namespace halvex::clap::x11
