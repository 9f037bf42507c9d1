#pragma once

#include "HostedPlugin.h"

#include <cstdint>
#include <string>

namespace tolvane::host
{
struct ReloadSettings
{
    int cycles = 10;
    /** Audio time each cycle runs, unpaced: as fast as the plug-in processes. */
    double seconds = 2.0;
    double sampleRate = 48000.0;
    uint32_t blockSize = 512;
};

/** Loads the .clap and unloads it again, cycle after cycle, as a host does that scans plug-ins
    or opens and closes projects: dlopen and clap_entry init, the plug-in created (pluginId, or
    the factory's first when empty), activated and run unpaced through a noisy tone with the
    host's main loop turning between blocks, then stopped, destroyed, clap_entry deinit and
    dlclose. After each unload it prints the process's resident memory (VmRSS): what loading
    leaves behind. Each cycle's instance gets lastLook before it is destroyed. Returns false
    with the reason in error. */
bool runReloadCycles (const std::string& libraryPath, const std::string& pluginId, const HostOptions& options,
                      const ReloadSettings& settings, std::string& error, const LastLook& lastLook = {});
} // namespace tolvane::host
