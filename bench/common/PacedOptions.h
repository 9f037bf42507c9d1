#pragma once

#include "PacedRun.h"

#include <string>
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

    /** What read made of the word at argv[i]. */
    enum class Reading
    {
        notPaced, // none of these options: the caller's to read
        taken,
        refused   // a value missing, no number, or out of the option's bounds
    };

    /** Reads the option at argv[i] ("--block N", "--seconds S", "--rounds N", "--quick",
        "--no-realtime"), leaving i on its last word. A refusal says why in `refusal`. */
    Reading read (int argc, char** argv, int& i, std::string& refusal);

    /** The block sizes to run: those asked for, block 256 in a quick run, else the defaults. */
    std::vector<int> blocksOr (const std::vector<int>& defaults) const;

    PacingSettings settingsFor (int blockSize) const;

    /** The lines of --help that describe these options. */
    static const char* help();

private:
    /** Takes the value of --block, --seconds or --rounds; what the option wants instead when the
        value is missing (null), no number, or out of bounds, else empty. */
    std::string readValue (const std::string& option, const char* value);
};
} // namespace tolvane::bench
