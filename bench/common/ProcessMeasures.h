#pragma once

#include <string>

namespace tolvane::bench
{
/** CPU seconds used so far by every thread of this process, so work a plug-in or a convolver
    hands to its background threads is counted with the audio thread's. */
double processCpuSeconds();

/** A monotonic clock in seconds. */
double monotonicSeconds();

/** This process's resident memory now (VmRSS) and at its peak (VmHWM), in megabytes; negative
    when /proc does not tell. */
double residentMegabytes();
double peakResidentMegabytes();

/** The machine's load averages and the time, for the record of how busy it was. */
std::string machineLoad();
} // namespace tolvane::bench
