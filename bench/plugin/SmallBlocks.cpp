/*
 * Compares the plug-in's CPU cost per second of audio at maximum block sizes 1 to 32 against 256.
 * Each size gets a fresh instance set to the given unit. That instance is first paced for a second
 * so the unit can load and settle, then fed 20 s of noise back to back while process CPU time is
 * measured.
 */
#include "SmallBlocks.h"

#include "HostedInstance.h"
#include "PacedRun.h"
#include "ProcessMeasures.h"

#include <cstdio>
#include <map>

namespace tolvane::bench
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 20.0;
} // namespace

int compareSmallBlocks (const host::PluginLibrary& library, const SpringUnit& longest)
{
    std::printf ("Small host blocks: %s, defaults, %.0f s of noise per size, blocks back to back\n", longest.name.c_str(),
                 seconds);
    std::map<int, double> cpu;
    StereoNoise noise (sampleRate);

    for (const int blockSize : { 256, 1, 2, 4, 8, 16, 32 })
    {
        // Activated at this block size, so the maximum block the plug-in is told matches the
        // blocks it then receives.
        HostedInstance instance (library, sampleRate, blockSize);
        instance.set ({ { "Spring Type", static_cast<double> (longest.index) } }, blockSize);

        // The unit loads and settles in real time first.
        PacingSettings settle;
        settle.blockSize = blockSize;
        settle.warmUpSeconds = 0.0;
        settle.measuredSeconds = 1.0;
        runPaced (settle, [&] (int) { instance.process (noise, blockSize); return true; }, [&] { instance.pump(); });

        // Example: block 8 gives 20 × 48000 / 8 = 120000 blocks; every size covers the same 20 s
        // of audio, rounded down.
        const auto blocks = static_cast<int> (seconds * sampleRate / blockSize);
        const double cpuBefore = processCpuSeconds();

        for (int b = 0; b < blocks; ++b)
            instance.process (noise, blockSize);

        // CPU seconds over audio seconds: 0.05 means 5 % of one core. Background threads count
        // too, because the figure is the whole process's time.
        cpu[blockSize] = (processCpuSeconds() - cpuBefore) / (blocks * static_cast<double> (blockSize) / sampleRate);
    }

    // The map prints in ascending block size, so 256 comes last; cpu[256] always exists because
    // 256 is in the list.
    for (const auto& [blockSize, value] : cpu)
        std::printf ("max block %4d: %6.2f %% of one core (%.4f CPU s per audio s), ratio to block 256 %5.2f\n", blockSize,
                     100.0 * value, value, value / cpu[256]);

    return 0;
}
} // namespace tolvane::bench
