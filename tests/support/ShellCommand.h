#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tolvane::test
{
/** What a shell command wrote to its standard output, and how it ended. */
struct CommandResult
{
    /** The wait status (see waitpid); -1 when the command could not be started. */
    int status = -1;
    /** The exit code when the command ended by exiting, otherwise -1. */
    int exitCode = -1;
    std::string output;
};

/** Runs the command through /bin/sh and waits for it; its standard error is the test's unless
    the command redirects it. */
inline CommandResult runShellCommand (const std::string& command)
{
    CommandResult result;

    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        char buffer[4096];
        size_t count;

        while ((count = fread (buffer, 1, sizeof (buffer), pipe)) > 0)
            result.output.append (buffer, count);

        result.status = pclose (pipe);
        result.exitCode = WIFEXITED (result.status) ? WEXITSTATUS (result.status) : -1;
    }

    return result;
}
} // namespace tolvane::test
