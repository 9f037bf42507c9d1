#pragma once

#include <cstdint>

namespace halvex::clap::x11
{
/** Runs JUCE's X event callback when Xlib holds events that it has already read from the
    connection. Such events leave the socket empty, so a poll of JUCE's descriptors never reports
    them: a window torn down inside a message dispatch pulls the exposures it causes into Xlib's
    queue, and without this they would wait for the next input. Costs no system call when the
    queue is empty. Message thread only. */
void handleEventsAlreadyRead();

/** One round trip: whether the server holds a pointer button down now, asked without touching
    JUCE's own record of the buttons (which a real-time read of JUCE's would mark stale, to be
    taken from the server again ahead of the events still queued). False without a connection. */
bool isAnyPointerButtonDown();

/** The windows an editor is embedded in, watched for their destruction: a host may destroy its
    window, and ours inside it, before it destroys the editor. The destruction of a watched window
    is noticed as soon as Xlib reads it, and its listener is told between two messages, before
    anything can paint into it again. While no window is watched, nothing of this is hooked into
    Xlib. Message thread (or with it held off). */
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

    /** Tells the listeners of the watched windows whose destruction Xlib has read since the last
        call. The thread that dispatches JUCE's messages calls it after each one. */
    static void reportDestroyedWindows();
};
} // namespace halvex::clap::x11
