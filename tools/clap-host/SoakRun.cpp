#include "SoakRun.h"

#include "MemoryReport.h"
#include "ToneAndNoiseBlocks.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace tolvane::host
{
namespace
{
using Clock = std::chrono::steady_clock;

void printLine (double audioSeconds, Clock::time_point start)
{
    const double wall = std::chrono::duration<double> (Clock::now() - start).count();
    std::cout << "audio " << std::fixed << std::setprecision (0) << std::setw (6) << audioSeconds << " s  wall " << std::setw (5)
              << wall << " s  VmRSS " << std::setprecision (1) << std::setw (7) << (double) residentKilobytes() / 1024.0 << " MB";

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    // What the allocator has taken from the system in its arenas, how much of it is free there,
    // and what it holds in blocks mapped on their own.
    const auto info = mallinfo2();
    const auto megabytes = [] (size_t bytes) { return (double) bytes / (1024.0 * 1024.0); };
    std::cout << "  arenas " << std::setw (7) << megabytes (info.arena) << " MB (free " << std::setw (7) << megabytes (info.fordblks)
              << ")  malloc-mapped " << std::setw (6) << megabytes (info.hblkhd) << " MB";
#endif

    std::cout << "\n" << std::flush;
}

/** A stepped parameter's random value is one of its steps. */
double randomValue (const ParameterInfo& parameter, std::mt19937& random)
{
    std::uniform_real_distribution<double> uniform (parameter.minValue, parameter.maxValue);
    const double value = uniform (random);
    return (parameter.flags & clap::CLAP_PARAM_IS_STEPPED) != 0 ? std::round (value) : value;
}
} // namespace

bool runSoak (const PluginLibrary& library, const std::string& pluginId, const HostOptions& options,
              const SoakSettings& settings, std::string& error, const LastLook& lastLook)
{
    auto plugin = HostedPlugin::create (library, pluginId, options, error);

    if (plugin == nullptr)
        return false;

    const auto springType = plugin->findParameter ("Spring Type");
    const auto decay = plugin->findParameter ("Decay");
    const auto bypass = plugin->findParameter ("Bypass");

    if (! springType || ! decay || ! bypass)
    {
        error = "the plug-in has no \"Spring Type\", \"Decay\" or \"Bypass\" parameter";
        return false;
    }

    std::vector<ParameterInfo> automated;

    for (auto& parameter : plugin->parameters())
        if (parameter.id != springType->id && parameter.id != decay->id && (parameter.flags & clap::CLAP_PARAM_IS_READONLY) == 0)
            automated.push_back (parameter);

    if (! plugin->activate (settings.sampleRate, settings.blockSize))
    {
        error = "the plug-in refused to activate";
        return false;
    }

    const uint32_t block = settings.blockSize;
    ToneAndNoiseBlocks blocks (block, settings.sampleRate);

    std::mt19937 random (settings.seed);
    std::uniform_real_distribution<double> switchGap (settings.shortestSwitch, settings.longestSwitch);
    std::uniform_real_distribution<double> chance (0.0, 1.0);
    const double changesPerBlock = (double) block / (settings.automationInterval * settings.sampleRate);

    const auto totalFrames = (uint64_t) (settings.seconds * settings.sampleRate);
    const auto reportFrames = (uint64_t) std::max (1.0, settings.reportEvery * settings.sampleRate);
    auto nextSwitch = (uint64_t) (switchGap (random) * settings.sampleRate);
    uint64_t nextReport = reportFrames;
    uint64_t switches = 0;

    const auto start = Clock::now();
    printLine (0.0, start);

    for (uint64_t position = 0; position < totalFrames; position += block)
    {
        blocks.fill (position, random);

        InputEvents events;

        for (auto& parameter : automated)
        {
            if (chance (random) >= changesPerBlock)
                continue;

            // The power switch stays on most of the time, or the session would mostly pass audio by.
            const double value = parameter.id == bypass->id ? (chance (random) < 0.1 ? bypass->minValue : bypass->maxValue)
                                                           : randomValue (parameter, random);
            events.addParameterValue (std::uniform_int_distribution<uint32_t> (0, block - 1) (random), parameter.id, value);
        }

        if (position + block > nextSwitch)
        {
            const auto offset = (uint32_t) (nextSwitch - position);
            events.addParameterValue (offset, springType->id, randomValue (*springType, random));

            if (chance (random) < 0.25)
                events.addParameterValue (offset, decay->id, randomValue (*decay, random));

            nextSwitch += (uint64_t) (switchGap (random) * settings.sampleRate);
            ++switches;
        }

        OutputEvents ignored;

        if (plugin->process (blocks.inputs(), blocks.outputs(), block, events, ignored) == clap::CLAP_PROCESS_ERROR)
        {
            error = "the plug-in reported an error while processing";
            return false;
        }

        plugin->pumpMainThread();

        if (position + block >= nextReport)
        {
            printLine ((double) (position + block) / settings.sampleRate, start);
            nextReport += reportFrames;
        }
    }

    plugin->deactivate();
    std::cout << switches << " unit switches\n";

    if (lastLook)
        lastLook (*plugin, 1);

    return true;
}
} // namespace tolvane::host
