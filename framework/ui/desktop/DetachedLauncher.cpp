#include "framework/ui/desktop/DetachedLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace halvex
{
juce::String findExecutable (const juce::String& program)
{
    const auto isExecutable = [] (const juce::String& path)
    { return juce::File (path).existsAsFile() && ::access (path.toRawUTF8(), X_OK) == 0; };

    if (program.isEmpty())
        return {};

    if (program.containsChar ('/'))
        return juce::File::isAbsolutePath (program) && isExecutable (program) ? program : juce::String();

    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File::isAbsolutePath (folder) && isExecutable (folder + "/" + program))
            return folder + "/" + program;

    return {};
}

bool launchDetached (const juce::StringArray& commandLine)
{
    const auto executable = findExecutable (commandLine[0]);

    if (executable.isEmpty())
        return false;

    // Everything the children need is prepared here: between fork and exec only calls that
    // are safe in a child of a multi-threaded process are made.
    std::vector<std::string> arguments;
    arguments.emplace_back (executable.toStdString());

    for (int i = 1; i < commandLine.size(); ++i)
        arguments.emplace_back (commandLine[i].toStdString());

    std::vector<char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        ::setsid();

        // The grandchild runs the program; the child ends at once, so the program is adopted
        // by init and this process has nothing to reap later.
        const auto grandchild = ::fork();

        if (grandchild == 0)
        {
            const int devNull = ::open ("/dev/null", O_RDWR);

            if (devNull >= 0)
            {
                ::dup2 (devNull, STDIN_FILENO);
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);
            }

            ::close_range (3, ~0U, 0);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        ::_exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace halvex
