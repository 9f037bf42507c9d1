#pragma once

#include <map>
#include <string>
#include <vector>

namespace tolvane::host
{
/** A clap-host command line, read against what its command takes. */
struct Arguments
{
    std::string command, pluginPath, target;
    std::multimap<std::string, std::string> options;
    std::vector<std::string> flags;
    bool wantsHelp = false;

    std::string option (const std::string& name, const std::string& fallback = {}) const;
    bool has (const std::string& flag) const;
};

/** The usage text, every command with its options. */
const char* usageText();

/** Reads the command line. A command it does not know, an option the command does not take,
    a valued option without its value or given twice, and too few or too many operands are
    refused: false, with a message naming what is wrong in error (the usage when the command
    or its operands are missing). Nothing has been loaded yet when this refuses. */
bool parseArguments (int argc, char** argv, Arguments& args, std::string& error);
} // namespace tolvane::host
