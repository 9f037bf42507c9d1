// The chain passes stages that would leave the signal as it is and runs steady stretches
// block-wide. Offline renders with those shortcuts and with every stage forced to run frame by
// frame (the chain as it always ran) must give the same samples; only the width convolution,
// which restarts from silence when its blend leaves 0, may differ, and then only while the
// blend glides in.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tolvane::test
{
namespace
{
constexpr int blockSize = 256;

struct Setting
{
    const char* name;
    float value;
};

struct Automation
{
    int frame;
    Setting setting;
};

struct Scene
{
    const char* name;
    std::vector<Setting> settings;      // from the start, before preparing
    std::vector<Automation> automation; // applied at the block that holds the frame
};

/** Noise with a passage over full scale (the compressor's knee) and a silent stretch. */
juce::AudioBuffer<float> sceneInput (int numSamples)
{
    auto input = makeNoise (2, numSamples, 0.4f, 11);

    for (int i = numSamples / 3; i < numSamples / 3 + 4800; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i, 4.0f * input.getSample (channel, i));

    for (int i = numSamples / 2; i < numSamples / 2 + 24000; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i, 0.0f);

    return input;
}

/** A low tone, so that any step in the output stands out against the tone's own slope. */
juce::AudioBuffer<float> toneInput (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * 110.0 * i / testSampleRate;
        input.setSample (0, i, (float) (0.5 * std::sin (phase)));
        input.setSample (1, i, (float) (0.5 * std::sin (phase + 0.7)));
    }

    return input;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = start; i < end; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

float largestStep (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = juce::jmax (1, start); i < end; ++i)
            largest = juce::jmax (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return largest;
}

class ChainShortcuts : public ProcessorTest
{
protected:
    juce::AudioBuffer<float> renderScene (const Scene& scene, const juce::AudioBuffer<float>& input, bool shortcuts)
    {
        auto processor = makePrepared (testSampleRate, blockSize, 2, 2, [&] (TolvaneAudioProcessor& p)
        {
            // Only an offline render is repeatable: it never skips tail work, and it starts the
            // HQ stage's random sources alike, so two renders can be compared sample by sample.
            p.setNonRealtime (true);
            p.chainShortcuts = shortcuts;

            for (const auto& setting : scene.settings)
                setParameter (p, setting.name, setting.value);
        });

        juce::AudioBuffer<float> output;
        output.makeCopyOf (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const int count = juce::jmin (blockSize, output.getNumSamples() - start);

            for (const auto& step : scene.automation)
                if (step.frame >= start && step.frame < start + count)
                    setParameter (*processor, step.setting.name, step.setting.value);

            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, count);
            processor->processBlock (block, midi);
        }

        EXPECT_TRUE (allFinite (output)) << scene.name;
        return output;
    }
};

TEST_F (ChainShortcuts, RendersEqualTheFrameByFrameChainForEverySettingsTable)
{
    const std::vector<Scene> scenes {
        { "defaults", {}, {} },
        { "drive, compressor, pre-delay and width all active",
          { { "Drive", 0.6f }, { "Compress", 0.5f }, { "Pre-Delay", 0.3f }, { "Stereo Width", 0.8f }, { "Emphasis", 0.4f } }, {} },
        { "drive neutral, the others active", { { "Compress", 0.5f }, { "Pre-Delay", 0.3f }, { "Stereo Width", 0.8f } }, {} },
        { "compressor neutral, the others active", { { "Drive", 0.6f }, { "Pre-Delay", 0.3f }, { "Stereo Width", 0.8f } }, {} },
        { "pre-delay neutral, the others active", { { "Drive", 0.6f }, { "Compress", 0.5f }, { "Stereo Width", 0.8f } }, {} },
        { "narrow width, the others active",
          { { "Drive", 0.6f }, { "Compress", 0.5f }, { "Pre-Delay", 0.3f }, { "Stereo Width", 0.2f }, { "EQ Mode", 0.0f } }, {} },
        { "input band, gains and noise", { { "Input LP", 0.3f }, { "Input HP", 0.6f }, { "Input", 0.6f }, { "Noise", 0.5f },
                                           { "Wet", 0.3f }, { "Dry", 0.2f }, { "Noise Envelope", 1.0f } }, {} },
        { "no spring unit", { { "Spring Type", 1.0f }, { "Drive", 0.4f } }, {} },
        { "drive, compressor and pre-delay switched in and out",
          {},
          { { 30000, { "Drive", 0.5f } }, { 60000, { "Drive", 0.0f } }, { 40000, { "Compress", 0.7f } },
            { 90000, { "Compress", 0.0f } }, { 50000, { "Pre-Delay", 0.4f } }, { 100000, { "Pre-Delay", 0.0f } },
            { 110000, { "Input LP", 0.5f } }, { 115000, { "Wet", 0.2f } } } },
    };

    const auto input = sceneInput (144000);

    for (const auto& scene : scenes)
    {
        const auto forced = renderScene (scene, input, false);
        const auto shortcut = renderScene (scene, input, true);
        EXPECT_GT (peakOf (forced), 0.01f) << scene.name;
        EXPECT_EQ (largestDifference (shortcut, forced, 0, input.getNumSamples()), 0.0f) << scene.name;
    }
}

// The HQ stage's block path computes its saturation's tanh four samples at a time, within float
// rounding of the library's; everything else in it is the same arithmetic in the same order.
TEST_F (ChainShortcuts, HighQualityRendersEqualTheFrameByFrameChainWithinRounding)
{
    const std::vector<Scene> scenes {
        { "HQ, EQ and noise", { { "HQ", 1.0f }, { "EQ Enable", 1.0f }, { "Noise", 0.5f } }, {} },
        { "HQ with drive, width and soft clip",
          { { "HQ", 1.0f }, { "Drive", 0.5f }, { "Stereo Width", 0.9f }, { "EQ Enable", 1.0f }, { "Soft Clip", 1.0f } }, {} },
        { "HQ switched in and out", {}, { { 20000, { "HQ", 1.0f } }, { 70000, { "HQ", 0.0f } }, { 100000, { "HQ", 1.0f } } } },
    };

    const auto input = sceneInput (144000);

    for (const auto& scene : scenes)
    {
        const auto forced = renderScene (scene, input, false);
        const auto shortcut = renderScene (scene, input, true);
        const float peak = peakOf (forced);
        EXPECT_GT (peak, 0.01f) << scene.name;
        EXPECT_LT (largestDifference (shortcut, forced, 0, input.getNumSamples()), 2.0e-6f * peak) << scene.name;
        // A repeated render is the same to the bit.
        EXPECT_EQ (largestDifference (shortcut, renderScene (scene, input, true), 0, input.getNumSamples()), 0.0f) << scene.name;
    }
}

TEST_F (ChainShortcuts, WidthConvolutionComesBackWhileItsBlendGlidesIn)
{
    const Scene scene { "width switched in and out",
                        {},
                        { { 20000, { "Stereo Width", 1.0f } }, { 60000, { "Stereo Width", 0.5f } },
                          { 90000, { "Stereo Width", 0.2f } }, { 110000, { "Stereo Width", 0.9f } } } };
    const auto input = sceneInput (144000);
    const auto forced = renderScene (scene, input, false);
    const auto shortcut = renderScene (scene, input, true);
    const float peak = peakOf (forced);

    // Until the blend first leaves 0, nothing differs.
    EXPECT_EQ (largestDifference (shortcut, forced, 0, 19968), 0.0f);

    for (const int resume : { 20000, 110000 })
    {
        const int blockStart = resume / blockSize * blockSize;
        // The missing history of the short response enters under the blend's first steps ...
        EXPECT_LT (largestDifference (shortcut, forced, blockStart, blockStart + 4800), 0.02f * peak) << resume;
        // ... and is gone but for the filters' rounding once the glide is over.
        EXPECT_LT (largestDifference (shortcut, forced, blockStart + 4800, blockStart + 19000), 1.0e-4f * peak) << resume;
    }
}

// Each stage that passed while neutral comes back through its own glide, as it always did: no
// step in the output beyond what the frame-by-frame chain shows at the same moment.
TEST_F (ChainShortcuts, AStageComingBackRampsInWithoutAStep)
{
    constexpr int switchFrame = 72000; // 1.5 s: every neutral stage has long been passing
    const Setting comebacks[] = { { "Drive", 0.8f }, { "Compress", 0.8f }, { "Pre-Delay", 0.5f }, { "Stereo Width", 1.0f } };
    const auto input = toneInput (switchFrame + 24000);

    for (const auto& comeback : comebacks)
    {
        const Scene scene { comeback.name, {}, { { switchFrame, comeback } } };
        const auto forced = renderScene (scene, input, false);
        const auto shortcut = renderScene (scene, input, true);
        const float peak = peakOf (forced);
        const int start = switchFrame / blockSize * blockSize - blockSize;
        const int end = start + 9600;

        EXPECT_LE (largestStep (shortcut, start, end), largestStep (forced, start, end) + 0.005f * peak) << comeback.name;
        EXPECT_LT (largestDifference (shortcut, forced, start, end), 0.02f * peak) << comeback.name;
        // The stage did come back.
        EXPECT_GT (largestDifference (shortcut, renderScene ({ "neutral", {}, {} }, input, true), end, input.getNumSamples()),
                   0.01f * peak)
            << comeback.name;
    }
}
} // namespace
} // namespace tolvane::test
