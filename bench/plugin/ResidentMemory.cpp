/*
 * Measures the plug-in's resident memory by running this same program again as a child process.
 * The parent forks, points the child's standard output at a pipe and starts it with
 * --memory-child. The child opens the library, then adds instances one at a time, running each for
 * about a second of audio, and prints labelled figures. The parent reads those labelled words back
 * into a ResidentMemory. Any failure leaves the result at its -1 defaults with no per-instance
 * figures.
 */
#include "ResidentMemory.h"

#include "HostedInstance.h"
#include "ProcessMeasures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace tolvane::bench
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
} // namespace

int hostInstancesAndReport (const std::string& clapPath, int instances)
{
    std::printf ("bare %.3f\n", residentMegabytes());

    std::string error;
    auto library = host::PluginLibrary::open (clapPath, error);

    if (! library.isOpen())
    {
        std::fprintf (stderr, "cannot open %s: %s\n", clapPath.c_str(), error.c_str());
        return 1;
    }

    std::printf ("library %.3f\n", residentMegabytes());
    std::vector<std::unique_ptr<HostedInstance>> hosted;
    StereoNoise noise (sampleRate);

    for (int n = 1; n <= instances; ++n)
    {
        hosted.push_back (std::make_unique<HostedInstance> (library, sampleRate, blockSize));

        // 48000 / 256 gives 187 blocks, that is 47872 samples, just under one second per instance.
        for (int block = 0; block < static_cast<int> (sampleRate) / blockSize; ++block)
        {
            hosted.back()->process (noise, blockSize);
            hosted.back()->pump();
        }

        std::printf ("instances %d %.3f\n", n, residentMegabytes());
    }

    std::printf ("peak %.3f\n", peakResidentMegabytes());
    // The figures must reach the pipe before the child exits, since the parent parses only what it
    // reads.
    std::fflush (stdout);
    return 0;
}

ResidentMemory measureInChild (const std::string& clapPath, int instances)
{
    ResidentMemory memory;
    int pipeEnds[2];

    if (pipe (pipeEnds) != 0)
        return memory;

    const auto count = std::to_string (instances);
    const pid_t child = fork();

    if (child == 0)
    {
        // The child's standard output becomes the pipe's write end. Both original ends are then
        // closed, so the parent sees end of file once the child exits.
        dup2 (pipeEnds[1], STDOUT_FILENO);
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        // /proc/self/exe runs the very binary now running. If exec fails, exit code 127 makes the
        // parent discard the result.
        execl ("/proc/self/exe", "plugin_benchmark", "--memory-child", count.c_str(), clapPath.c_str(), static_cast<char*> (nullptr));
        _exit (127);
    }

    // The parent must close its copy of the write end, or read would never return 0 and the loop
    // would hang.
    close (pipeEnds[1]);
    std::string text;
    char buffer[512];

    for (ssize_t got; (got = read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
        text.append (buffer, static_cast<size_t> (got));

    close (pipeEnds[0]);
    int status = 0;

    // Parsing happens only after the child exited normally with code 0. If the fork failed, the
    // read above ends at once because no writer remains.
    if (child < 0 || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return memory;

    std::istringstream lines (text);
    std::string word;

    while (lines >> word)
    {
        if (word == "bare")
            lines >> memory.bareHost;
        else if (word == "library")
            lines >> memory.libraryOpen;
        else if (word == "peak")
            lines >> memory.peak;
        else if (word == "instances")
        {
            int n = 0;
            double megabytes = 0.0;
            // The instance count on the line is read and dropped. Lines arrive in order, so the
            // vector index alone tells how many instances each figure belongs to.
            lines >> n >> megabytes;
            memory.withInstances.push_back (megabytes);
        }
    }

    return memory;
}
} // namespace tolvane::bench
