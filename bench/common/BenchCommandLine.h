#pragma once

#include <optional>

namespace tolvane::bench
{
/** Whether "--help" or "-h" stands anywhere on the command line: then the usage is all a
    benchmark prints, whatever else the line asks for or gets wrong. */
bool asksForHelp (int argc, char** argv);

/** The whole number a command-line word spells, when it is one from least to most; nothing for
    anything else ("abc", "12x", "1.5", "", or a number out of bounds). */
std::optional<int> wholeNumberIn (const char* word, int least, int most);

/** The decimal number a command-line word spells, when it is one from least to most; nothing for
    anything else ("abc", "1x", "nan", "inf", "", or a number out of bounds). */
std::optional<double> numberIn (const char* word, double least, double most);
} // namespace tolvane::bench
