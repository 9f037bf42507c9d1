// The one file of the adapter that sees Xlib and JUCE's X11 internals.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11Windows.h"

#include "UnmadeGraphicsContexts.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlibint.h>

#include <dlfcn.h>

#include <algorithm>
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
// Looking for events must not open a connection in a host that shows no editor; embedding a
// window needs one anyway.
::Display* juceDisplayIfOpen()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

::Display* juceDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

using WireToError = Bool (*) (Display*, XErrorEvent*, xError*);
using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);
using ExtensionHook = int (*) (Display*, XExtCodes*);
using CreateGcHook = int (*) (Display*, GC, XExtCodes*);

/** Xlib's per-display hooks, which see one connection only, JUCE's. JUCE loads Xlib at run time,
    so they are looked up in the library JUCE loaded, each time: JUCE closes Xlib when its last
    user goes, and may load it again elsewhere for the next. */
template <typename Function>
Function xlibFunction (const char* name)
{
    void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

    if (library == nullptr)
        return nullptr;

    auto* symbol = dlsym (library, name);
    dlclose (library); // JUCE's own handle keeps it loaded
    return reinterpret_cast<Function> (symbol);
}

// The errors a request on a window that no longer exists gives, and the one about a graphics
// context that was never made.
constexpr int hookedErrors[] { BadWindow, BadDrawable, BadGC };

struct WatchedWindow
{
    int count = 0;
    EmbeddedWindows::Listener* listener = nullptr;
};

struct Watch
{
    std::mutex lock;
    std::map<EmbeddedWindows::WindowId, WatchedWindow> windows;
    std::set<EmbeddedWindows::WindowId> destroyed; // read by Xlib, not yet reported
    std::atomic<bool> anyDestroyed { false };
    UnmadeGraphicsContexts contexts;

    ::Display* display = nullptr;
    WireToError previousErrorHooks[std::size (hookedErrors)] {};
    WireToEvent previousDestroyHook = nullptr;

    // Xlib tells extensions of each graphics context created: a local extension record of ours,
    // added once to a connection, carries that hook. It goes when the connection closes.
    ::Display* extensionDisplay = nullptr;
    int extension = 0;

    std::atomic<size_t> takenOut { 0 };
};

Watch& watch()
{
    static Watch instance;
    return instance;
}

// Xlib's hooks, called with the display locked: they only look and note.

Bool takeOutErrorsAboutOurs (Display* display, XErrorEvent* error, xError* wire)
{
    auto& state = watch();
    WireToError next = nullptr;

    {
        const std::lock_guard<std::mutex> guard (state.lock);

        if (display == state.display)
        {
            if (state.windows.count (static_cast<EmbeddedWindows::WindowId> (error->resourceid)) != 0)
            {
                if (error->request_code == X_CreateGC)
                    state.contexts.creationFailed (error->serial);

                ++state.takenOut;
                return False;
            }

            if (error->error_code == BadGC && state.contexts.wasNeverMade (error->resourceid))
            {
                if (error->request_code == X_FreeGC)
                    state.contexts.freed (error->resourceid);

                ++state.takenOut;
                return False;
            }
        }

        const auto index = static_cast<size_t> (std::find (std::begin (hookedErrors), std::end (hookedErrors), error->error_code)
                                                - std::begin (hookedErrors));

        if (index < std::size (hookedErrors))
            next = state.previousErrorHooks[index];
    }

    return next != nullptr ? next (display, error, wire) : True;
}

Bool noticeDestruction (Display* display, XEvent* event, xEvent* wire)
{
    auto& state = watch();
    WireToEvent next = nullptr;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        next = state.previousDestroyHook;
    }

    const Bool keep = next != nullptr ? next (display, event, wire) : True;
    const auto window = static_cast<EmbeddedWindows::WindowId> (event->xdestroywindow.window);
    const std::lock_guard<std::mutex> guard (state.lock);

    if (display == state.display && event->type == DestroyNotify && state.windows.count (window) != 0)
    {
        state.destroyed.insert (window);
        state.anyDestroyed = true;
    }

    return keep;
}

int noteGcCreation (Display* display, GC context, XExtCodes*)
{
    auto& state = watch();
    const std::lock_guard<std::mutex> guard (state.lock);

    // Called inside XCreateGC once its request is queued: the display's last serial is its own.
    if (display == state.display)
        state.contexts.created (display->request, context->gid);

    return 0;
}

int forgetClosingDisplay (Display* display, XExtCodes*)
{
    auto& state = watch();
    const std::lock_guard<std::mutex> guard (state.lock);

    if (display == state.extensionDisplay)
        state.extensionDisplay = nullptr;

    return 0;
}

void hookGcCreation (Watch& state, ::Display* display, CreateGcHook hook)
{
    auto* addExtension = xlibFunction<XExtCodes* (*) (Display*)> ("XAddExtension");
    auto* setCloseDisplay = xlibFunction<ExtensionHook (*) (Display*, int, ExtensionHook)> ("XESetCloseDisplay");
    auto* setCreateGc = xlibFunction<CreateGcHook (*) (Display*, int, CreateGcHook)> ("XESetCreateGC");

    if (addExtension == nullptr || setCloseDisplay == nullptr || setCreateGc == nullptr)
        return;

    int extension = 0;

    {
        const std::lock_guard<std::mutex> guard (state.lock);

        if (state.extensionDisplay == display)
            extension = state.extension;
    }

    if (extension == 0)
    {
        if (hook == nullptr)
            return;

        auto* codes = addExtension (display);

        if (codes == nullptr)
            return;

        extension = codes->extension;
        setCloseDisplay (display, extension, &forgetClosingDisplay);
        const std::lock_guard<std::mutex> guard (state.lock);
        state.extensionDisplay = display;
        state.extension = extension;
    }

    setCreateGc (display, extension, hook);
}

void installHooks (Watch& state, ::Display* display)
{
    auto* setWireToError = xlibFunction<WireToError (*) (Display*, int, WireToError)> ("XESetWireToError");
    auto* setWireToEvent = xlibFunction<WireToEvent (*) (Display*, int, WireToEvent)> ("XESetWireToEvent");

    if (setWireToError == nullptr || setWireToEvent == nullptr || display == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        state.display = display;
    }

    for (size_t i = 0; i < std::size (hookedErrors); ++i)
    {
        const auto previous = setWireToError (display, hookedErrors[i], &takeOutErrorsAboutOurs);
        const std::lock_guard<std::mutex> guard (state.lock);
        state.previousErrorHooks[i] = previous;
    }

    const auto previous = setWireToEvent (display, DestroyNotify, &noticeDestruction);

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        state.previousDestroyHook = previous;
    }

    hookGcCreation (state, display, &noteGcCreation);
}

void removeHooks (Watch& state)
{
    auto* setWireToError = xlibFunction<WireToError (*) (Display*, int, WireToError)> ("XESetWireToError");
    auto* setWireToEvent = xlibFunction<WireToEvent (*) (Display*, int, WireToEvent)> ("XESetWireToEvent");

    // Only the message thread installs and removes, so the hooks' previous holders are read here
    // without the lock; the hooks themselves read them under it.
    auto* display = state.display;

    if (setWireToError == nullptr || setWireToEvent == nullptr || display == nullptr)
        return;

    for (size_t i = 0; i < std::size (hookedErrors); ++i)
        setWireToError (display, hookedErrors[i], state.previousErrorHooks[i]);

    setWireToEvent (display, DestroyNotify, state.previousDestroyHook);
    hookGcCreation (state, display, nullptr);

    const std::lock_guard<std::mutex> guard (state.lock);
    std::fill (std::begin (state.previousErrorHooks), std::end (state.previousErrorHooks), nullptr);
    state.previousDestroyHook = nullptr;
    state.contexts.clear();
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
        queued = symbols->xEventsQueued (display, QueuedAlready);
    }

    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (symbols->xConnectionNumber (display));

    EmbeddedWindows::reportDestroyedWindows();
}

void EmbeddedWindows::watch (WindowId window, Listener* listener)
{
    auto& state = x11::watch();
    auto* display = juceDisplay();
    bool first = false;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        first = state.windows.empty();
        auto& watched = state.windows[window];
        ++watched.count;

        if (listener != nullptr)
            watched.listener = listener;
    }

    // Set outside our lock: Xlib may be reading an error for another window right now.
    if (first)
        installHooks (state, display);
}

void EmbeddedWindows::forget (WindowId window)
{
    auto& state = x11::watch();
    bool last = false;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        const auto found = state.windows.find (window);

        if (found == state.windows.end())
            return;

        if (--found->second.count == 0)
        {
            state.windows.erase (found);
            state.destroyed.erase (window);
        }

        last = state.windows.empty();
    }

    if (last)
        removeHooks (state);
}

bool EmbeddedWindows::exists (WindowId window)
{
    auto* display = juceDisplay();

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
    juce::X11Symbols::getInstance()->xDeleteContext (display, static_cast<XID> (window), juce::windowHandleXContext);
}

void EmbeddedWindows::synchronise()
{
    if (auto* display = juceDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}

void EmbeddedWindows::reportDestroyedWindows()
{
    auto& state = x11::watch();

    if (! state.anyDestroyed.exchange (false))
        return;

    std::vector<std::pair<WindowId, Listener*>> due;

    {
        const std::lock_guard<std::mutex> guard (state.lock);

        for (auto window : state.destroyed)
        {
            const auto found = state.windows.find (window);

            if (found != state.windows.end() && found->second.listener != nullptr)
                due.emplace_back (window, found->second.listener);
        }

        state.destroyed.clear();
    }

    // Outside the lock: a listener lets its window go, which forgets it.
    for (const auto& [window, listener] : due)
        listener->watchedWindowDestroyed (window);
}

size_t EmbeddedWindows::errorsTakenOut()
{
    return x11::watch().takenOut.load();
}
} // namespace halvex::clap::x11
