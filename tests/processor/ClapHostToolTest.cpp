// Our command-line host's measuring commands on the built Tolvane.clap: reload cycles the
// library in and out of the process, and memory and soak print the host's log when asked.

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
/** Runs clap-host on the built plug-in; the output holds stdout and stderr. */
tolvane::test::CommandResult runClapHost (const std::string& command, const std::string& options)
{
    return tolvane::test::runShellCommand (std::string (TOLVANE_CLAP_HOST_TOOL) + " " + command + " \"" + TOLVANE_CLAP_PATH + "\" "
                                           + options + " 2>&1");
}

int linesStartingWith (const std::string& text, const std::string& start)
{
    std::istringstream lines (text);
    int count = 0;

    for (std::string line; std::getline (lines, line);)
        count += line.rfind (start, 0) == 0 ? 1 : 0;

    return count;
}
} // namespace

TEST (ClapHostReload, CyclesTheBuiltPluginAndPrintsTheMemoryAfterEachUnload)
{
    const auto result = runClapHost ("reload", "--cycles 2 --seconds 0.2");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (linesStartingWith (result.output, "cycle "), 2) << result.output;
    EXPECT_EQ (linesStartingWith (result.output, "cycle   2 unloaded  VmRSS "), 1) << result.output;
}

TEST (ClapHostLog, MemoryAndSoakPrintTheLogOfEachInstance)
{
    // Each log closes with its count, so even an empty one shows.
    const auto memory = runClapHost ("memory", "--instances 2 --seconds 0.2 --log");
    ASSERT_EQ (memory.exitCode, 0) << memory.output;
    EXPECT_GE (linesStartingWith (memory.output, "host log of instance 1: "), 1) << memory.output;
    EXPECT_GE (linesStartingWith (memory.output, "host log of instance 2: "), 1) << memory.output;

    const auto soak = runClapHost ("soak", "--seconds 2 --report-every 1 --log");
    ASSERT_EQ (soak.exitCode, 0) << soak.output;
    EXPECT_GE (linesStartingWith (soak.output, "host log: "), 1) << soak.output;

    const auto withoutLog = runClapHost ("soak", "--seconds 0.5");
    ASSERT_EQ (withoutLog.exitCode, 0) << withoutLog.output;
    EXPECT_EQ (linesStartingWith (withoutLog.output, "host log"), 0) << withoutLog.output;
}
