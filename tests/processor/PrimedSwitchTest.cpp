// A "Spring Type" switch gives the new unit what was just played before it fades in: the new
// unit sounds as if it had been listening all along, and renders stay exact and repeatable.

#include "ProcessorTestSupport.h"

#include <cmath>

namespace
{
using namespace tolvane::test;

constexpr int block = 256;
constexpr int hr12 = 3;
constexpr int gbsMono = 0;

// Offline, a switch requested before block 0 fades out over 1152 samples (blocks 0 to 4), loads
// in block 5 and fades in from there.
constexpr int fadeInStart = 5 * block;
constexpr int fadeLength = 1152;

void wetOnlyOffline (TolvaneAudioProcessor& processor)
{
    setParameter (processor, "Dry", 0.0f);
    setParameter (processor, "Noise", 0.0f);
    processor.setNonRealtime (true);
}

void selectModel (TolvaneAudioProcessor& processor, int modelIndex)
{
    processor.springType->setValueNotifyingHost (processor.springType->getNormalisableRange().convertTo0to1 ((float) modelIndex));
}

float peak (const juce::AudioBuffer<float>& buffer, int start, int count)
{
    float result = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        result = std::max (result, buffer.getMagnitude (channel, start, count));

    return result;
}

class PrimedSwitch : public ProcessorTest
{
protected:
    /** A processor settled on `from` that switches to `to` at the start of rendering `input`. */
    juce::AudioBuffer<float> renderSwitch (int from, int to, const juce::AudioBuffer<float>& input)
    {
        auto processor = makePrepared (48000.0, block, 2, 2, [from] (TolvaneAudioProcessor& p)
        {
            wetOnlyOffline (p);
            selectModel (p, from);
        });

        selectModel (*processor, to);
        return render (*processor, input, block);
    }

    /** An impulse at `at` in both channels, silence elsewhere. */
    static juce::AudioBuffer<float> impulseAt (int at, int length)
    {
        juce::AudioBuffer<float> input (2, length);
        input.clear();
        input.setSample (0, at, 1.0f);
        input.setSample (1, at, 1.0f);
        return input;
    }
};

TEST_F (PrimedSwitch, TheNewUnitPlaysOnWhatWasPlayedBeforeItsFadeIn)
{
    // Noise while the old unit fades out, silence from the block before the fade-in on: a unit
    // that started from silence would stay silent, a primed one rings with that noise.
    auto input = makeNoise (2, 48000, 0.5f);
    for (int channel = 0; channel < 2; ++channel)
        input.clear (channel, 4 * block, input.getNumSamples() - 4 * block);

    const auto output = renderSwitch (gbsMono, hr12, input);

    const int afterFadeIn = fadeInStart + fadeLength;
    EXPECT_GT (rms (output, 0, afterFadeIn, 4800), 1.0e-3f);
    EXPECT_GT (rms (output, 1, afterFadeIn, 4800), 1.0e-3f);
}

/** Switches to each unit: "GR-1 (stereo sum)" feeds its tanks the mid signal, the left one
    inverted, and must be primed with what it would have heard, not with the input as played. */
class PrimedSwitchTo : public PrimedSwitch, public ::testing::WithParamInterface<int>
{
};

TEST_P (PrimedSwitchTo, TheNewUnitSoundsAsIfItHadHeardTheInputAllAlong)
{
    // An impulse on the left, played during the fade-out 768 samples before the fade-in: once
    // the fade-in is over and the old unit's traces have gone, the switched processor plays what
    // one that had run the new unit from the start plays.
    const int target = GetParam();
    auto input = impulseAt (2 * block, 24000);
    input.clear (1, 0, input.getNumSamples());
    const auto switched = renderSwitch (gbsMono, target, input);

    auto reference = makePrepared (48000.0, block, 2, 2, [target] (TolvaneAudioProcessor& p)
    {
        wetOnlyOffline (p);
        selectModel (p, target);
    });
    const auto expected = render (*reference, input, block);

    constexpr int from = 4800;
    const int count = input.getNumSamples() - from;
    const float level = peak (expected, from, count);
    ASSERT_GT (level, 1.0e-4f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < from + count; ++i)
            ASSERT_NEAR (switched.getSample (channel, i), expected.getSample (channel, i), 1.0e-4f * level)
                << "channel " << channel << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Processor, PrimedSwitchTo, ::testing::Values (hr12, TolvaneAudioProcessor::stereoSumModelIndex));

TEST_F (PrimedSwitch, AnOfflineSwitchRendersTheSameSamplesEveryTime)
{
    const auto input = makeNoise (2, 24000, 0.5f, 7);
    const auto first = renderSwitch (gbsMono, hr12, input);
    const auto second = renderSwitch (gbsMono, hr12, input);

    ASSERT_GT (rms (first, 0, fadeInStart, 4800), 1.0e-3f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (first.getSample (channel, i), second.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}

TEST_F (PrimedSwitch, ASwitchDuringSilenceStaysSilent)
{
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();

    const auto output = renderSwitch (gbsMono, hr12, silence);

    EXPECT_EQ (peak (output, 0, output.getNumSamples()), 0.0f);
}

TEST_F (PrimedSwitch, AResetForgetsWhatWasPlayedBefore)
{
    auto processor = makePrepared (48000.0, block, 2, 2, wetOnlyOffline);

    render (*processor, makeNoise (2, 4800, 0.5f), block);
    processor->reset();

    // The reset silenced the old unit; the new one must not bring the noise back.
    selectModel (*processor, hr12);
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    const auto output = render (*processor, silence, block);

    EXPECT_EQ (processor->currentModelIndex.load(), hr12);
    EXPECT_EQ (peak (output, 0, output.getNumSamples()), 0.0f);
}

} // namespace
