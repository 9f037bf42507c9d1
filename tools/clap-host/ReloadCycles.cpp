#include "ReloadCycles.h"

#include "MemoryReport.h"
#include "ToneAndNoiseBlocks.h"

#include <iomanip>
#include <iostream>
#include <random>

namespace tolvane::host
{
namespace
{
/** One load, run and unload. The library is declared before the plug-in, so the plug-in is
    destroyed first and the library closed (deinit, dlclose) when this returns, however it ends. */
bool runOneCycle (const std::string& libraryPath, const std::string& pluginId, const HostOptions& options,
                  const ReloadSettings& settings, int cycle, std::string& error, const LastLook& lastLook)
{
    auto library = PluginLibrary::open (libraryPath, error);

    if (! library.isOpen())
        return false;

    const auto id = pluginId.empty() ? library.firstPluginId() : pluginId;

    if (id.empty())
    {
        error = "the library offers no plug-in";
        return false;
    }

    auto plugin = HostedPlugin::create (library, id, options, error);

    if (plugin == nullptr)
        return false;

    if (! plugin->activate (settings.sampleRate, settings.blockSize))
    {
        error = "the plug-in refused to activate";
        return false;
    }

    const uint32_t block = settings.blockSize;
    ToneAndNoiseBlocks blocks (block, settings.sampleRate);
    std::mt19937 random (static_cast<uint32_t> (cycle));
    const auto totalFrames = static_cast<uint64_t> (settings.seconds * settings.sampleRate);

    for (uint64_t position = 0; position < totalFrames; position += block)
    {
        blocks.fill (position, random);

        InputEvents none;
        OutputEvents ignored;

        if (plugin->process (blocks.inputs(), blocks.outputs(), block, none, ignored) == clap::CLAP_PROCESS_ERROR)
        {
            error = "the plug-in reported an error while processing";
            return false;
        }

        plugin->pumpMainThread();
    }

    plugin->deactivate();
    plugin->pumpMainThread();

    if (lastLook)
        lastLook (*plugin, cycle);

    return true;
}
} // namespace

bool runReloadCycles (const std::string& libraryPath, const std::string& pluginId, const HostOptions& options,
                      const ReloadSettings& settings, std::string& error, const LastLook& lastLook)
{
    const auto before = residentKilobytes();

    for (int cycle = 1; cycle <= settings.cycles; ++cycle)
    {
        if (! runOneCycle (libraryPath, pluginId, options, settings, cycle, error, lastLook))
            return false;

        const auto now = residentKilobytes();
        std::cout << "cycle " << std::setw (3) << cycle << " unloaded  VmRSS " << std::fixed << std::setprecision (1) << std::setw (7)
                  << (double) now / 1024.0 << " MB  (" << std::showpos << (double) (now - before) / 1024.0 << std::noshowpos
                  << " MB since before the first load)";

        // A library that exports unique symbols, or whose threads still run, stays in the process.
        if (PluginLibrary::isMapped (libraryPath))
            std::cout << "  the library is still mapped after dlclose";

        std::cout << "\n" << std::flush;
    }

    return true;
}
} // namespace tolvane::host
