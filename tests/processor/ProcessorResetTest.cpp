/*
 * Checks that reset() empties every stage that holds past signal. Each case plays noise, resets,
 * then renders silence and requires a peak below -120 dBFS across the whole render. Further cases
 * reset in the middle of a model switch and from another thread while blocks run. Noise is set to
 * zero first, so any sound after the reset can only come from signal a stage remembered.
 */
#include "ProcessorTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace tolvane::test;

/** -120 dBFS. */
constexpr float silenceCeiling = 1.0e-6f;

// Returns the largest absolute sample across all channels, or 0 for a buffer with no channels.
float peak (const juce::AudioBuffer<float>& buffer)
{
    float level = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        level = juce::jmax (level, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    return level;
}

juce::AudioBuffer<float> silence (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // AudioBuffer does not zero its memory when constructed, so it must be cleared to be silent.
    buffer.clear();
    return buffer;
}

struct ResetCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters;
    // Cases that leave the model out use model 0.
    int model = 0;
};

void PrintTo (const ResetCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class ResetStartsFromSilence : public ProcessorTest, public ::testing::WithParamInterface<ResetCase>
{
};

// Every stage that remembers the signal (filters, compressor, pre-delay, both convolution slots,
// the HQ delay and pre-amp response, the width response and delay, emphasis, equaliser) must be
// empty after a host's reset: silence in gives silence out at once, whatever was playing before.
TEST_P (ResetStartsFromSilence, WhateverRangBefore)
{
    const auto& testCase = GetParam();
    auto processor = makePrepared (48000.0, 512, 2, 2, [&testCase] (TolvaneAudioProcessor& p)
    {
        setParameter (p, "Noise", 0.0f);
        // Parameters are applied after the model is selected. Their values are normalised, from 0
        // to 1.
        selectModel (p, testCase.model);

        for (const auto& [name, value] : testCase.parameters)
            setParameter (p, name, value);
    });

    // 24000 samples is 0.5 s at 48 kHz. The ASSERT proves the setup actually made sound before the
    // reset.
    const auto playing = render (*processor, makeNoise (2, 24000, 0.5f, 3), 512);
    ASSERT_GT (peak (playing), 0.01f);

    processor->reset();
    // 72000 samples gives 1.5 s of silence. Every block must stay below the ceiling, not only the
    // first.
    const auto afterReset = render (*processor, silence (2, 72000), 512);

    EXPECT_LT (peak (afterReset), silenceCeiling) << testCase.name;
}

INSTANTIATE_TEST_SUITE_P (
    Processor, ResetStartsFromSilence,
    ::testing::Values (ResetCase { "long decay", {} },
                       ResetCase { "short decay", { { "Decay", 0.0f } } },
                       ResetCase { "pre-delay", { { "Pre-Delay", 1.0f } } },
                       ResetCase { "emphasis", { { "Emphasis", 1.0f } } },
                       ResetCase { "HQ", { { "HQ", 1.0f } } },
                       ResetCase { "wide", { { "Stereo Width", 1.0f } } },
                       ResetCase { "narrow", { { "Stereo Width", 0.0f } } },
                       ResetCase { "resonant input filters", { { "Input LP", 0.1f }, { "Input HP", 0.9f } } },
                       ResetCase { "drive and compressor", { { "Drive", 1.0f }, { "Compress", 1.0f } } },
                       ResetCase { "equaliser after the mix", { { "EQ Mode", 0.0f }, { "Bass Gain", 1.0f }, { "Treble Gain", 1.0f } } },
                       ResetCase { "noise envelope", { { "Noise Envelope", 1.0f } } },
                       ResetCase { "stereo sum", {}, 18 },
                       ResetCase { "everything at once",
                                   { { "Pre-Delay", 1.0f }, { "Emphasis", 1.0f }, { "HQ", 1.0f }, { "Stereo Width", 1.0f },
                                     { "Phase Invert", 1.0f }, { "Compress", 1.0f }, { "Soft Clip", 1.0f }, { "Bass Gain", 1.0f } },
                                   8 }),
    [] (const ::testing::TestParamInfo<ResetCase>& caseInfo)
    {
        // Only letters are kept, so that gtest accepts the names: "resonant input filters" becomes
        // "resonantinputfilters".
        return juce::String (caseInfo.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
    });

class ProcessorReset : public ProcessorTest
{
};

// A reset in the middle of a spring-unit switch leaves no tail of the unit being left.
TEST_F (ProcessorReset, DuringASwitchStillStartsFromSilence)
{
    auto processor = makePrepared (48000.0, 256, 2, 2, [] (TolvaneAudioProcessor& p) { setParameter (p, "Noise", 0.0f); });

    render (*processor, makeNoise (2, 24000, 0.5f, 6), 256);
    selectModel (*processor, 5);
    // One block starts the switch to model 5, so the reset below lands while the switch is under
    // way.
    render (*processor, makeNoise (2, 256, 0.5f, 7), 256);
    ASSERT_NE (processor->switchState.load(), TolvaneAudioProcessor::SwitchState::idle);

    processor->reset();
    const auto afterReset = render (*processor, silence (2, 2 * 48000), 256);

    EXPECT_LT (peak (afterReset), silenceCeiling);
    // The reset must not cancel the pending switch, which still completes to model 5.
    settle (*processor);
    EXPECT_EQ (processor->currentModelIndex.load(), 5);
}

// Hosts may reset from another thread; the reset then waits for the audio thread's next block
// instead of clearing what a running block uses.
TEST_F (ProcessorReset, FromAnotherThreadWhileBlocksRun)
{
    auto processor = makePrepared (48000.0, 256, 2, 2, [] (TolvaneAudioProcessor& p)
    {
        setParameter (p, "HQ", 1.0f);
        setParameter (p, "Stereo Width", 1.0f);
        setParameter (p, "Pre-Delay", 0.5f);
    });

    std::atomic<bool> stop { false };
    std::thread resetter ([&]
    {
        while (! stop.load())
        {
            processor->reset();
            std::this_thread::yield();
        }
    });

    juce::MidiBuffer midi;
    for (int i = 0; i < 400; ++i)
    {
        auto block = makeNoise (2, 256, 0.5f, i);
        processor->processBlock (block, midi);
        // Each block must come out finite, even while a reset on the other thread could land at
        // any time.
        ASSERT_TRUE (allFinite (block)) << "block " << i;
    }

    stop = true;
    resetter.join();

    setParameter (*processor, "Noise", 0.0f);
    render (*processor, silence (2, 512), 256); // the noise level glides down
    // No other thread runs now, so this reset must leave every stage empty for the 1 s of silence
    // that follows.
    processor->reset();
    EXPECT_LT (peak (render (*processor, silence (2, 48000), 256)), silenceCeiling);
}
} // namespace
