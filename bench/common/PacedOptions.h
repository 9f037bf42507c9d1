#pragma once

#include "PacedRun.h"

#include <vector>

namespace tolvane::bench
{
/** The command-line options every paced benchmark takes. */
struct PacedOptions
{
    std::vector<int> blockSizes;   // empty: the benchmark's own list
    double seconds = 20.0;         // counted per measurement
    double warmUpSeconds = 2.0;
    bool realTimePriority = true;
    int rounds = 4;                // turns the contenders of a measurement take
    bool quick = false;            // a smoke run: block 256 alone, 2 s per measurement, one round

    /** Reads the option at argv[i] ("--block N", "--seconds S", "--rounds N", "--quick",
        "--no-realtime"),
        leaving i on its last word; false when argv[i] is none of them. */
    bool read (int argc, char** argv, int& i);

    /** The block sizes to run: those asked for, block 256 in a quick run, else the defaults. */
    std::vector<int> blocksOr (const std::vector<int>& defaults) const;

    PacingSettings settingsFor (int blockSize) const;

    /** The lines of --help that describe these options. */
    static const char* help();
};
} // namespace tolvane::bench
