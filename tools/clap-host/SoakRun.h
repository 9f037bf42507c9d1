#pragma once

#include "HostedPlugin.h"

#include <cstdint>
#include <string>

namespace tolvane::host
{
struct SoakSettings
{
    /** Audio time to run, unpaced: as fast as the plug-in processes. */
    double seconds = 3600.0;
    /** Audio time between resident-memory lines. */
    double reportEvery = 60.0;
    double sampleRate = 48000.0;
    uint32_t blockSize = 512;
    uint32_t seed = 1;
    /** Unit switches ("Spring Type", sometimes "Decay") come at random intervals in this range. */
    double shortestSwitch = 0.05, longestSwitch = 0.5;
    /** Every other parameter takes a new random value once per this much audio time, on average. */
    double automationInterval = 0.25;
};

/** Runs one instance through a long, unpaced session: a noisy tone in, unit switches at random
    intervals, every other parameter (the impulse-response edits among them) automated at random,
    the host's main loop turning between blocks. Prints the process's resident memory (VmRSS)
    and what the allocator holds, at the start and every reportEvery seconds of audio. The
    random draws follow the seed, so two runs send the same events. The instance gets lastLook
    when all went well. Returns false with the reason in error. */
bool runSoak (const PluginLibrary& library, const std::string& pluginId, const HostOptions& options,
              const SoakSettings& settings, std::string& error, const LastLook& lastLook = {});
} // namespace tolvane::host
