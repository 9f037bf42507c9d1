// The built Tolvane.clap in the hands of a host we did not write: qtractor's plug-in scanner
// loads the library, creates and initialises the plug-in, reads its ports, parameters and GUI
// support, destroys it and unloads the library, once for every line it is given.

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

namespace
{
const std::string pluginPath = TOLVANE_CLAP_PATH;
const std::string scanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

TEST (ThirdPartyHost, QtractorsScannerReadsTheRealPluginTwice)
{
    if (! std::filesystem::exists (scanner))
        GTEST_SKIP() << "qtractor is not installed";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitized plug-in cannot load into the scanner's unsanitized process";
#endif

    // The scanner inherits the test's private HOME, so the plug-in reads no real settings and
    // its notification fetch stays off. Two lines: the second load follows a full unload.
    const auto line = "CLAP:" + std::filesystem::absolute (pluginPath).string();
    const auto command = "printf '%s\\n%s\\n' '" + line + "' '" + line + "' | " + scanner + " 2>/dev/null";
    const auto result = tolvane::test::runShellCommand (command);
    const auto& output = result.output;

    // A crash while unloading (threads still running in the library) ends the scanner by a signal.
    ASSERT_TRUE (WIFEXITED (result.status)) << output;
    EXPECT_EQ (result.exitCode, 0) << output;

    // Type, name, audio ins:outs, MIDI ins:outs, parameter ins:outs, hints, path.
    const std::string expected = "CLAP|Tolvane|2:2|0:0|35:0|";
    const auto first = output.find (expected);
    ASSERT_NE (first, std::string::npos) << output;
    EXPECT_NE (output.find (expected, first + 1), std::string::npos) << "the second scan failed:\n" << output;

    const auto firstLine = output.substr (first, output.find ('\n', first) - first);
    EXPECT_NE (firstLine.find ("GUI"), std::string::npos) << firstLine;
    EXPECT_NE (firstLine.find ("RT"), std::string::npos) << firstLine;
    EXPECT_NE (firstLine.find ("|" + std::filesystem::absolute (pluginPath).string() + "|"), std::string::npos) << firstLine;
}
} // namespace
