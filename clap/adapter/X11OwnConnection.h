#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace halvex::clap::x11
{
/** JUCE's connection to the X server is the plug-in's alone: the host never sends a request on
    it, so no error on it means anything to the host. Yet Xlib hands every error of the process to
    one handler, the host's, and a host that keeps Xlib's default handler (or one that exits, as
    GTK 2's does) would end on an error that JUCE meets in its stride: a window manager's atom
    that does not exist, shared memory the server cannot attach, a window the host destroyed a
    moment ago.

    So for as long as the connection is open, each of its errors is kept from the host's handler:
    counted, and each kind logged once. A handler that JUCE installs itself, for a moment, to learn
    whether a request works (whether the server can use shared memory) still sees the errors meant
    for it. Errors on every other connection reach the host's handler unchanged. */
class OwnConnection
{
public:
    /** Opens JUCE's connection if it is not open yet, and guards it. Message thread. */
    static void guard();

    /** Guards the connection if JUCE opened it by itself. Costs nothing while no connection is
        open, and a comparison once it is guarded. Message thread. */
    static void guardIfOpen();

    /** Where the errors kept go: the host's log of the last instance that added one, or, in a
        debug build without one, standard error. */
    using Log = std::function<void (const std::string& message)>;
    static void addLog (const void* owner, Log log);
    static void removeLog (const void* owner);

    /** Logs each kind of error that was kept and not logged before. The thread that dispatches
        JUCE's messages calls it between them. */
    static void logNewErrors();

    /** Errors kept from the host so far in this process. */
    static size_t errorsKeptFromHost();
};
} // namespace halvex::clap::x11
