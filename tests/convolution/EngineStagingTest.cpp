// A model switch prepares the next response beside the engine while the engine still plays the
// old one, then installs it. A response loaded at the host rate is held once: the prepared
// response is a view of the raw one, so every path that replaces or rewrites the raw response
// must leave the prepared one readable (run this under AddressSanitizer too).

#include "ConvolutionTestSupport.h"
#include "EngineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{
using namespace tolvane::test;
using halvex::ConvolverEngine;

class EngineStaging : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::AudioBuffer<float> first = toBuffer ({ decayingResponse (3000, 1) });
    const juce::AudioBuffer<float> second = toBuffer ({ decayingResponse (5000, 2) });
};

TEST_F (EngineStaging, StagingLeavesTheEngineAsItWasUntilTheInstall)
{
    ConvolverEngine engine, reference;
    load (engine, first, { 48000.0, 48000.0, 512.0, -1.0f });
    load (reference, second, { 48000.0, 48000.0, 512.0, -1.0f });
    const auto before = copyOfPrepared (engine);

    auto staged = engine.stageImpulseResponse (second, 0, 48000.0, 48000.0, 512.0, -1.0f);
    ASSERT_TRUE (staged.isValid());
    EXPECT_TRUE (engine.isActive.load());
    EXPECT_EQ (copyOfPrepared (engine).getNumSamples(), before.getNumSamples());
    EXPECT_EQ (engine.getRawImpulseResponse().getNumSamples(), 3000);

    ASSERT_TRUE (engine.installImpulseResponse (staged));
    EXPECT_TRUE (engine.isActive.load());
    EXPECT_FALSE (engine.isBusy.load());
    EXPECT_EQ (engine.progress.load(), 10.0);
    EXPECT_EQ (engine.preparedLength.load(), 5000);
    EXPECT_EQ (staged.prepared.getNumSamples(), before.getNumSamples()) << "the replaced response goes to the caller";

    // Installed, it plays exactly what a load of the same response plays.
    EXPECT_TRUE (sameSamples (impulseResponseOf (engine, 512), impulseResponseOf (reference, 512)));

    // A staging that failed installs nothing.
    ConvolverEngine::StagedResponse failed;
    EXPECT_FALSE (engine.installImpulseResponse (failed));
    EXPECT_TRUE (engine.isActive.load());
    EXPECT_FALSE (engine.isBusy.load());
}

TEST_F (EngineStaging, AnImageNoFormatAcceptsStagesNothing)
{
    ConvolverEngine engine;
    const char notAudio[] = "certainly not a sound file";
    EXPECT_FALSE (engine.stageImpulseResponse (notAudio, sizeof (notAudio), 0, 48000.0, 512.0, -1.0f).isValid());

    const auto image = wavImage (decayingResponse (2000, 3), 44100.0);
    const auto staged = engine.stageImpulseResponse (image.getData(), image.getSize(), 0, 48000.0, 512.0, -1.0f);
    ASSERT_TRUE (staged.isValid());
    EXPECT_EQ (staged.raw->getNumSamples(), 2000);
    EXPECT_EQ (staged.prepared.getNumSamples(), (int) std::ceil (2000 / (44100.0 / 48000.0)));
    EXPECT_FALSE (staged.preparedSharesRaw) << "resampled, the prepared response has samples of its own";
}

TEST_F (EngineStaging, AResponseAtTheHostRateIsHeldOnce)
{
    ConvolverEngine engine;
    load (engine, first, { 48000.0, 48000.0, 512.0, -1.0f });

    const auto& raw = engine.getRawImpulseResponse();
    EXPECT_EQ (engine.preparedImpulseResponse.getReadPointer (0), raw.getReadPointer (0));
    const auto prepared = copyOfPrepared (engine);

    // An edit prepares a response of its own and leaves the raw one as it was.
    Edit { 1.0f, 0.5f, 0.0f, 0.5f }.applyTo (engine);
    engine.applyParameters();
    ASSERT_TRUE (engine.isActive.load());
    EXPECT_EQ (engine.preparedImpulseResponse.getNumSamples(), 1500);
    EXPECT_NE (engine.preparedImpulseResponse.getReadPointer (0), raw.getReadPointer (0));
    for (int i = 0; i < 3000; i += 97)
        EXPECT_EQ (raw.getSample (0, i), prepared.getSample (0, i)) << i;
}

TEST_F (EngineStaging, EveryWayOfReplacingASharedRawResponseKeepsThePreparedOneReadable)
{
    ConvolverEngine engine;
    load (engine, first, { 48000.0, 48000.0, 512.0, -1.0f });
    const auto prepared = copyOfPrepared (engine);

    // The full path writes the raw response in place: here even from the engine's own raw one.
    engine.setImpulseResponse (engine.getRawImpulseResponse(), 0, true, false, false, 48000.0, 48000.0, 512.0, 1.0f, 1.0f,
                               0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
    ASSERT_TRUE (engine.isActive.load());
    const auto afterFullPath = copyOfPrepared (engine);
    ASSERT_EQ (afterFullPath.getNumSamples(), prepared.getNumSamples());
    for (int i = 0; i < prepared.getNumSamples(); i += 53)
        EXPECT_FLOAT_EQ (afterFullPath.getSample (0, i), prepared.getSample (0, i)) << i;

    // A load replaces both, and a clear leaves a silent response of its own.
    load (engine, second, { 48000.0, 48000.0, 512.0, -1.0f });
    EXPECT_EQ (copyOfPrepared (engine).getNumSamples(), 5000);
    engine.clearImpulseResponse();
    const auto cleared = copyOfPrepared (engine);
    EXPECT_EQ (cleared.getNumSamples(), 1);
    EXPECT_EQ (engine.getRawImpulseResponse().getNumSamples(), 0);

    // A load after the clear plays again.
    load (engine, second, { 48000.0, 48000.0, 512.0, -1.0f });
    EXPECT_TRUE (engine.isActive.load());
    EXPECT_EQ (copyOfPrepared (engine).getNumSamples(), 5000);
}

TEST_F (EngineStaging, ATailBlockSizeBeyondAnyPartitionIsLimited)
{
    // A hostile settings file: a power of two above it does not fit in an int.
    for (const int requested : { INT_MAX, (1 << 30) + 1, 1 << 20 })
    {
        ConvolverEngine engine;
        engine.tailBlockSize = requested;
        load (engine, second, { 48000.0, 48000.0, 256.0, -1.0f });

        ASSERT_TRUE (engine.isActive.load()) << requested;
        EXPECT_EQ (engine.getTailSize(), 8192) << requested;
        const auto output = impulseResponseOf (engine, 256);
        EXPECT_NE (output.getSample (0, 10), 0.0f) << requested;
    }
}
} // namespace

namespace
{
/** Runs `signal` (both channels) through the engine in blocks of `blockSize`; returns channel 0
    and channel 1 of the output one after the other. */
std::vector<float> playThrough (ConvolverEngine& engine, const juce::AudioBuffer<float>& signal, int blockSize)
{
    std::vector<float> played;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int count = std::min (blockSize, signal.getNumSamples() - start);
        block.copyFrom (0, 0, signal, 0, start, count);
        block.copyFrom (1, 0, signal, 1, start, count);
        engine.process (block, count);
        played.insert (played.end(), block.getReadPointer (0), block.getReadPointer (0) + count);
        played.insert (played.end(), block.getReadPointer (1), block.getReadPointer (1) + count);
    }

    return played;
}

juce::AudioBuffer<float> section (const juce::AudioBuffer<float>& signal, int start, int count)
{
    juce::AudioBuffer<float> part (2, count);
    part.copyFrom (0, 0, signal, 0, start, count);
    part.copyFrom (1, 0, signal, 1, start, count);
    return part;
}
} // namespace

TEST_F (EngineStaging, PrimedConvolversPlayOnAsIfTheyHadHeardTheSignal)
{
    // What a switch does: the loader primes the staged pair with most of the recent input, the
    // audio thread feeds the installed pair the rest; from then on it plays what an engine that
    // had heard all of it plays. A response long enough for every stage, at a split-head block.
    constexpr int blockSize = 64;
    const auto response = toBuffer ({ decayingResponse (40000, 3) });
    const auto heard = toBuffer ({ noise (2160, 4), noise (2160, 5) });
    const auto next = toBuffer ({ noise (8192, 6), noise (8192, 7) });

    ConvolverEngine listening, primed;
    for (auto* engine : { &listening, &primed })
        engine->setNonRealtime (true); // every rest-tail job is waited for: the comparison is exact

    load (listening, response, { 48000.0, 48000.0, blockSize, 1.0f });
    playThrough (listening, heard, blockSize);
    const auto expected = playThrough (listening, next, blockSize);

    auto staged = primed.stageImpulseResponse (response, 0, 48000.0, 48000.0, blockSize, 1.0f);
    ASSERT_TRUE (staged.isValid());
    staged.prime (section (heard, 0, 1500), 1500);
    ASSERT_TRUE (primed.installImpulseResponse (staged));
    primed.primeConvolvers (section (heard, 1500, 660), 660);
    const auto played = playThrough (primed, next, blockSize);

    ASSERT_EQ (played.size(), expected.size());
    double level = 0.0;
    for (const float sample : expected)
        level = std::max (level, (double) std::abs (sample));
    ASSERT_GT (level, 0.01);

    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_NEAR (played[i], expected[i], 1.0e-5 * level) << "at " << i;
}

// A staging of a mono response clears the second channel's history on another thread while the
// first channel builds the spectra. The pair must play exactly what a pair built on one thread
// plays, with a rest tail long enough that each stage's large ring is cleared aside too.
TEST_F (EngineStaging, APairBuiltOnTwoThreadsPlaysAsOneBuiltOnOne)
{
    constexpr int blockSize = 512;
    const auto response = toBuffer ({ decayingResponse (70000, 8) });
    const auto input = toBuffer ({ noise (176 * blockSize, 11), noise (176 * blockSize, 12) });

    ConvolverEngine engine;
    auto staged = engine.stageImpulseResponse (response, 0, 48000.0, 48000.0, blockSize, 1.0f);
    ASSERT_TRUE (staged.isValid());
    ASSERT_TRUE (staged.left->hasRestTail());

    halvex::Convolver left, right;
    left.init (staged.headSize, staged.tailSize, response.getReadPointer (0), response.getNumSamples());
    right.initSharingResponse (left);

    halvex::Convolver* const convolvers[][2] = { { staged.left.get(), &left }, { staged.right.get(), &right } };
    std::vector<float> built (blockSize), serial (blockSize);

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            convolvers[channel][0]->process (input.getReadPointer (channel, start), built.data(), blockSize);
            convolvers[channel][1]->process (input.getReadPointer (channel, start), serial.data(), blockSize);
            ASSERT_EQ (built, serial) << "channel " << channel << " at " << start;
        }
    }
}
