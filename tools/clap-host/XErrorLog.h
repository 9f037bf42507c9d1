#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::host
{
/** One X error the process's error handler saw, as a host that logs them records it. */
struct LoggedXError
{
    int requestCode = 0;
    int errorCode = 0;
    unsigned long resource = 0;
    bool onHostConnection = false; // our own requests, as opposed to the plug-in's

    std::string describe() const;
};

/** The error handler of a host that logs X errors. Errors of the host's own connection are
    recorded and go no further (the host checks its own calls' results); every other error is
    recorded and passed on to the handler that was installed before, as a host that installs
    nothing of its own leaves it to Xlib's, which ends the process. Installed once per process,
    before the host's first window. */
class XErrorLog
{
public:
    static void install (const void* hostConnection);
    static void closing (const void* hostConnection);

    static std::vector<LoggedXError> errors();
    static void clear();
};
} // namespace tolvane::host
