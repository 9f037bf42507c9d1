// Convolves a long synthetic stereo spring-like response with noise through three engines and
// reports, per engine and block size: process CPU seconds per second of audio (all threads),
// the worst callback time against the block's duration, and the largest error against direct
// convolution (computed in double precision at sampled output positions). A second table runs
// our engine alone at the small maximum block sizes of low-latency hosts, side by side with
// block 256, and prints each cost as a ratio to that at 256. These run the blocks back to back;
// "--paced" instead compares our engine with zita-convolver paced like a host (PacedComparison).
//
// Usage: convolution_bench [seconds of noise, 0.1 to 600, default 60] [response seconds, 0.01 to 60,
// default 10] [ours | small]
// ("ours" runs our engine alone, for profiling; "small" runs the small-block table alone),
// or convolution_bench --paced [options]; --help lists them.

#include "BenchCommandLine.h"
#include "PacedComparison.h"
#include "ProcessMeasures.h"
#include "framework/convolution/Convolver.h"

#include <juce_dsp/juce_dsp.h>

#if TOLVANE_BENCH_WITH_ZITA
 #include "ZitaPeer.h"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int tailBlockSize = 8192;
constexpr int checkedPositionsPerChannel = 3000;
constexpr double smallBlockSeconds = 20.0;

// The noise and the response are held whole in memory, and the error check convolves directly.
constexpr double leastNoiseSeconds = 0.1;
constexpr double mostNoiseSeconds = 600.0;
constexpr double leastResponseSeconds = 0.01;
constexpr double mostResponseSeconds = 60.0;

using Channels = std::vector<std::vector<float>>;
using tolvane::bench::numberIn;
using tolvane::bench::processCpuSeconds;

/** A spring-like response: dense noise under a 10 s exponential decay, with a train of
    dispersive echoes (a chirp repeating every 35 ms), different per channel. */
Channels makeResponse (int length)
{
    Channels h (numChannels, std::vector<float> (static_cast<size_t> (length)));

    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::mt19937 rng (static_cast<unsigned> (100 + ch));
        std::normal_distribution<float> gauss (0.0f, 1.0f);
        double energy = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            const double decay = std::pow (10.0, -3.0 * t / 10.0); // -60 dB after 10 s
            const double phaseInEcho = std::fmod (t + 0.004 * ch, 0.035);
            const double chirp = std::sin (2.0 * M_PI * (200.0 + 40000.0 * phaseInEcho) * phaseInEcho) * std::exp (-phaseInEcho * 60.0);
            const double v = decay * (0.3 * gauss (rng) + chirp);
            h[(size_t) ch][(size_t) i] = static_cast<float> (v);
            energy += v * v;
        }

        const auto norm = static_cast<float> (1.0 / std::sqrt (energy));

        for (auto& v : h[(size_t) ch])
            v *= norm;
    }

    return h;
}

Channels makeNoise (size_t length)
{
    Channels x (numChannels, std::vector<float> (length));
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

    for (auto& channel : x)
        for (auto& v : channel)
            v = dist (rng);

    return x;
}

struct Reference
{
    std::vector<size_t> positions;
    std::vector<std::vector<double>> exact;
};

Reference makeReference (const Channels& x, const Channels& h)
{
    Reference ref;
    const size_t length = x[0].size();
    std::mt19937 rng (3);
    std::uniform_int_distribution<size_t> pick (0, length - 1);

    for (size_t i = 0; i < 256 && i < length; ++i)
        ref.positions.push_back (i); // the very start: head, zero latency

    while (ref.positions.size() < static_cast<size_t> (checkedPositionsPerChannel))
        ref.positions.push_back (pick (rng));

    std::sort (ref.positions.begin(), ref.positions.end());
    ref.exact.assign (numChannels, std::vector<double> (ref.positions.size()));

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& xc = x[(size_t) ch];
        const auto& hc = h[(size_t) ch];

        for (size_t p = 0; p < ref.positions.size(); ++p)
        {
            const size_t n = ref.positions[p];
            const size_t taps = std::min (hc.size(), n + 1);
            double sum = 0.0;

            for (size_t k = 0; k < taps; ++k)
                sum += static_cast<double> (hc[k]) * static_cast<double> (xc[n - k]);

            ref.exact[(size_t) ch][p] = sum;
        }
    }

    return ref;
}

struct Result
{
    double cpuPerAudioSecond = 0.0;
    double worstCallbackRatio = 0.0;
    double callbackRatio999 = 0.0; // 99.9 % of the callbacks took at most this
    double maxError = 0.0;
};

/** One engine under test: process one stereo block from in to out. */
using BlockProcessor = std::function<void (const float* const* in, float* const* out, int numSamples)>;

/** Runs x through the engine in blocks. With timeCallbacks, each call is timed for the worst
    callback; leave it off where two clock reads per call would weigh in the CPU figure (blocks
    of a few samples). */
Result runEngine (const BlockProcessor& processBlock, const Channels& x, const Reference& ref, int blockSize,
                  bool timeCallbacks = true)
{
    const size_t length = x[0].size();
    Channels y (numChannels, std::vector<float> (length, 0.0f));
    std::vector<double> callbackSeconds;

    if (timeCallbacks)
        callbackSeconds.reserve (length / (size_t) blockSize + 1);

    const double cpuStart = processCpuSeconds();

    for (size_t start = 0; start < length; start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, length - start);
        const float* in[] = { x[0].data() + start, x[1].data() + start };
        float* out[] = { y[0].data() + start, y[1].data() + start };

        if (! timeCallbacks)
        {
            processBlock (in, out, n);
            continue;
        }

        const auto t0 = std::chrono::steady_clock::now();
        processBlock (in, out, n);
        const auto t1 = std::chrono::steady_clock::now();
        callbackSeconds.push_back (std::chrono::duration<double> (t1 - t0).count());
    }

    const double cpu = processCpuSeconds() - cpuStart;

    Result r;
    r.cpuPerAudioSecond = cpu / (static_cast<double> (length) / sampleRate);

    if (! callbackSeconds.empty())
    {
        std::sort (callbackSeconds.begin(), callbackSeconds.end());
        const double blockSeconds = blockSize / sampleRate;
        r.worstCallbackRatio = callbackSeconds.back() / blockSeconds;
        r.callbackRatio999 = callbackSeconds[(callbackSeconds.size() - 1) * 999 / 1000] / blockSeconds;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        for (size_t p = 0; p < ref.positions.size(); ++p)
            r.maxError = std::max (r.maxError, std::abs ((double) y[(size_t) ch][ref.positions[p]] - ref.exact[(size_t) ch][p]));

    return r;
}

void printResult (const char* engine, int blockSize, const Result& r)
{
    std::printf ("%-34s block %5d  cpu %.5f s/s  worst callback %6.3f x block  max error %.3g\n",
                 engine, blockSize, r.cpuPerAudioSecond, r.worstCallbackRatio, r.maxError);
    std::fflush (stdout);
}

//==============================================================================
/** Our pair as the engine builds it for a host's maximum block size: the head block is that
    size, the tail block at least twice it. */
Result benchOurs (const Channels& h, const Channels& x, const Reference& ref, int blockSize, bool timeCallbacks = true)
{
    std::vector<std::unique_ptr<halvex::Convolver>> convolvers;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        convolvers.push_back (std::make_unique<halvex::Convolver>());
        convolvers.back()->init (blockSize, std::max (tailBlockSize, 2 * blockSize), h[(size_t) ch].data(), (int) h[(size_t) ch].size());
    }

    const auto result = runEngine ([&] (const float* const* in, float* const* out, int n)
                                   {
                                       for (int ch = 0; ch < numChannels; ++ch)
                                           convolvers[(size_t) ch]->process (in[ch], out[ch], n);
                                   },
                                   x, ref, blockSize, timeCallbacks);

    for (auto& c : convolvers)
        if (c->getSkippedTailBlocks() > 0)
            std::printf ("  (our convolver left out %d late tail blocks)\n", c->getSkippedTailBlocks());

    return result;
}

Result benchJuce (const Channels& h, const Channels& x, const Reference& ref, int blockSize, bool nonUniform)
{
    auto convolution = nonUniform ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { blockSize })
                                  : std::make_unique<juce::dsp::Convolution>();
    convolution->prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });

    juce::AudioBuffer<float> response (numChannels, (int) h[0].size());

    for (int ch = 0; ch < numChannels; ++ch)
        response.copyFrom (ch, 0, h[(size_t) ch].data(), (int) h[(size_t) ch].size());

    convolution->loadImpulseResponse (std::move (response), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                      juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    // The response is installed by the audio thread once the loader has built it; then the
    // crossfade from the empty response has to run out. Only silence has gone in, so the
    // stream then starts from a clean history (JUCE's reset would begin another crossfade).
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    auto runSilentBlock = [&]
    {
        silence.clear();
        juce::dsp::AudioBlock<float> block (silence);
        convolution->process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    while (convolution->getCurrentIRSize() != (int) h[0].size())
    {
        runSilentBlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        runSilentBlock();

    return runEngine ([&] (const float* const* in, float* const* out, int n)
                      {
                          const juce::dsp::AudioBlock<const float> input (in, (size_t) numChannels, (size_t) n);
                          juce::dsp::AudioBlock<float> output (out, (size_t) numChannels, (size_t) n);
                          convolution->process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
                      },
                      x, ref, blockSize);
}

#if TOLVANE_BENCH_WITH_ZITA
Result benchZita (const Channels& h, const Channels& x, const Reference& ref, int blockSize)
{
    tolvane::bench::ZitaPeer peer (h, blockSize, false);

    if (! peer.isRunning())
        return {};

    // Synchronous: the stream runs faster than real time, so the slower partition levels are
    // awaited, as ours are.
    return runEngine ([&] (const float* const* in, float* const* out, int n) { peer.process (in, out, n, true); },
                      x, ref, blockSize);
}
#endif

/** Our pair at every maximum block size of a low-latency host, each called with blocks of
    exactly that size, against block 256 in the same run. */
void benchSmallBlocks (const Channels& h, const Channels& x)
{
    std::printf ("\nSmall host blocks: our convolver pair alone, %.1f s of noise, blocks of the maximum size\n",
                 static_cast<double> (x[0].size()) / sampleRate);
    const auto ref = makeReference (x, h);
    std::map<int, Result> results;

    // Each size runs twice: untimed for the CPU figure, then with every callback timed.
    for (int blockSize : { 256, 1, 2, 4, 8, 16, 32, 64, 128 })
    {
        results[blockSize] = benchOurs (h, x, ref, blockSize, false);
        const auto timed = benchOurs (h, x, ref, blockSize, true);
        results[blockSize].worstCallbackRatio = timed.worstCallbackRatio;
        results[blockSize].callbackRatio999 = timed.callbackRatio999;
    }

    const double atReference = results[256].cpuPerAudioSecond;

    for (const auto& [blockSize, r] : results)
        std::printf ("max block %4d  cpu %.5f s/s  ratio to block 256 %5.2f  callback 99.9 %% %6.3f, worst %6.3f x block  max error %.3g\n",
                     blockSize, r.cpuPerAudioSecond, r.cpuPerAudioSecond / atReference, r.callbackRatio999,
                     r.worstCallbackRatio, r.maxError);

    std::fflush (stdout);
}

} // namespace

int main (int argc, char** argv)
{
    if (tolvane::bench::asksForHelp (argc, argv))
    {
        printConvolutionBenchUsage (stdout);
        return 0;
    }

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--paced") == 0)
            return runPacedComparison (argc, argv);

    // The paced options mean nothing here, and a word read as a number would run with nonsense.
    const auto noise = argc > 1 ? numberIn (argv[1], leastNoiseSeconds, mostNoiseSeconds) : 60.0;
    const auto response = argc > 2 ? numberIn (argv[2], leastResponseSeconds, mostResponseSeconds) : 10.0;
    const std::string mode = argc > 3 ? argv[3] : "";
    const int refused = ! noise ? 1 : ! response ? 2 : ! mode.empty() && mode != "ours" && mode != "small" ? 3 : argc > 4 ? 4 : 0;

    if (refused != 0)
    {
        std::fprintf (stderr, "convolution_bench: cannot use %s\n", argv[refused]);
        printConvolutionBenchUsage (stderr);
        return 1;
    }

    const double seconds = *noise;
    const double responseSeconds = *response;
    const bool oursOnly = mode == "ours";

    const auto h = makeResponse ((int) (responseSeconds * sampleRate));

    if (mode == "small")
    {
        benchSmallBlocks (h, makeNoise ((size_t) (std::min (seconds, smallBlockSeconds) * sampleRate)));
        return 0;
    }

    const auto x = makeNoise ((size_t) (seconds * sampleRate));

    std::printf ("Stereo response %.1f s, noise %.1f s at %.0f Hz; direct-convolution check at %d positions per channel\n",
                 responseSeconds, seconds, sampleRate, checkedPositionsPerChannel);
    const auto ref = makeReference (x, h);

    std::map<int, double> ours, zita;

    for (int blockSize : { 64, 256, 1024 })
    {
        const auto o = benchOurs (h, x, ref, blockSize);
        printResult ("halvex Convolver pair", blockSize, o);
        ours[blockSize] = o.cpuPerAudioSecond;

        if (oursOnly)
            continue;

#if TOLVANE_BENCH_WITH_ZITA
        const auto z = benchZita (h, x, ref, blockSize);
        printResult ("zita-convolver (quantum=minpart)", blockSize, z);
        zita[blockSize] = z.cpuPerAudioSecond;
#endif

        printResult ("juce Convolution NonUniform{block}", blockSize, benchJuce (h, x, ref, blockSize, true));
        printResult ("juce Convolution (zero latency)", blockSize, benchJuce (h, x, ref, blockSize, false));
    }

    if (zita.count (256) > 0 && zita[256] > 0.0)
        std::printf ("ours / zita-convolver CPU at block 256: %.3f\n", ours[256] / zita[256]);
    else
        std::printf ("ours / zita-convolver CPU at block 256: n/a (zita-convolver not built in)\n");

    benchSmallBlocks (h, makeNoise ((size_t) (std::min (seconds, smallBlockSeconds) * sampleRate)));
    return 0;
}
