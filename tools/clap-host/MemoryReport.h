#pragma once

#include "HostedPlugin.h"

#include <string>

namespace tolvane::host
{
struct MemorySettings
{
    int instances = 4;
    /** Wall-clock time each new instance runs at real-time pace, so its responses load. */
    double secondsPerInstance = 1.5;
    /** Then opens the first instance's editor (needs an X display), closes it and opens it again. */
    bool withEditor = false;
    /** Then goes on running for this long and prints the memory once more. */
    double secondsAfterEditor = 0.0;
};

/** The process's resident memory in kB, from /proc/self/status; -1 when it cannot be read. */
long residentKilobytes();

/** Creates instances one after another, each activated and fed audio at real-time pace like a
    host's, and prints the process's resident memory (VmRSS) after each, then with an editor
    open. Each instance gets lastLook, in order, when all went well. Returns false with the
    reason in error. */
bool reportMemory (const PluginLibrary& library, const std::string& pluginId, const HostOptions& options,
                   const MemorySettings& settings, std::string& error, const LastLook& lastLook = {});
} // namespace tolvane::host
