// One of the adapter's two files that see Xlib and JUCE's X11 internals: the windows we embed.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11Windows.h"

#include "X11Library.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlibint.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace juce
{
// The table in which JUCE finds the component peer of each of its X windows.
extern XContext windowHandleXContext;
} // namespace juce

namespace halvex::clap::x11
{
namespace
{
using WireToEvent = Bool (Display*, XEvent*, xEvent*);

// How many watch calls for this window are not yet matched by forget, and the listener to tell of
// its destruction. A later watch that passes a listener replaces the stored one; a watch without
// one keeps it.
struct WatchedWindow
{
    int count = 0;
    EmbeddedWindows::Listener* listener = nullptr;
};

// Shared by the message thread and whichever thread has Xlib read the connection, which runs
// noticeDestruction. lock guards the map, the set and the two hook fields. anyDestroyed lets
// reportDestroyedWindows return without taking the lock when nothing was noted.
struct Watch
{
    std::mutex lock;
    std::map<EmbeddedWindows::WindowId, WatchedWindow> windows;
    std::set<EmbeddedWindows::WindowId> destroyed; // read by Xlib, not yet reported
    std::atomic<bool> anyDestroyed { false };

    ::Display* display = nullptr;
    // The converter that held DestroyNotify before ours: the hook chains to it, and
    // removeDestroyHook puts it back.
    WireToEvent* previousDestroyHook = nullptr;
};

Watch& watch()
{
    static Watch instance;
    return instance;
}

// Xlib's hook, called with the display locked: it only looks and notes.
Bool noticeDestruction (Display* display, XEvent* event, xEvent* wire)
{
    auto& state = watch();
    WireToEvent* next = nullptr;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        // Copied under the lock and called only after the lock is released, so our mutex is not
        // held while other code runs.
        next = state.previousDestroyHook;
    }

    // The earlier converter fills event from the wire data. Its answer, which decides whether Xlib
    // queues the event, is returned unchanged: this hook only looks.
    const Bool keep = next != nullptr ? next (display, event, wire) : True;
    const auto window = static_cast<EmbeddedWindows::WindowId> (event->xdestroywindow.window);
    const std::lock_guard<std::mutex> guard (state.lock);

    // removeDestroyHook clears display, so a call that races the removal notes nothing. Only a
    // DestroyNotify for a window still in the map is noted.
    if (display == state.display && event->type == DestroyNotify && state.windows.count (window) != 0)
    {
        // A set, so a window whose destruction is read twice before the next report is told once.
        state.destroyed.insert (window);
        state.anyDestroyed = true;
    }

    return keep;
}

void installDestroyHook (Watch& state, ::Display* display)
{
    auto* setWireToEvent = xlibSymbol<WireToEvent* (Display*, int, WireToEvent*)> ("XESetWireToEvent");

    if (setWireToEvent == nullptr || display == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        // Stored before the hook is installed, so the first event the hook sees can already match
        // it.
        state.display = display;
    }

    // XESetWireToEvent returns the converter it replaces, kept to chain to and to restore.
    const auto previous = setWireToEvent (display, DestroyNotify, &noticeDestruction);
    const std::lock_guard<std::mutex> guard (state.lock);
    state.previousDestroyHook = previous;
}

void removeDestroyHook (Watch& state)
{
    auto* setWireToEvent = xlibSymbol<WireToEvent* (Display*, int, WireToEvent*)> ("XESetWireToEvent");

    // Only the message thread installs and removes, so the hook's previous holder is read here
    // without the lock; the hook itself reads it under it.
    auto* display = state.display;

    if (setWireToEvent == nullptr || display == nullptr)
        return;

    // Puts back the converter that was there when the first window was watched.
    setWireToEvent (display, DestroyNotify, state.previousDestroyHook);

    const std::lock_guard<std::mutex> guard (state.lock);
    state.previousDestroyHook = nullptr;
    state.display = nullptr;
}
} // namespace

void handleEventsAlreadyRead()
{
    auto* display = juceDisplayIfOpen();

    if (display == nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstance();
    int queued = 0;

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        // QueuedAlready counts only the events already in Xlib's queue, without reading from or
        // flushing the connection.
        queued = symbols->xEventsQueued (display, QueuedAlready);
    }

    // Runs the callback JUCE registered for the connection's descriptor as if the descriptor had
    // become readable, and that callback dispatches the queued events.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (symbols->xConnectionNumber (display));
}

bool isAnyPointerButtonDown()
{
    auto* display = juceDisplayIfOpen();

    if (display == nullptr)
        return false;

    auto* symbols = juce::X11Symbols::getInstance();
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    // The query is made against the root window, so it answers whichever window holds the pointer.
    const auto rootWindow = symbols->xRootWindow (display, symbols->xDefaultScreen (display));

    // XQueryPointer returns False when the pointer is on a screen other than the root's, and that
    // case answers false.
    return symbols->xQueryPointer (display, rootWindow, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask) != False
        && (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}

void EmbeddedWindows::watch (WindowId window, Listener* listener)
{
    auto& state = x11::watch();
    auto* display = juceDisplay();
    bool first = false;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        // Decided under the lock: only the call that makes an empty map non-empty installs the
        // hook.
        first = state.windows.empty();
        // operator[] creates a zero-count entry for a window not yet watched.
        auto& watched = state.windows[window];
        ++watched.count;

        if (listener != nullptr)
            watched.listener = listener;
    }

    // Set outside our lock: Xlib may be reading an event for another window right now.
    if (first)
        installDestroyHook (state, display);
}

void EmbeddedWindows::forget (WindowId window)
{
    auto& state = x11::watch();
    bool last = false;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        const auto found = state.windows.find (window);

        // Forgetting a window that is not watched does nothing.
        if (found == state.windows.end())
            return;

        if (--found->second.count == 0)
        {
            state.windows.erase (found);
            // A destruction that was noted but not yet reported is dropped too, so no listener
            // hears of a window it has already let go.
            state.destroyed.erase (window);
        }

        last = state.windows.empty();
    }

    if (last)
        removeDestroyHook (state);
}

bool EmbeddedWindows::exists (WindowId window)
{
    auto* display = juceDisplay();

    // A zero id or a closed connection answers false without a round trip.
    if (display == nullptr || window == 0)
        return false;

    XWindowAttributes attributes {};
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, static_cast<::Window> (window), &attributes) != 0;
}

void EmbeddedWindows::forgetJuceWindowWithoutDestroyingIt (WindowId window)
{
    auto* display = juceDisplay();

    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Removes the window from the table in which JUCE looks up its peers; this is a client-side
    // table, so the server is not asked anything.
    juce::X11Symbols::getInstance()->xDeleteContext (display, static_cast<XID> (window), juce::windowHandleXContext);
}

void EmbeddedWindows::reportDestroyedWindows()
{
    auto& state = x11::watch();

    // exchange clears the flag before the lock is taken. A destruction noted after that sets the
    // flag again and is reported on the next call, so none is lost.
    if (! state.anyDestroyed.exchange (false))
        return;

    std::vector<std::pair<WindowId, Listener*>> due;

    {
        const std::lock_guard<std::mutex> guard (state.lock);

        for (auto window : state.destroyed)
        {
            const auto found = state.windows.find (window);

            // Only windows that are still watched and have a listener are told; every other noted
            // window is dropped when the set is cleared.
            if (found != state.windows.end() && found->second.listener != nullptr)
                due.emplace_back (window, found->second.listener);
        }

        state.destroyed.clear();
    }

    // Outside the lock: a listener lets its window go, which forgets it.
    for (const auto& [window, listener] : due)
        listener->watchedWindowDestroyed (window);
}
} // namespace halvex::clap::x11
