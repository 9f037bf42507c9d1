// Runs the whole plug-in through its CLAP entry, as a host does, and reports its cost:
// process CPU seconds per second of audio (every thread of the process, so the background
// convolution is included), the worst callback against the block's duration, and how long a
// "Spring Type" change takes until the new unit sounds. With "--small-blocks" it compares the
// cost at the maximum block sizes of low-latency hosts (1 to 32) with that at 256 instead.

#include "HostedPlugin.h"
#include "PluginLibrary.h"
#include "plugin/processor/SharedData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace
{
using namespace tolvane::host;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr double secondsPerRun = 10.0;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

/** The spring unit with the longest impulse response, by its length in seconds. */
int findLongestModel (juce::String& name, double& seconds)
{
    auto shared = SharedData::getInstance();
    juce::WavAudioFormat wav;
    int longest = 0;
    seconds = 0.0;

    for (int i = 0; i < shared->modelCount; ++i)
    {
        const auto& model = shared->springModels.getReference (i);
        auto* stream = new juce::MemoryInputStream (model.impulseData, (size_t) model.impulseSize, false);
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream, true));

        if (reader != nullptr && (double) reader->lengthInSamples / reader->sampleRate > seconds)
        {
            seconds = (double) reader->lengthInSamples / reader->sampleRate;
            longest = i;
            name = model.name;
        }
    }

    return longest;
}

struct Stereo
{
    explicit Stereo (uint32_t frames) : left (frames), right (frames) {}

    std::vector<float*> pointers() { return { left.data(), right.data() }; }
    void fillNoise (juce::Random& random)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = 0.2f * (random.nextFloat() - 0.5f);
            right[i] = 0.2f * (random.nextFloat() - 0.5f);
        }
    }

    double rms() const
    {
        double sum = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return std::sqrt (sum / (2.0 * (double) left.size()));
    }

    std::vector<float> left, right;
};

class Bench
{
public:
    explicit Bench (const PluginLibrary& library)
    {
        std::string error;
        plugin = HostedPlugin::create (library, "com.Marrowkind.Tolvane", {}, error);

        if (plugin == nullptr)
        {
            std::fprintf (stderr, "cannot create the plug-in: %s\n", error.c_str());
            std::exit (1);
        }
    }

    clap::clap_id idOf (const char* name) const
    {
        const auto info = plugin->findParameter (name);
        if (! info)
        {
            std::fprintf (stderr, "no parameter %s\n", name);
            std::exit (1);
        }
        return info->id;
    }

    /** Sets parameters with a flush, then lets the plug-in settle on them in real time. */
    void set (std::initializer_list<std::pair<const char*, double>> values, uint32_t blockSize)
    {
        InputEvents events;
        OutputEvents out;
        for (const auto& [name, value] : values)
            events.addParameterValue (0, idOf (name), value);

        Stereo in (blockSize), output (blockSize);
        auto inputs = in.pointers();
        auto outputs = output.pointers();
        plugin->process (inputs, outputs, blockSize, events, out);
        runRealTime (blockSize, 1.0, {});
    }

    /** Processes noise for the given audio time, paced in real time when `paced` is set. */
    void runRealTime (uint32_t blockSize, double seconds, const std::function<bool (const Stereo&)>& onBlock)
    {
        Stereo in (blockSize), output (blockSize);
        auto inputs = in.pointers();
        auto outputs = output.pointers();
        InputEvents none;
        OutputEvents out;
        const auto blockDuration = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto next = Clock::now();

        for (double done = 0.0; done < seconds; done += (double) blockSize / sampleRate)
        {
            in.fillNoise (random);
            plugin->process (inputs, outputs, blockSize, none, out);
            plugin->pumpMainThread();

            if (onBlock && onBlock (output))
                return;

            next += std::chrono::duration_cast<Clock::duration> (blockDuration);
            std::this_thread::sleep_until (next);
        }
    }

    /** CPU per audio second and the worst callback, with the blocks paced in real time as a
        host's audio thread calls them (the convolution tail runs in the gaps). */
    void measure (const char* label, uint32_t blockSize)
    {
        Stereo in (blockSize), output (blockSize);
        auto inputs = in.pointers();
        auto outputs = output.pointers();
        InputEvents none;
        OutputEvents out;
        const auto blocks = (int) (secondsPerRun * sampleRate / blockSize);
        const double blockSeconds = (double) blockSize / sampleRate;
        double worst = 0.0;

        in.fillNoise (random);
        const double cpuBefore = processCpuSeconds();
        const auto blockDuration = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSeconds));
        auto next = Clock::now();

        for (int b = 0; b < blocks; ++b)
        {
            const auto start = Clock::now();
            plugin->process (inputs, outputs, blockSize, none, out);
            worst = std::max (worst, std::chrono::duration<double> (Clock::now() - start).count());
            next += blockDuration;
            std::this_thread::sleep_until (next);
        }

        const double cpu = processCpuSeconds() - cpuBefore;
        const double audio = blocks * blockSeconds;
        std::printf ("%-34s block %4u: %6.2f %% of one core (%.4f CPU s per audio s), worst callback %.3f ms = %5.1f %% of %.3f ms\n",
                     label, blockSize, 100.0 * cpu / audio, cpu / audio, 1000.0 * worst, 100.0 * worst / blockSeconds,
                     1000.0 * blockSeconds);
    }

    /** CPU per audio second with the blocks run back to back: at blocks of a few samples the
        sleeps that pace a real-time run would cost the process more than the plug-in does. */
    double measureBackToBack (uint32_t blockSize, double seconds)
    {
        Stereo in (blockSize), output (blockSize);
        auto inputs = in.pointers();
        auto outputs = output.pointers();
        InputEvents none;
        OutputEvents out;
        const auto blocks = (int) (seconds * sampleRate / blockSize);

        in.fillNoise (random);
        const double cpuBefore = processCpuSeconds();

        for (int b = 0; b < blocks; ++b)
            plugin->process (inputs, outputs, blockSize, none, out);

        return (processCpuSeconds() - cpuBefore) / (blocks * (double) blockSize / sampleRate);
    }

    /** Real time from a "Spring Type" change until the new unit's reverb sounds again. */
    double switchTime (double fromModel, double toModel, uint32_t blockSize)
    {
        set ({ { "Spring Type", fromModel } }, blockSize);

        InputEvents change;
        OutputEvents out;
        change.addParameterValue (0, idOf ("Spring Type"), toModel);
        Stereo in (blockSize), output (blockSize);
        auto inputs = in.pointers();
        auto outputs = output.pointers();
        in.fillNoise (random);

        const auto start = Clock::now();
        plugin->process (inputs, outputs, blockSize, change, out);

        // The wet signal fades out, the new unit loads, and it fades back in.
        bool dipped = false;
        double sounding = -1.0;
        runRealTime (blockSize, 5.0, [&] (const Stereo& block)
        {
            const double level = block.rms();
            dipped = dipped || level < 1.0e-4;
            if (dipped && level > 1.0e-3)
            {
                sounding = std::chrono::duration<double> (Clock::now() - start).count();
                return true;
            }
            return false;
        });
        return sounding;
    }

    std::unique_ptr<HostedPlugin> plugin;
    juce::Random random { 1 };
};

/** The longest unit at each maximum block size of a low-latency host and at 256, each activated
    with that maximum and called with blocks of exactly that size. */
int compareSmallBlocks (const PluginLibrary& library, int longest)
{
    constexpr double seconds = 20.0;
    std::printf ("Small host blocks: longest unit, defaults, %.0f s of noise per size, blocks back to back\n", seconds);
    std::map<uint32_t, double> cpu;

    for (const uint32_t blockSize : { 256u, 1u, 2u, 4u, 8u, 16u, 32u })
    {
        Bench bench (library);

        if (! bench.plugin->activate (sampleRate, blockSize))
            return 1;

        bench.set ({ { "Spring Type", (double) longest } }, blockSize);
        bench.runRealTime (blockSize, 1.0, {});
        cpu[blockSize] = bench.measureBackToBack (blockSize, seconds);
        bench.plugin->deactivate();
    }

    for (const auto& [blockSize, value] : cpu)
        std::printf ("max block %4u: %6.2f %% of one core (%.4f CPU s per audio s), ratio to block 256 %5.2f\n",
                     blockSize, 100.0 * value, value, value / cpu[256]);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The built plug-in by default; another .clap (an installed one) by argument. "--block N"
    // (repeatable) measures only the given block sizes, for repeated runs of one case;
    // "--small-blocks" runs the small-block comparison alone.
    const char* path = TOLVANE_CLAP_PATH;
    std::vector<uint32_t> blockSizes;
    bool smallBlocks = false;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--block") == 0 && i + 1 < argc)
            blockSizes.push_back ((uint32_t) std::max (1, std::atoi (argv[++i])));
        else if (std::strcmp (argv[i], "--small-blocks") == 0)
            smallBlocks = true;
        else
            path = argv[i];
    }

    if (blockSizes.empty())
        blockSizes = { 64u, 256u };

    std::string error;
    auto library = PluginLibrary::open (path, error);
    if (! library.isOpen())
    {
        std::fprintf (stderr, "cannot open %s: %s\n", path, error.c_str());
        return 1;
    }

    juce::String longestName;
    double longestSeconds = 0.0;
    const int longest = findLongestModel (longestName, longestSeconds);
    std::printf ("Tolvane at 48 kHz stereo; longest unit: %s (%.2f s)\n", longestName.toRawUTF8(), longestSeconds);

    if (smallBlocks)
        return compareSmallBlocks (library, longest);

    for (const uint32_t blockSize : blockSizes)
    {
        Bench bench (library);
        if (! bench.plugin->activate (sampleRate, blockSize))
            return 1;

        bench.set ({ { "Spring Type", (double) longest } }, blockSize);
        bench.measure ("defaults, longest unit", blockSize);

        bench.set ({ { "HQ", 1.0 }, { "EQ Enable", 1.0 }, { "Noise", 0.5 } }, blockSize);
        bench.measure ("HQ, EQ and noise on", blockSize);

        bench.set ({ { "Dry", 0.0 }, { "Noise", 0.0 }, { "HQ", 0.0 } }, blockSize);
        // Towards the longest unit: its load is the slowest.
        const double switchSeconds = bench.switchTime (longest == 0 ? 1.0 : 0.0, (double) longest, blockSize);
        std::printf ("%-34s block %4u: %.1f ms (goal: under 100 ms)\n", "Spring Type change to sounding", blockSize,
                     1000.0 * switchSeconds);
        bench.plugin->deactivate();
    }

    return 0;
}
