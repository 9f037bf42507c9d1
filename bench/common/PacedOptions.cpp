/*
 * Reads the paced-benchmark options into a PacedOptions one command-line word at a time, checking
 * each value against fixed bounds, then gives the block sizes to run and the settings for each. A
 * caller loops over argv and hands each word to read. On notPaced it reads the word itself, and on
 * refused it stops with the reason. Once the line is read, it calls blocksOr and settingsFor.
 */
#include "PacedOptions.h"

#include "BenchCommandLine.h"

#include <algorithm>
#include <sstream>

namespace tolvane::bench
{
namespace
{
constexpr int leastBlock = 16;
constexpr int mostBlock = 8192;
constexpr double leastSeconds = 0.1;
constexpr double mostSeconds = 3600.0;
constexpr int mostRounds = 100;

// Bounds print with the stream's default format, so the whole-number bounds read "from 16 to 8192"
// and the seconds read "from 0.1 to 3600".
std::string fromTo (double least, double most)
{
    std::ostringstream text;
    text << "from " << least << " to " << most;
    return text.str();
}
} // namespace

PacedOptions::Reading PacedOptions::read (int argc, char** argv, int& i, std::string& refusal)
{
    const std::string option = argv[i];

    if (option == "--quick")
        quick = true;
    else if (option == "--no-realtime")
        realTimePriority = false;
    else if (option == "--block" || option == "--seconds" || option == "--rounds")
    {
        // A valued option standing last on the line gets null, which readValue refuses as missing;
        // the refusal then quotes no value.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;

        if (const auto wanted = readValue (option, value); ! wanted.empty())
        {
            // For example "--rounds 0" gives "--rounds needs a whole number from 1 to 100, not 0".
            refusal = option + " needs " + wanted + (value != nullptr ? ", not " + std::string (value) : std::string());
            return Reading::refused;
        }

        // Steps over the value, so the caller's next word is the next option.
        ++i;
    }
    else
        return Reading::notPaced;

    // Runs after every option taken, so --quick caps --seconds at 2 and sets one round whether
    // those options stand before or after it; "--seconds 0.5" stays 0.5.
    if (quick)
    {
        seconds = std::min (seconds, 2.0);
        warmUpSeconds = 1.0;
        rounds = 1;
    }

    return Reading::taken;
}

std::string PacedOptions::readValue (const std::string& option, const char* value)
{
    if (option == "--block")
    {
        const auto blockSize = value != nullptr ? wholeNumberIn (value, leastBlock, mostBlock) : std::nullopt;

        if (! blockSize)
            return "a whole number " + fromTo (leastBlock, mostBlock);

        // Each --block adds to the list, so the option repeats; duplicates are kept and run twice.
        blockSizes.push_back (*blockSize);
    }
    else if (option == "--seconds")
    {
        const auto counted = value != nullptr ? numberIn (value, leastSeconds, mostSeconds) : std::nullopt;

        if (! counted)
            return "a number of seconds " + fromTo (leastSeconds, mostSeconds);

        seconds = *counted;
    }
    else
    {
        const auto turns = value != nullptr ? wholeNumberIn (value, 1, mostRounds) : std::nullopt;

        if (! turns)
            return "a whole number " + fromTo (1, mostRounds);

        rounds = *turns;
    }

    return {};
}

std::vector<int> PacedOptions::blocksOr (const std::vector<int>& defaults) const
{
    // Sizes asked for win even in a quick run.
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
           "  --seconds S     seconds counted per measurement (0.1 to 3600, default 20), after a warm-up\n"
           "                  of 2 s\n"
           "  --rounds N      the measurements of a block take turns in N rounds (1 to 100, default 4), so load\n"
           "                  that drifts on a shared machine weighs on each alike\n"
           "  --quick         a smoke run: block 256 alone, 2 s per measurement, one round\n"
           "  --no-realtime   the audio thread (and zita-convolver's threads) at ordinary priority;\n"
           "                  by default they ask for SCHED_FIFO and fall back quietly\n";
}
} // namespace tolvane::bench
