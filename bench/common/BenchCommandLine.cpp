/*
 * Checks the command line for a help request and turns one word into a bounded whole or decimal
 * number, giving nothing unless the whole word is one number within the bounds.
 */
#include "BenchCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tolvane::bench
{
bool asksForHelp (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
            return true;

    return false;
}

std::optional<int> wholeNumberIn (const char* word, int least, int most)
{
    char* end = nullptr;
    // strtol leaves errno alone on success, so it is cleared first; otherwise a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const long value = std::strtol (word, &end, 10);

    if (end == word || *end != '\0' || errno == ERANGE || value < least || value > most)
        return std::nullopt;

    return static_cast<int> (value);
}

std::optional<double> numberIn (const char* word, double least, double most)
{
    char* end = nullptr;
    const double value = std::strtod (word, &end);

    // NaN fails both bounds; an infinity fails one.
    if (end == word || *end != '\0' || ! (value >= least && value <= most))
        return std::nullopt;

    return value;
}
} // namespace tolvane::bench
