// Time from a "Spring Type" change (a host's automation, taken at the start of the next block)
// until the new unit's wet signal is audible again, with the blocks paced in real time as a
// host's audio thread calls them. "Dry" is 0 and the input is noise, so the output dips to
// silence while the old unit fades out and rises once the new one fades in. Prints, per unit,
// the median and the worst of the runs, and the blocks each step of the switch took.
//
// "--help" lists the options.

#include "BenchCommandLine.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/PluginNotifications.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// Fixes the pace of every block: at the default block of 256, each call stands for 256 / 48000 ≈
// 5.33 ms of real time, and the five-second limit per switch is 5 × 48000 / 256 = 937 blocks.
constexpr double sampleRate = 48000.0;

// Takes the stream so that "--help" prints to stdout and exits 0, while a refused argument prints
// the same text to stderr and exits 2.
void printUsage (std::FILE* to)
{
    std::fprintf (to, "usage: switch_benchmark [--block N] [--runs N] [--unit NAME]... [--trace]\n"
                      "Switches \"Spring Type\" to every spring unit (or to each --unit NAME) N times (--runs, default 10),\n"
                      "paced in real time at 48 kHz in blocks of N (--block, default 256), and times each switch from the\n"
                      "change until the new unit sounds: the median, the worst and each run in order, and the blocks each\n"
                      "step of the switch took. --trace prints the switch state and output level of every block of each\n"
                      "measured switch.\n");
}

// Compares the name as getName returns it, cut to 100 characters. When nothing matches, the
// process exits with status 1, so callers dereference the result without a check.
juce::AudioProcessorParameter* parameterNamed (TolvaneAudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    std::fprintf (stderr, "no parameter %s\n", name.toRawUTF8());
    std::exit (1);
}

// Calls the processor as a host's audio thread would. next is the deadline of the block in flight:
// each block moves it on by one block's length and sleeps until then, so a late block only
// shortens the sleeps after it and the overall pace stays real time.
class PacedHost
{
public:
    PacedHost (TolvaneAudioProcessor& p, int block) : processor (p), blockSize (block), buffer (2, block) {}

    /** One block of noise, then a sleep until the block's real-time end; returns the output RMS. */
    double runBlock()
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.2f * (random.nextFloat() - 0.5f));

        // The buffer is processed in place, so the sum below reads the output that replaced the
        // noise.
        processor.processBlock (buffer, midi);

        double sum = 0.0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

        next += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        std::this_thread::sleep_until (next);
        return std::sqrt (sum / (2.0 * blockSize));
    }

    // Runs whole blocks until their summed length reaches the span: 1.0 s at block 256 runs 188
    // blocks, since 187 × 5.33 ms is still under a second.
    void runFor (double seconds)
    {
        for (double done = 0.0; done < seconds; done += blockSize / sampleRate)
            runBlock();
    }

    // Re-anchors the deadline at the present, so blocks owed from earlier late calls are not run
    // back to back at the start of a switch.
    void restartClock() { next = Clock::now(); }

    TolvaneAudioProcessor& processor;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random { 1 };
    Clock::time_point next = Clock::now();
};

struct SwitchResult
{
    double milliseconds = -1.0;
    int blocksFadingOut = 0, blocksLoading = 0, blocksFadingIn = 0;
};

// Times one switch by the wall clock from just before the change, so the result includes the paced
// sleeps and moves in steps of one block. It stops at the first idle block after the unit sounded,
// or at the block limit.
SwitchResult measureSwitch (PacedHost& host, juce::AudioProcessorParameter& springType, float value, bool trace)
{
    SwitchResult result;
    host.restartClock();
    const auto start = Clock::now();
    springType.setValueNotifyingHost (value);

    // Without this flag, the old unit's sound, still loud in the first blocks, would count as the
    // new unit sounding at once.
    bool dipped = false;
    for (int block = 0; block < (int) (5.0 * sampleRate / host.blockSize); ++block)
    {
        const double level = host.runBlock();
        const auto state = host.processor.switchState.load();

        // Loading and waiting for the impulse share one count; blocks in any other state are
        // counted nowhere.
        if (state == TolvaneAudioProcessor::SwitchState::fadingOut)
            ++result.blocksFadingOut;
        else if (state == TolvaneAudioProcessor::SwitchState::loading
                 || state == TolvaneAudioProcessor::SwitchState::waitingForImpulse)
            ++result.blocksLoading;
        else if (state == TolvaneAudioProcessor::SwitchState::fadingIn)
            ++result.blocksFadingIn;

        // A switch whose new unit fades in as soon as the old one is silent may have no silent
        // block: reaching the fade-in counts as the dip then.
        dipped = dipped || level < 1.0e-4 || state == TolvaneAudioProcessor::SwitchState::fadingIn;
        if (trace)
            std::printf ("  block %3d  switch state %d  output RMS %.6f\n", block, (int) state, level);

        // 1.0e-3 RMS is -60 dB and 1.0e-4 is -80 dB; only the first block that crosses after the
        // dip is timed.
        if (dipped && level > 1.0e-3 && result.milliseconds < 0.0)
            result.milliseconds = 1000.0 * std::chrono::duration<double> (Clock::now() - start).count();

        // Waiting for idle lets the counts cover the fade-in to its end; a switch that never
        // returns to idle runs the whole limit.
        if (result.milliseconds >= 0.0 && state == TolvaneAudioProcessor::SwitchState::idle)
            break;
    }

    host.runFor (0.4); // the new unit's reverb builds up before the next switch
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    int blockSize = 256;
    int runs = 10;
    bool trace = false;
    juce::StringArray units;

    if (tolvane::bench::asksForHelp (argc, argv))
    {
        printUsage (stdout);
        return 0;
    }

    // An option's value is the next argument, skipped with ++i only when taken. The first refused
    // argument ends the program with status 2.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option (argv[i]);
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::string refusal;

        if (option == "--block" || option == "--runs")
        {
            // Blocks go up to 8192 samples and runs up to 1000. A missing value, or one that
            // wholeNumberIn rejects, leads to the refusal that names this range.
            const int most = option == "--block" ? 8192 : 1000;

            if (const auto count = value != nullptr ? tolvane::bench::wholeNumberIn (value, 1, most) : std::nullopt)
            {
                (option == "--block" ? blockSize : runs) = *count;
                ++i;
            }
            else
                refusal = option + " needs a whole number from 1 to " + std::to_string (most)
                        + (value != nullptr ? ", not " + std::string (value) : std::string());
        }
        else if (option == "--unit" && value != nullptr)
            units.add (argv[++i]);
        else if (option == "--trace")
            trace = true;
        else
            refusal = option == "--unit" ? "--unit needs a unit's name" : "unknown argument " + option;

        if (! refusal.empty())
        {
            std::fprintf (stderr, "switch_benchmark: %s\n", refusal.c_str());
            printUsage (stderr);
            return 2;
        }
    }

    // Settings and notifications live in a scratch home, never the user's.
    const auto home = juce::File::createTempFile ("switch-bench");
    // createTempFile only picks a name; this line makes it a directory. The variables are set
    // before the JUCE initialiser and the settings object below are built, so anything they read
    // from the environment sees the scratch paths.
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    {
        // The settings object lives only in this block, so it is gone before the processor is
        // created.
        halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
        settings.setVendorInt (halvex::PluginNotifications::notificationsSwitchKey, 0, true);
    }

    TolvaneAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    parameterNamed (processor, "Dry")->setValueNotifyingHost (0.0f);
    auto& springType = *parameterNamed (processor, "Spring Type");

    // valueOf turns a model index into the parameter's normalised 0..1 value. With a linear range
    // from 0 to 7, for example, model 3 gives 3 / 7 ≈ 0.43.
    const int modelCount = processor.sharedData->modelCount;
    const auto valueOf = [&] (int model) { return processor.springType->getNormalisableRange().convertTo0to1 ((float) model); };

    if (units.isEmpty())
        for (int i = 0; i < modelCount; ++i)
            units.add (processor.sharedData->springModels[i].name);

    PacedHost host (processor, blockSize);
    host.runFor (1.0);

    std::printf ("Spring Type change until the new unit sounds: 48 kHz, block %d, %d runs per unit\n", blockSize, runs);
    std::vector<double> worstOfAll;

    for (const auto& unit : units)
    {
        int model = -1;
        for (int i = 0; i < modelCount; ++i)
            if (processor.sharedData->springModels[i].name == unit)
                model = i;

        // An unknown name ends the program with status 1, after the lines for the units before it
        // were printed.
        if (model < 0)
        {
            std::fprintf (stderr, "no unit %s\n", unit.toRawUTF8());
            return 1;
        }

        std::vector<double> times;
        SwitchResult last;

        for (int run = 0; run < runs; ++run)
        {
            // From a neighbour, so every run loads the unit anew.
            measureSwitch (host, springType, valueOf (model == 0 ? 1 : model - 1), false);
            // Only this second switch is timed and traced; last keeps the final run's block counts
            // for the summary line.
            last = measureSwitch (host, springType, valueOf (model), trace);
            times.push_back (last.milliseconds);
        }

        // Built before the sort below, so the runs print in the order they ran.
        juce::String inOrder;
        for (const double t : times)
            inOrder << juce::String (t, 1) << " ";

        std::sort (times.begin(), times.end());
        // With 10 runs, the median is the mean of the 5th and 6th sorted times; with 7 it is the
        // 4th. A run that never sounded sorts first, at -1.
        const double median = runs % 2 != 0 ? times[(size_t) runs / 2] : 0.5 * (times[(size_t) runs / 2 - 1] + times[(size_t) runs / 2]);
        std::printf ("%-22s median %6.1f ms  worst %6.1f ms  (last run: %d blocks fading out, %d loading, %d fading in)\n",
                     unit.toRawUTF8(), median, times.back(), last.blocksFadingOut, last.blocksLoading, last.blocksFadingIn);
        std::printf ("%-22s runs in order (ms): %s\n", "", inOrder.toRawUTF8());
        std::fflush (stdout);
        worstOfAll.push_back (times.back());
    }

    std::printf ("worst over all units: %.1f ms\n", *std::max_element (worstOfAll.begin(), worstOfAll.end()));
    home.deleteRecursively();
    return 0;
}
