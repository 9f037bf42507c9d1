#pragma once

#include "HostedPlugin.h"

#include <chrono>
#include <vector>

namespace tolvane::host
{
/** The main loop of a host with these instances, as a real host runs it: it sleeps in poll on
    every descriptor they registered and on their callback requests until the next of their
    timers is due, runs what is due, and sleeps again, until the deadline. Nothing wakes it
    that would not wake a host: what it costs a process is what the plug-in asks for. */
void runMainLoopUntil (const std::vector<HostedPlugin*>& plugins, std::chrono::steady_clock::time_point deadline);
} // namespace tolvane::host
