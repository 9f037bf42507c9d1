// One of the adapter's two files that see Xlib: the errors of JUCE's own connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11OwnConnection.h"

#include "X11Library.h"

#include <X11/Xlibint.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

// JUCE's trap for the errors of its shared-memory check: while it is the process's handler, the
// errors are JUCE's own answer and must reach it.
extern "C" int errorTrapHandler (Display*, XErrorEvent*);

namespace halvex::clap::x11
{
namespace
{
using WireToError = Bool (Display*, XErrorEvent*, xError*);
using CloseDisplayHook = int (Display*, XExtCodes*);

constexpr int errorCodes = 256;

struct ErrorKind
{
    int errorCode = 0;
    int requestCode = 0;
    int minorCode = 0;
    unsigned long firstResource = 0;
    bool logged = false;
};

struct Guard
{
    // The connection guarded, and Xlib's slot for the process's error handler in the library that
    // connection uses. Both are set with the display locked, and read by the hook under that lock.
    std::atomic<::Display*> display { nullptr };
    XErrorHandler* processHandler = nullptr;
    std::array<WireToError*, errorCodes> previous {};

    std::atomic<size_t> kept { 0 };

    std::mutex lock; // the kinds and the logs
    std::array<ErrorKind, 32> kinds {}; // of the guarded connection; later kinds are only counted
    size_t kindCount = 0;
    std::atomic<bool> anyUnlogged { false };
    std::vector<std::pair<const void*, OwnConnection::Log>> logs;
};

Guard& guardState()
{
    static Guard instance;
    return instance;
}

void noteKept (Guard& state, const XErrorEvent& error)
{
    ++state.kept;
    const std::lock_guard<std::mutex> guard (state.lock);
    const auto end = state.kinds.begin() + static_cast<std::ptrdiff_t> (state.kindCount);
    const auto known = std::find_if (state.kinds.begin(), end, [&] (const ErrorKind& kind)
    {
        return kind.errorCode == error.error_code && kind.requestCode == error.request_code && kind.minorCode == error.minor_code;
    });

    if (known != end || state.kindCount == state.kinds.size())
        return;

    state.kinds[state.kindCount++] = { error.error_code, error.request_code, error.minor_code, error.resourceid, false };
    state.anyUnlogged = true;
}

// Xlib calls it for each error on the guarded connection, with the display locked, before the
// process's handler: returning False ends the error there.
Bool keepFromHost (Display* display, XErrorEvent* error, xError* wire)
{
    auto& state = guardState();
    auto* previous = state.previous[static_cast<size_t> (error->error_code) % errorCodes];

    if (previous != nullptr && ! previous (display, error, wire))
        return False;

    if (display != state.display.load() || state.processHandler == nullptr || *state.processHandler == &errorTrapHandler)
        return True;

    noteKept (state, *error);
    return False;
}

int forgetClosedDisplay (Display* display, XExtCodes*)
{
    auto& state = guardState();
    auto* guarded = display;

    if (state.display.compare_exchange_strong (guarded, nullptr))
    {
        const std::lock_guard<std::mutex> guard (state.lock);
        state.kindCount = 0;
        state.anyUnlogged = false;
    }

    return 0;
}

void guardConnection (::Display* display)
{
    auto& state = guardState();
    auto* setWireToError = xlibSymbol<WireToError* (Display*, int, WireToError*)> ("XESetWireToError");
    auto* addExtension = xlibSymbol<XExtCodes* (Display*)> ("XAddExtension");
    auto* setCloseDisplay = xlibSymbol<CloseDisplayHook* (Display*, int, CloseDisplayHook*)> ("XESetCloseDisplay");
    auto* processHandler = xlibSymbol<XErrorHandler> ("_XErrorFunction");

    if (display == nullptr || setWireToError == nullptr || addExtension == nullptr || setCloseDisplay == nullptr
        || processHandler == nullptr)
        return;

    // No other thread reads from the connection while the hooks and what they read are set.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    // A local extension record of ours, which Xlib tells when the connection closes.
    auto* codes = addExtension (display);

    if (codes == nullptr)
        return;

    setCloseDisplay (display, codes->extension, &forgetClosedDisplay);
    state.processHandler = processHandler;
    state.display = display;

    for (int code = 1; code < errorCodes; ++code)
        state.previous[static_cast<size_t> (code)] = setWireToError (display, code, &keepFromHost);
}

std::string describe (::Display* display, const ErrorKind& kind)
{
    char errorText[128] {};
    char requestText[128] {};

    if (auto* getErrorText = xlibSymbol<int (Display*, int, char*, int)> ("XGetErrorText"))
        getErrorText (display, kind.errorCode, errorText, sizeof (errorText));

    if (auto* getDatabaseText = xlibSymbol<int (Display*, const char*, const char*, const char*, char*, int)> ("XGetErrorDatabaseText"))
        getDatabaseText (display, "XRequest", std::to_string (kind.requestCode).c_str(), "", requestText, sizeof (requestText));

    return "X error " + std::to_string (kind.errorCode) + " (" + errorText + ") on request " + std::to_string (kind.requestCode)
         + "." + std::to_string (kind.minorCode) + (*requestText != '\0' ? std::string (" (") + requestText + ")" : std::string())
         + ", resource " + juce::String::toHexString (static_cast<juce::int64> (kind.firstResource)).toStdString()
         + ", on the plug-in's own X connection: kept from the host (further errors of this kind are only counted)";
}
} // namespace

void OwnConnection::guard()
{
    auto* display = juceDisplay();

    if (display != guardState().display.load())
        guardConnection (display);
}

void OwnConnection::guardIfOpen()
{
    auto* display = juceDisplayIfOpen();

    if (display != nullptr && display != guardState().display.load())
        guardConnection (display);
}

void OwnConnection::addLog (const void* owner, Log log)
{
    auto& state = guardState();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.logs.emplace_back (owner, std::move (log));
}

void OwnConnection::removeLog (const void* owner)
{
    auto& state = guardState();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.logs.erase (std::remove_if (state.logs.begin(), state.logs.end(), [owner] (const auto& log) { return log.first == owner; }),
                      state.logs.end());
}

void OwnConnection::logNewErrors()
{
    auto& state = guardState();

    if (! state.anyUnlogged.exchange (false))
        return;

    auto* display = state.display.load();
    std::vector<ErrorKind> unlogged;
    Log log;

    {
        const std::lock_guard<std::mutex> guard (state.lock);

        for (size_t i = 0; i < state.kindCount; ++i)
        {
            if (! state.kinds[i].logged)
            {
                state.kinds[i].logged = true;
                unlogged.push_back (state.kinds[i]);
            }
        }

        if (! state.logs.empty())
            log = state.logs.back().second;
    }

    if (display == nullptr)
        return;

    for (const auto& kind : unlogged)
    {
        const auto message = describe (display, kind);

        if (log != nullptr)
        {
            log (message);
        }
        else
        {
            DBG (message);
        }
    }
}

size_t OwnConnection::errorsKeptFromHost()
{
    return guardState().kept.load();
}
} // namespace halvex::clap::x11
