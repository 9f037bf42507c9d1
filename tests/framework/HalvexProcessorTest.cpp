/*
 * Tests the shared processor base through a minimal subclass whose effect halves the signal, so
 * each crossfade gain between the effect and the captured dry input can be read straight off the
 * output. A fixture prepares it at 1 kHz with 64-sample blocks, so a whole 20-sample ramp fits
 * inside one block. Each run feeds fresh seeded noise through processBlock and keeps that input
 * beside the output for comparison. Further tests check how prepareBase sizes buffers and ramps,
 * which bus layouts pass, the fixed answers given to the host, and how the parameter-changed flag
 * carries new values into the smoothers.
 */
#include "framework/parameters/HalvexParameterBool.h"
#include "framework/parameters/HalvexParameterFloat.h"
#include "framework/processor/HalvexProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** The smallest processor on the base: its "effect" halves the signal, so every crossfade gain
    shows in the output. */
class ProbeProcessor : public halvex::HalvexProcessor
{
public:
    // Declares one stereo input and one stereo output bus, both enabled by default, which is the
    // layout the crossfade tests process.
    ProbeProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    using AudioProcessor::processBlock;
    using HalvexProcessor::dryFadeIn;
    using HalvexProcessor::dryFadeOut;
    using HalvexProcessor::dryBuffer;
    using HalvexProcessor::stereoWorkBuffer;
    using HalvexProcessor::wetFadeIn;
    using HalvexProcessor::wetFadeOut;

    void prepareToPlay (double rate, int block) override
    {
        // prepareBase has to run first so the dry buffer and ramps exist before anything reads
        // them.
        prepareBase (rate, block);
        // Taking parameter changes here is what lets the flag test find its smoothers settled
        // right after preparation.
        takeParameterChanges();
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Once the switch-off fade has ended the block is left untouched, which is what the
        // bit-for-bit comparisons rely on.
        if (isBypassComplete())
            return;

        const int n = buffer.getNumSamples();
        // The dry copy must be taken before the gain below changes the buffer, because the
        // crossfade mixes that untouched input back in.
        captureDryInput (buffer, n);
        buffer.applyGain (0, n, 0.5f);
        // Mixes the halved signal with the dry copy; halfway through a switch-off at 1 kHz both
        // gains are 0.5, giving 0.5 * 0.5x + 0.5 * x = 0.75x.
        applyPowerCrossfade (buffer, n);
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// The seed makes each block reproducible; every sample lies in [-1, 1) on both channels.
juce::AudioBuffer<float> noise (int samples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

/** Runs one block and returns the output next to the input it came from. */
struct Block
{
    juce::AudioBuffer<float> input, output;
};

// The output starts as a copy of the input and is processed in place, so the input stays as it was
// for comparison.
Block run (ProbeProcessor& processor, int samples, int seed)
{
    Block block { noise (samples, seed), {} };
    block.output.makeCopyOf (block.input);
    juce::MidiBuffer midi;
    processor.processBlock (block.output, midi);
    return block;
}

// memcmp compares raw bits rather than float values; b must have at least as many channels and
// samples as a.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

/** At 1 kHz the 20 ms crossfade takes 20 samples, with a step of 0.05. */
class PowerCrossfade : public ::testing::Test
{
protected:
    // At 1000 Hz a 20 ms fade lasts 20 samples, well inside the 64-sample blocks each test runs.
    void SetUp() override { processor.prepareToPlay (1000.0, 64); }

    ProbeProcessor processor;
};
} // namespace

TEST_F (PowerCrossfade, SwitchedOnProcessorOutputsTheEffect)
{
    processor.setBypassed (false); // already on: nothing may restart
    const auto block = run (processor, 64, 1);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (block.output.getSample (1, i), 0.5f * block.input.getSample (1, i));
}

TEST_F (PowerCrossfade, SwitchingOffCrossfadesThenPassesTheInputBitForBit)
{
    processor.setBypassed (true);
    // The first block holds the whole 20-sample fade, yet completion is only expected from the
    // following block on.
    const auto fading = run (processor, 64, 2);

    // Halfway through, wet and dry gains are both 0.5: 0.5 * 0.5x + 0.5 * x.
    EXPECT_NEAR (fading.output.getSample (0, 10), 0.75f * fading.input.getSample (0, 10), 1.0e-5f);
    EXPECT_FALSE (processor.isBypassComplete());

    for (int seed = 3; seed < 7; ++seed)
    {
        const auto block = run (processor, 64, seed);
        EXPECT_TRUE (processor.isBypassComplete());
        EXPECT_TRUE (bitIdentical (block.output, block.input)) << "block " << seed;
    }
}

TEST_F (PowerCrossfade, SwitchingBackOnMidwayRestartsTheSwitchOnRamps)
{
    processor.setBypassed (true);
    // Only 5 of the 20 fade samples run before the processor is switched back on.
    run (processor, 5, 8);
    processor.setBypassed (false);

    const auto block = run (processor, 64, 9);
    // The switch-on ramps start from silence of the effect and the full dry signal.
    EXPECT_EQ (block.output.getSample (0, 0), block.input.getSample (0, 0));
    EXPECT_NEAR (block.output.getSample (0, 10), 0.75f * block.input.getSample (0, 10), 1.0e-5f);
    // Sample 40 lies past the 20-sample ramps, so only the halved effect is left.
    EXPECT_EQ (block.output.getSample (0, 40), 0.5f * block.input.getSample (0, 40));
    EXPECT_FALSE (processor.isBypassComplete());
}

TEST_F (PowerCrossfade, SwitchingOnFromOffFadesTheEffectBackIn)
{
    processor.setBypassed (true);
    // Two blocks are needed: completion is reported only after the block that follows the fade.
    run (processor, 64, 10);
    run (processor, 64, 11);
    ASSERT_TRUE (processor.isBypassComplete());

    processor.setBypassed (false);
    // Switching on clears completion at once, so the very next block is processed instead of
    // passed through.
    EXPECT_FALSE (processor.isBypassComplete());
    const auto block = run (processor, 64, 12);
    // At sample 0 the effect's gain is 0 and the dry gain 1; by sample 63 the ramps have long
    // finished and only the halved effect remains.
    EXPECT_EQ (block.output.getSample (1, 0), block.input.getSample (1, 0));
    EXPECT_EQ (block.output.getSample (1, 63), 0.5f * block.input.getSample (1, 63));
}

TEST_F (PowerCrossfade, PreparingAgainEndsARunningCrossfade)
{
    processor.setBypassed (true);
    run (processor, 5, 13);
    // Preparing again part-way through the fade is expected to end all four ramps rather than
    // resume them.
    processor.prepareToPlay (1000.0, 64);

    EXPECT_TRUE (processor.wetFadeOut.isFinished());
    EXPECT_TRUE (processor.dryFadeIn.isFinished());
    EXPECT_TRUE (processor.wetFadeIn.isFinished());
    EXPECT_TRUE (processor.dryFadeOut.isFinished());

    // Because bypass was still requested, the first block after preparing already counts as
    // complete and passes the input unchanged.
    const auto block = run (processor, 64, 14);
    EXPECT_TRUE (processor.isBypassComplete());
    EXPECT_TRUE (bitIdentical (block.output, block.input));
}

TEST (HalvexProcessor, PrepareBaseSizesBuffersAndRampsForTheHostFormat)
{
    ProbeProcessor processor;
    // Values the base is expected to hold before any preparation.
    EXPECT_EQ (processor.lastPreparedSampleRate, 22050.123);
    EXPECT_EQ (processor.lastPreparedBlockSize, 542);

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.sampleRate, 48000.0);
    EXPECT_EQ (processor.blockSize, 512);
    EXPECT_EQ (processor.dryBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 512);
    EXPECT_EQ (processor.stereoWorkBuffer.getNumSamples(), 512);
    // The step covers the 20 ms fade in one ramp: 1 / (0.02 * 48000) = 1/960 per sample.
    EXPECT_EQ (processor.wetFadeIn.step, 1.0f / (0.02f * 48000.0f));

    // A rate of zero and a negative block size are expected to fall back to 44100 Hz and 256
    // samples.
    processor.prepareToPlay (0.0, -1);
    EXPECT_EQ (processor.sampleRate, 44100.0);
    EXPECT_EQ (processor.blockSize, 256);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 256);
}

TEST (HalvexProcessor, AcceptsMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    const ProbeProcessor processor;

    // Builds a layout from the given lists; an empty list means that side has no bus at all.
    auto layout = [] (std::initializer_list<Set> ins, std::initializer_list<Set> outs)
    {
        juce::AudioProcessor::BusesLayout result;
        for (const auto& set : ins)
            result.inputBuses.add (set);
        for (const auto& set : outs)
            result.outputBuses.add (set);
        return result;
    };

    // Accepted are mono to mono, mono to stereo and stereo to stereo; narrowing stereo to mono, a
    // missing bus and anything wider than stereo are rejected.
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout ({ Set::mono() }, { Set::mono() })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout ({ Set::mono() }, { Set::stereo() })));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout ({ Set::stereo() }, { Set::stereo() })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ Set::stereo() }, { Set::mono() })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({}, { Set::stereo() })));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ Set::stereo() }, {})));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout ({ Set::create5point1() }, { Set::create5point1() })));
}

TEST (HalvexProcessor, GivesTheHostItsFixedAnswers)
{
    ProbeProcessor processor;
    // Name and vendor are fixed strings, and no parameter change is flagged yet at construction.
    EXPECT_EQ (processor.getName(), juce::String ("Tolvane"));
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.settings.getVendorName(), juce::String ("Marrowkind"));
    EXPECT_FALSE (processor.parametersChanged.load());
}

TEST (HalvexProcessor, ParameterChangesReachTheSmoothersThroughTheFlag)
{
    ProbeProcessor processor;
    // The callback ignores the name and value it receives and only raises the flag.
    auto markChanged = [&processor] (const juce::String&, float) { processor.markParametersChanged(); };

    auto* level = new halvex::HalvexParameterFloat ({ "Level", 1 }, markChanged, halvex::ParameterUnit::percent, 0.0f, 1.0f);
    auto* enable = new halvex::HalvexParameterBool ({ "Enable", 1 }, true, markChanged, { "off", "on" });
    processor.addParameter (level);
    processor.addParameter (enable);
    EXPECT_TRUE (processor.parametersChanged.load()); // the float reported itself while built

    processor.prepareToPlay (44100.0, 64);
    EXPECT_EQ (level->smoothedValue.getNextValue(), 0.5f); // settled by the preparation
    EXPECT_EQ (enable->smoothedValue.getNextValue(), 1.0f);

    level->setValue (0.25f);
    enable->setValue (0.0f);
    // setValue on its own does not reach the smoother; its target keeps 0.5 until the flag is
    // taken.
    EXPECT_EQ (level->smoothedValue.target, 0.5f);

    // Taking the flag returns true and pushes the current values into both smoothers.
    ASSERT_TRUE (processor.takeParameterChanges());
    EXPECT_EQ (level->smoothedValue.target, 0.25f);
    EXPECT_EQ (enable->smoothedValue.target, 0.0f);

    // A change that lands while the processor applies the last one stays flagged.
    level->setValue (0.75f);
    EXPECT_TRUE (processor.takeParameterChanges());
    // The first call cleared the flag, so with no new change the second one reports nothing.
    EXPECT_FALSE (processor.takeParameterChanges());
    EXPECT_EQ (level->smoothedValue.target, 0.75f);
}

TEST (HalvexProcessor, ConstructionReadsNoSettingsFile)
{
    ProbeProcessor processor;
    // An unset XDG_DATA_HOME reads as an empty path; constructing the processor must not have
    // created the vendor's settings folder under it.
    const auto dataHome = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    EXPECT_FALSE (dataHome.getChildFile ("Marrowkind/Settings").exists());
}
