/*
 * Keeps one process-wide record of X errors behind Xlib's error handler. install registers a host
 * display connection and, on its first call only, swaps in logError while keeping the handler it
 * replaced; closing unregisters a connection. logError records each error with whether its display
 * is registered, prints it, and hands errors of unregistered displays to that earlier handler.
 * errors and clear read and empty the record under the same mutex.
 */
#include "XErrorLog.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>
#include <set>

namespace tolvane::host
{
namespace
{
struct Log
{
    std::mutex lock;
    std::vector<LoggedXError> errors;
    std::set<const void*> hostConnections;
    XErrorHandler previous = nullptr;
    bool installed = false;
};

Log& log()
{
    static Log instance;
    return instance;
}

int logError (Display* display, XErrorEvent* event)
{
    auto& state = log();
    LoggedXError error { event->request_code, event->error_code, event->resourceid, false };
    XErrorHandler previous = nullptr;

    {
        const std::lock_guard<std::mutex> guard (state.lock);
        error.onHostConnection = state.hostConnections.count (display) != 0;
        state.errors.push_back (error);
        // The earlier handler is copied out under the lock and called after the lock is released,
        // so no outside code runs while the mutex is held.
        previous = state.previous;
    }

    std::fprintf (stderr, "X error: %s\n", error.describe().c_str());

    if (error.onHostConnection || previous == nullptr)
        return 0;

    return previous (display, event);
}
} // namespace

std::string LoggedXError::describe() const
{
    char text[160];
    std::snprintf (text, sizeof (text), "request %d, error %d, resource 0x%lx, %s", requestCode, errorCode, resource,
                   onHostConnection ? "the host's connection" : "the plug-in's connection");
    return text;
}

void XErrorLog::install (const void* hostConnection)
{
    auto& state = log();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.hostConnections.insert (hostConnection);

    if (! state.installed)
    {
        state.previous = XSetErrorHandler (&logError);
        state.installed = true;
    }
}

void XErrorLog::closing (const void* hostConnection)
{
    auto& state = log();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.hostConnections.erase (hostConnection);
}

std::vector<LoggedXError> XErrorLog::errors()
{
    auto& state = log();
    const std::lock_guard<std::mutex> guard (state.lock);
    return state.errors;
}

void XErrorLog::clear()
{
    auto& state = log();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.errors.clear();
}
} // namespace tolvane::host
