#pragma once

#include "PluginLibrary.h"
#include "SpringUnits.h"

namespace tolvane::bench
{
/** The longest unit at each maximum block size of a low-latency host (1 to 32) and at 256, each
    activated with that maximum and called with blocks of exactly that size, back to back: at
    blocks of a few samples the sleeps that pace a real-time run would cost the process more
    than the plug-in does. Prints each cost and its ratio to that at 256. */
int compareSmallBlocks (const host::PluginLibrary& library, const SpringUnit& longest);
} // namespace tolvane::bench
