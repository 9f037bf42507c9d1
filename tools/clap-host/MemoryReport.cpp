#include "MemoryReport.h"

#include "EditorShow.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace tolvane::host
{
namespace
{
using Clock = std::chrono::steady_clock;
} // namespace

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string key;

    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            long kilobytes = -1;
            status >> kilobytes;
            return kilobytes;
        }

        status.ignore (4096, '\n');
    }

    return -1;
}

namespace
{
void printResident (const std::string& what, long baseline)
{
    const auto now = residentKilobytes();
    std::cout << std::left << std::setw (40) << what << std::right << std::fixed << std::setprecision (1) << std::setw (8)
              << (double) now / 1024.0 << " MB resident";

    if (baseline >= 0)
        std::cout << "  (" << std::showpos << (double) (now - baseline) / 1024.0 << std::noshowpos << " MB)";

    std::cout << "\n" << std::flush;
}

/** Feeds every instance a 440 Hz tone block by block at real-time pace for the given wall-clock
    time, the host's main loop turning between blocks, as a live host does while responses load. */
bool runPaced (std::vector<std::unique_ptr<HostedPlugin>>& instances, double seconds)
{
    constexpr double sampleRate = 48000.0;
    constexpr uint32_t blockSize = 512;
    constexpr size_t channels = 2;
    std::vector<std::vector<float>> in (channels, std::vector<float> (blockSize));
    std::vector<std::vector<float>> out (channels, std::vector<float> (blockSize));
    std::vector<float*> inPointers, outPointers;

    for (auto& channel : in)
        inPointers.push_back (channel.data());
    for (auto& channel : out)
        outPointers.push_back (channel.data());

    const auto start = Clock::now();
    const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
    uint64_t position = 0;

    for (int block = 0; Clock::now() - start < std::chrono::duration<double> (seconds); ++block)
    {
        for (auto& channel : in)
            for (uint32_t i = 0; i < blockSize; ++i)
                channel[i] = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * (double) (position + i) / sampleRate);

        for (auto& plugin : instances)
        {
            InputEvents events;
            OutputEvents ignored;

            if (plugin->process (inPointers, outPointers, blockSize, events, ignored) == clap::CLAP_PROCESS_ERROR)
                return false;

            plugin->pumpMainThread();
        }

        position += blockSize;
        std::this_thread::sleep_until (start + (block + 1) * blockTime);
    }

    return true;
}
} // namespace

bool reportMemory (const PluginLibrary& library, const std::string& pluginId, const HostOptions& options,
                   const MemorySettings& settings, std::string& error, const LastLook& lastLook)
{
    const auto baseline = residentKilobytes();
    printResident ("library loaded, no instance", -1);

    std::vector<std::unique_ptr<HostedPlugin>> instances;

    for (int count = 1; count <= settings.instances; ++count)
    {
        auto plugin = HostedPlugin::create (library, pluginId, options, error);

        if (plugin == nullptr)
            return false;

        if (! plugin->activate (48000.0, 512))
        {
            error = "the plug-in refused to activate";
            return false;
        }

        instances.push_back (std::move (plugin));

        // Every instance keeps running, as on a host's tracks.
        if (! runPaced (instances, settings.secondsPerInstance))
        {
            error = "the plug-in reported an error while processing";
            return false;
        }

        printResident (std::to_string (count) + (count == 1 ? " instance" : " instances") + ", no editor", baseline);
    }

    if (settings.withEditor && ! instances.empty())
    {
        for (const char* what : { "editor of instance 1 open", "editor of instance 1 open again" })
        {
            ShowSettings show;
            show.runAudio = false; // it runs already, and must stay active afterwards
            show.whileShown = [&] { printResident (what, baseline); };

            if (! showEditor (*instances.front(), show, error))
                return false;

            printResident ("editor closed", baseline);
        }

        if (settings.secondsAfterEditor > 0.0)
        {
            if (! runPaced (instances, settings.secondsAfterEditor))
            {
                error = "the plug-in reported an error while processing";
                return false;
            }

            std::ostringstream what;
            what << settings.secondsAfterEditor << " s after the editor closed";
            printResident (what.str(), baseline);
        }
    }

    if (lastLook)
        for (size_t i = 0; i < instances.size(); ++i)
            lastLook (*instances[i], static_cast<int> (i) + 1);

    return true;
}
} // namespace tolvane::host
