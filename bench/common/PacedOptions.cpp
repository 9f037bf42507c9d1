#include "PacedOptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tolvane::bench
{
bool PacedOptions::read (int argc, char** argv, int& i)
{
    const char* option = argv[i];
    const bool hasValue = i + 1 < argc;

    if (std::strcmp (option, "--block") == 0 && hasValue)
        blockSizes.push_back (std::clamp (std::atoi (argv[++i]), 16, 8192));
    else if (std::strcmp (option, "--seconds") == 0 && hasValue)
        seconds = std::max (0.1, std::atof (argv[++i]));
    else if (std::strcmp (option, "--rounds") == 0 && hasValue)
        rounds = std::clamp (std::atoi (argv[++i]), 1, 100);
    else if (std::strcmp (option, "--quick") == 0)
        quick = true;
    else if (std::strcmp (option, "--no-realtime") == 0)
        realTimePriority = false;
    else
        return false;

    if (quick)
    {
        seconds = std::min (seconds, 2.0);
        warmUpSeconds = 1.0;
        rounds = 1;
    }

    return true;
}

std::vector<int> PacedOptions::blocksOr (const std::vector<int>& defaults) const
{
    if (! blockSizes.empty())
        return blockSizes;

    return quick ? std::vector<int> { 256 } : defaults;
}

PacingSettings PacedOptions::settingsFor (int blockSize) const
{
    PacingSettings settings;
    settings.blockSize = blockSize;
    settings.warmUpSeconds = warmUpSeconds;
    settings.measuredSeconds = seconds;
    settings.realTimePriority = realTimePriority;
    return settings;
}

const char* PacedOptions::help()
{
    return "  --block N       measure block size N only (16 to 8192; repeatable)\n"
           "  --seconds S     seconds counted per measurement (default 20), after a warm-up of 2 s\n"
           "  --rounds N      the measurements of a block take turns in N rounds (default 4), so load\n"
           "                  that drifts on a shared machine weighs on each alike\n"
           "  --quick         a smoke run: block 256 alone, 2 s per measurement, one round\n"
           "  --no-realtime   the audio thread (and zita-convolver's threads) at ordinary priority;\n"
           "                  by default they ask for SCHED_FIFO and fall back quietly\n";
}
} // namespace tolvane::bench
