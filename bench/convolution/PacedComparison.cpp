/*
 * Runs the paced mode of the convolution benchmark. It reads the paced options and builds the
 * first unit's response as the plug-in convolves it at 48 kHz. Then, for each block size, it loads
 * a fresh engine and sets the harness, our engine and, when built in, zita-convolver against one
 * shared stereo noise source. runAndPrintComparison paces the contenders and returns net figures,
 * and a ratio is printed only when two of them come back. The usage text for both modes lives here
 * too.
 */
#include "PacedComparison.h"

#include "PacedOptions.h"
#include "ProcessMeasures.h"
#include "SpringUnits.h"
#include "StereoNoise.h"
#include "framework/convolution/ConvolverEngine.h"

#if TOLVANE_BENCH_WITH_ZITA
 #include "ZitaPeer.h"
#endif

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
using namespace tolvane::bench;

constexpr double sampleRate = 48000.0;

/** Our engine, loaded as the plug-in loads the unit, with the noise in place. */
Contender makeOurEngine (std::shared_ptr<halvex::ConvolverEngine> engine, int blockSize, StereoNoise& noise)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, blockSize);

    // The lambda holds noise by reference, so the StereoNoise must outlive the Contender; in
    // runPacedComparison it lives across every block size.
    return { "our engine",
             [engine, buffer, blockSize, &noise] (int)
             {
                 // The buffer is allocated once, outside the call, so each block only overwrites
                 // it with the next noise and processes it in place.
                 noise.next (buffer->getArrayOfWritePointers(), blockSize);
                 engine->process (*buffer, blockSize);
                 return true;
             },
             {},
             [engine]
             {
                 // For example, 3 skipped blocks give "(3 tail blocks left out)"; none gives an
                 // empty string.
                 const int skipped = engine->getSkippedTailBlocks();
                 return skipped > 0 ? "(" + std::to_string (skipped) + " tail blocks left out)" : std::string();
             },
             {} };
}
} // namespace

void printConvolutionBenchUsage (std::FILE* to)
{
    // The %s takes PacedOptions::help(), so the option list sits between the paced description and
    // the back-to-back usage.
    std::fprintf (to, "usage: convolution_bench --paced [options]\n"
                  "Our convolution engine alone (left and right, as the plug-in runs a spring unit) against a bare\n"
                  "zita-convolver on the same response: the longest spring unit as the plug-in convolves it (prepared\n"
                  "at 48 kHz and trimmed). Each is called at the real-time rate of the block on an audio-like thread\n"
                  "with stereo noise; the same loop with a copying process is measured too and taken out. CPU is\n"
                  "the whole process's CPU time (background threads included) over wall time; work is the same\n"
                  "without the loop's own threads outside the calls they make (no waking and sleeping: steadier on\n"
                  "a busy machine); p50 to worst are callback times; late counts callbacks that ended after the\n"
                  "next block was due.\n"
                  "Blocks 64, 128, 256, 512 and 1024 by default.\n\n%s"
                  "\nWithout --paced it runs the back-to-back comparison:\n"
                  "convolution_bench [seconds of noise] [response seconds] [ours | small]\n"
                  "(noise 0.1 to 600 s, default 60; response 0.01 to 60 s, default 10)\n",
                  tolvane::bench::PacedOptions::help());
}

int runPacedComparison (int argc, char** argv)
{
    PacedOptions options;

    for (int i = 1; i < argc; ++i)
    {
        // main chose this mode on --paced, so it is passed over here. Every other argument must be
        // taken by the options, or the run stops with usage on stderr and exit code 1.
        if (std::strcmp (argv[i], "--paced") == 0)
            continue;

        std::string refusal;
        const auto reading = options.read (argc, argv, i, refusal);

        if (reading == PacedOptions::Reading::taken)
            continue;

        // Any other refused reading keeps the refusal that read filled in.
        if (reading == PacedOptions::Reading::notPaced)
            refusal = "an unknown argument: " + std::string (argv[i]);

        std::fprintf (stderr, "convolution_bench: %s\n", refusal.c_str());
        printConvolutionBenchUsage (stderr);
        return 1;
    }

    // The first unit in length order; the header describes it as the longest.
    const auto unit = unitsByLength().front();
    const auto response = convolvedResponse (unit, sampleRate);
    StereoNoise noise (sampleRate);

    std::printf ("Paced convolution at 48 kHz stereo: unit \"%s\" (file %.2f s, %zu channel(s), convolved %.3f s)\n",
                 unit.name.c_str(), unit.fileSeconds, response.size(), static_cast<double> (response.front().size()) / sampleRate);
    // SCHED_FIFO is reported only when it is both asked for and allowed, the same condition handed
    // to the zita peer.
    std::printf ("machine: %s; audio thread %s; %.1f s counted per row in %d round(s)\n", machineLoad().c_str(),
                 options.realTimePriority && realTimePriorityAllowed() ? "at SCHED_FIFO" : "at ordinary priority",
                 options.seconds, options.rounds);
    std::printf ("Rows after the harness's own are net of it.\n");
    printFiguresHeader();

    for (const int blockSize : options.blocksOr ({ 64, 128, 256, 512, 1024 }))
    {
        // A new engine for each block size, because it is loaded for that block size.
        auto engine = std::make_shared<halvex::ConvolverEngine>();
        loadAsThePlugInDoes (*engine, unit, sampleRate, blockSize);

        if (! engine->isActive.load())
        {
            std::fprintf (stderr, "our engine did not load %s\n", unit.name.c_str());
            return 1;
        }

        // The harness comes first and our engine second, with zita-convolver appended when added.
        // When net holds two entries, the first is our engine's and the second zita-convolver's;
        // with one, no ratio is printed.
        std::vector<Contender> contenders { makeHarness (blockSize, noise), makeOurEngine (engine, blockSize, noise) };
#if TOLVANE_BENCH_WITH_ZITA
        addZitaContender (contenders, response, blockSize, options.realTimePriority && realTimePriorityAllowed(), noise);
#endif
        const auto net = runAndPrintComparison (options.settingsFor (blockSize), options.rounds, contenders);

        if (net.size() == 2)
            printRatios ("our engine / zita-convolver", net[0], net[1]);
    }

    // Printing the load again shows whether the machine's load changed while the rows ran.
    std::printf ("machine at the end: %s\n", machineLoad().c_str());
    return 0;
}
