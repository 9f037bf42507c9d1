// The case knock: the editor publishes a trigger, the audio thread starts the knock at the start
// of its next block and plays it into the reverb.

#include "ProcessorTestSupport.h"

namespace
{
using namespace tolvane::test;

constexpr int blockSize = 512;

class CaseSound : public ProcessorTest
{
protected:
    std::unique_ptr<TolvaneAudioProcessor> makeOffline()
    {
        return makePrepared (48000.0, blockSize, 2, 2, [] (TolvaneAudioProcessor& p)
        {
            setParameter (p, "Dry", 0.0f);
            setParameter (p, "Noise", 0.0f);
            p.setNonRealtime (true);
        });
    }

    static void processOneBlock (TolvaneAudioProcessor& processor)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        processor.processBlock (silence, midi);
    }
};

TEST_F (CaseSound, AKnockIsHeardInAnOfflineRender)
{
    auto quiet = makeOffline();
    auto knocked = makeOffline();
    knocked->triggerCaseSound (0.5f);

    EXPECT_FALSE (knocked->caseSoundPlaying.load()) << "the editor only publishes the trigger";
    processOneBlock (*knocked);
    EXPECT_TRUE (knocked->caseSoundPlaying.load()) << "the next block starts it";
    EXPECT_GT (knocked->caseSoundPosition.load(), 0.0);

    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    processOneBlock (*quiet);
    const auto withKnock = render (*knocked, silence, blockSize);
    const auto without = render (*quiet, silence, blockSize);

    float difference = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < silence.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (withKnock.getSample (channel, i) - without.getSample (channel, i)));

    EXPECT_GT (difference, 1.0e-4f) << "the knock rings through the spring";
    EXPECT_FALSE (knocked->caseSoundPlaying.load()) << "it ends by itself";
}

TEST_F (CaseSound, AKnockAskedForWhileOnePlaysRestartsWithTheNextSample)
{
    auto processor = makeOffline();
    processor->caseSoundIndex = 0;
    processor->triggerCaseSound (0.0f);

    for (int i = 0; i < 3; ++i)
        processOneBlock (*processor);

    ASSERT_TRUE (processor->caseSoundPlaying.load());
    const double playedSoFar = processor->caseSoundPosition.load();
    EXPECT_GT (playedSoFar, 2.0 * blockSize * processor->caseSoundRate);

    // Published between blocks, as the editor does while the audio thread runs.
    processor->triggerCaseSound (0.2f);
    EXPECT_EQ (processor->caseSoundIndex.load(), 2);
    EXPECT_EQ (processor->caseSoundPosition.load(), playedSoFar) << "the audio thread owns the position";

    processOneBlock (*processor);
    EXPECT_TRUE (processor->caseSoundPlaying.load());
    EXPECT_LT (processor->caseSoundPosition.load(), playedSoFar) << "started again from the beginning";
    EXPECT_NEAR (processor->caseSoundPosition.load(), blockSize * (processor->caseSoundRate + 0.1), 1.0e-6);

    // Two knocks published before a block meet: the block starts the last of them.
    processor->triggerCaseSound (0.0f);
    processor->triggerCaseSound (0.0f);
    processOneBlock (*processor);
    EXPECT_EQ (processor->caseSoundIndex.load(), 4);
    EXPECT_NEAR (processor->caseSoundPosition.load(), blockSize * processor->caseSoundRate, 1.0e-6);
}
} // namespace
