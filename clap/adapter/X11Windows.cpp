// The one file of the adapter that sees Xlib and JUCE's X11 internals.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11Windows.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlibint.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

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
using SetWireToError = WireToError (*) (Display*, int, WireToError);

/** Xlib's per-display hook for errors as they come off the wire: it sees the errors of one
    connection only, JUCE's, and answers False for those it takes out. JUCE loads Xlib at run
    time, so the hook's setter is looked up in the library JUCE loaded, each time: JUCE closes
    Xlib when its last user goes, and may load it again elsewhere for the next. */
SetWireToError findWireToErrorSetter()
{
    void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

    if (library == nullptr)
        return nullptr;

    auto* symbol = dlsym (library, "XESetWireToError");
    dlclose (library); // JUCE's own handle keeps it loaded
    return reinterpret_cast<SetWireToError> (symbol);
}

// The errors a request on a window that no longer exists gives.
constexpr int errorsAboutGoneWindows[] { BadWindow, BadDrawable };

struct Watch
{
    std::mutex lock;
    std::map<EmbeddedWindows::WindowId, int> windows;
    ::Display* display = nullptr;
    WireToError previous[std::size (errorsAboutGoneWindows)] {};
    std::atomic<size_t> takenOut { 0 };
};

Watch& watch()
{
    static Watch instance;
    return instance;
}

Bool filterError (Display* display, XErrorEvent* error, xError* wire)
{
    auto& state = watch();
    const auto index = static_cast<size_t> (std::find (std::begin (errorsAboutGoneWindows), std::end (errorsAboutGoneWindows),
                                                       error->error_code)
                                            - std::begin (errorsAboutGoneWindows));
    WireToError next = nullptr;

    {
        const std::lock_guard<std::mutex> guard (state.lock);

        if (display == state.display && state.windows.count (static_cast<EmbeddedWindows::WindowId> (error->resourceid)) != 0)
        {
            ++state.takenOut;
            return False;
        }

        if (index < std::size (errorsAboutGoneWindows))
            next = state.previous[index];
    }

    return next != nullptr ? next (display, error, wire) : True;
}

void installFilter (Watch& state, ::Display* display)
{
    auto* setWireToError = findWireToErrorSetter();

    if (setWireToError == nullptr || display == nullptr)
        return;

    state.display = display;

    for (size_t i = 0; i < std::size (errorsAboutGoneWindows); ++i)
        state.previous[i] = setWireToError (display, errorsAboutGoneWindows[i], &filterError);
}

void removeFilter (Watch& state)
{
    auto* setWireToError = findWireToErrorSetter();

    if (setWireToError == nullptr || state.display == nullptr)
        return;

    for (size_t i = 0; i < std::size (errorsAboutGoneWindows); ++i)
    {
        setWireToError (state.display, errorsAboutGoneWindows[i], state.previous[i]);
        state.previous[i] = nullptr;
    }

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
}

void EmbeddedWindows::watch (WindowId window)
{
    auto& state = x11::watch();
    auto* display = juceDisplay();
    bool first = false;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        first = state.windows.empty();
        ++state.windows[window];
    }

    // Set outside our lock: Xlib may be reading an error for another window right now.
    if (first)
        installFilter (state, display);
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

        if (--found->second == 0)
            state.windows.erase (found);

        last = state.windows.empty();
    }

    if (last)
        removeFilter (state);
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

size_t EmbeddedWindows::errorsTakenOut()
{
    return x11::watch().takenOut.load();
}
} // namespace halvex::clap::x11
