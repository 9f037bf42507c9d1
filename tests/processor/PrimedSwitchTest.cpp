// A "Spring Type" switch gives the new unit what was just played before it fades in: the new
// unit sounds as if it had been listening all along, and renders stay exact and repeatable.

#include "ProcessorTestSupport.h"

#include <cmath>
#include <tuple>

namespace
{
using namespace tolvane::test;

constexpr int block = 256;
constexpr int gbsMono = 0;

// Offline, a switch requested before block 0 fades out over 1152 samples, then loads and fades
// in from that very sample, inside block 4.
constexpr int fadeLength = 1152;
constexpr int fadeInStart = fadeLength;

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
    juce::AudioBuffer<float> renderSwitch (int from, int to, const juce::AudioBuffer<float>& input, int blockSize = block)
    {
        auto processor = makePrepared (48000.0, blockSize, 2, 2, [from] (TolvaneAudioProcessor& p)
        {
            wetOnlyOffline (p);
            selectModel (p, from);
        });

        selectModel (*processor, to);
        return render (*processor, input, blockSize);
    }
};

TEST_F (PrimedSwitch, TheNewUnitPlaysOnWhatWasPlayedBeforeItsFadeIn)
{
    // Noise while the old unit fades out, silence from shortly before the fade-in on: a unit
    // that started from silence would stay silent, a primed one rings with that noise.
    auto input = makeNoise (2, 48000, 0.5f);
    for (int channel = 0; channel < 2; ++channel)
        input.clear (channel, 4 * block, input.getNumSamples() - 4 * block);

    const auto output = renderSwitch (gbsMono, hr12, input);

    const int afterFadeIn = fadeInStart + fadeLength;
    EXPECT_GT (rms (output, 0, afterFadeIn, 4800), 1.0e-3f);
    EXPECT_GT (rms (output, 1, afterFadeIn, 4800), 1.0e-3f);
}

/** Switches to each unit, in small blocks and in blocks within which the switch goes on: "GR-1
    (stereo sum)" feeds its tanks the mid signal, the left one inverted, and must be primed with
    what it would have heard, not with the input as played. */
class PrimedSwitchTo : public PrimedSwitch, public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P (PrimedSwitchTo, TheNewUnitSoundsAsIfItHadHeardTheInputAllAlong)
{
    // Impulses on the left, one played during the fade-out 640 samples before the fade-in, one
    // just after the fade-in has begun: once the fade-in is over and the old unit's traces have
    // gone, the switched processor plays what one that had run the new unit from the start plays.
    const auto [target, blockSize] = GetParam();
    juce::AudioBuffer<float> input (2, 24000);
    input.clear();
    input.setSample (0, 2 * block, 1.0f);
    input.setSample (0, fadeInStart + 100, 1.0f);
    const auto switched = renderSwitch (gbsMono, target, input, blockSize);

    auto reference = makePrepared (48000.0, blockSize, 2, 2, [target = target] (TolvaneAudioProcessor& p)
    {
        wetOnlyOffline (p);
        selectModel (p, target);
    });
    const auto expected = render (*reference, input, blockSize);

    constexpr int from = 4800;
    const int count = input.getNumSamples() - from;
    const float level = peak (expected, from, count);
    ASSERT_GT (level, 1.0e-4f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < from + count; ++i)
            ASSERT_NEAR (switched.getSample (channel, i), expected.getSample (channel, i), 1.0e-4f * level)
                << "channel " << channel << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Processor, PrimedSwitchTo,
                          ::testing::Combine (::testing::Values (hr12, TolvaneAudioProcessor::stereoSumModelIndex),
                                              ::testing::Values (block, 4096)));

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
