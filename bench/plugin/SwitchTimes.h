#pragma once

#include "PacedRun.h"
#include "PluginLibrary.h"
#include "SpringUnits.h"

#include <vector>

namespace tolvane::bench
{
/** One "Spring Type" change and how long the wet output took to sound again (negative when it
    did not within five seconds). */
struct SwitchTime
{
    std::string from, to;
    double seconds = -1.0;
    double longestCallbackSeconds = 0.0; // the slowest process call from the change until the unit has played on
};

/** Ten switches, paced like a host at the given settings' block, half of them to the longest
    unit and the others between the next longest ones. The dry signal and the noise are off,
    so the output is the wet signal alone; a switch counts from the block that carries the
    change to the first 64 samples whose level is back above -60 dB after the switch's trough
    (the lowest 64 samples: silence, or where a fade-in meets the fade-out). */
std::vector<SwitchTime> measureSwitches (const host::PluginLibrary& library, const std::vector<SpringUnit>& unitsLongestFirst,
                                         const PacingSettings& settings);
} // namespace tolvane::bench
