// The chain's own arithmetic and the order of its stages, seen from the outside: each test is
// built so that the stage in another place, or with other numbers, gives a different output.

#include "ProcessorTestSupport.h"

#include <array>
#include <cmath>

namespace
{
using namespace tolvane::test;

constexpr float outputLimit = 5.6234131f; // +15 dB
constexpr int stereoModModel = 17;        // "GR-1 (stereo mod)"
constexpr int stereoSumModel = 18;        // "GR-1 (stereo sum)"

void selectOff (TolvaneAudioProcessor& processor)
{
    processor.springType->setValueNotifyingHost (processor.springType->getValueForText ("off"));
}

juce::AudioBuffer<float> constant (float left, float right, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}

juce::AudioBuffer<float> sine (float frequency, float level, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / testSampleRate);
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }
    return buffer;
}

/** Magnitude of an impulse response's transfer function at one frequency. */
double magnitudeAt (const juce::AudioBuffer<float>& response, int channel, double frequency)
{
    double re = 0.0, im = 0.0;
    const double w = juce::MathConstants<double>::twoPi * frequency / testSampleRate;
    for (int n = 0; n < response.getNumSamples(); ++n)
    {
        re += response.getSample (channel, n) * std::cos (w * n);
        im -= response.getSample (channel, n) * std::sin (w * n);
    }
    return std::sqrt (re * re + im * im);
}

void processSilence (TolvaneAudioProcessor& processor, int numSamples)
{
    juce::AudioBuffer<float> block (2, numSamples);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

/** A player decodes its recording on its own thread once the chain asks it for samples. */
void processUntilReady (TolvaneAudioProcessor& processor, const halvex::Playback& player)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! player.isReady() && juce::Time::getMillisecondCounter() < deadline)
    {
        processSilence (processor, 256);
        juce::Thread::sleep (1);
    }
    ASSERT_TRUE (player.isReady());
}

class ChainOrder : public ProcessorTest
{
};

//==============================================================================
TEST_F (ChainOrder, TheMixIsLimitedToPlusFifteenDecibelsAfterTheMeterAndBeforeThePowerSwitch)
{
    // Dry at +12 dB and no wet: a constant input of +-2 mixes to +-8.
    auto processor = makePrepared (testSampleRate, 256, 2, 2, [] (TolvaneAudioProcessor& p)
    {
        // Renders here run faster than real time: only an offline render never skips tail work.
        p.setNonRealtime (true);
        selectOff (p);
        setParameter (p, "Wet", 0.0f);
        setParameter (p, "Dry", 1.0f);
    });
    ASSERT_FLOAT_EQ (processor->dry->get(), 4.0f);

    const auto limited = render (*processor, constant (2.0f, -2.0f, 24000), 256);
    for (int i = 0; i < limited.getNumSamples(); ++i)
    {
        ASSERT_EQ (limited.getSample (0, i), outputLimit) << i;
        ASSERT_EQ (limited.getSample (1, i), -outputLimit) << i;
    }

    // The meter reads the mix before the limit.
    EXPECT_GT (processor->outputFollower.getEnvelope (0), 7.0);

    // Switching off crossfades the limited output with the unlimited input: in between, the
    // output passes the limit on its way to the input.
    setParameter (*processor, "Bypass", 0.0f);
    const auto fading = render (*processor, constant (8.0f, -8.0f, 4800), 256);
    int aboveTheLimit = 0;
    for (int i = 0; i < 960; ++i)
        if (fading.getSample (0, i) > outputLimit && fading.getSample (0, i) < 8.0f)
            ++aboveTheLimit;

    EXPECT_GT (aboveTheLimit, 100);
    EXPECT_EQ (fading.getSample (0, 4799), 8.0f);
    EXPECT_EQ (fading.getSample (1, 4799), -8.0f);
}

TEST_F (ChainOrder, EqModeRunsTheEqualiserAndSoftClipOnTheWetSignalOrOnTheMix)
{
    const auto renderDryOnly = [this] (bool wetOnly)
    {
        auto processor = makePrepared (testSampleRate, 256, 2, 2, [wetOnly] (TolvaneAudioProcessor& p)
        {
            // Renders here run faster than real time: only an offline render never skips tail work.
            p.setNonRealtime (true);
            selectOff (p);
            setParameter (p, "Wet", 0.0f);
            setParameter (p, "EQ Enable", 1.0f);
            setParameter (p, "Bass Gain", 1.0f);   // +20 dB
            setParameter (p, "Treble Gain", 0.0f); // -20 dB
            setParameter (p, "Soft Clip", 1.0f);
            setParameter (p, "EQ Mode", wetOnly ? 1.0f : 0.0f);
        });

        return std::pair { render (*processor, makeNoise (2, 24000, 0.9f, 3), 256), processor->dry->get() };
    };

    const auto input = makeNoise (2, 24000, 0.9f, 3);

    // On the wet signal: the dry path passes exactly, neither equalised nor clipped.
    const auto [wetOnly, dryGain] = renderDryOnly (true);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (wetOnly.getSample (channel, i), input.getSample (channel, i) * dryGain) << channel << ", " << i;

    // On the mix: the same dry signal comes out equalised and clipped.
    const auto [onTheMix, unused] = renderDryOnly (false);
    juce::AudioBuffer<float> difference (onTheMix);
    for (int channel = 0; channel < 2; ++channel)
        difference.addFrom (channel, 0, input, channel, 0, input.getNumSamples(), -dryGain);

    EXPECT_GT (rms (difference, 0, 4800, 19200), 0.5f * rms (input, 0, 4800, 19200));
}

TEST_F (ChainOrder, TheStereoSumModelFeedsTheSumInvertedOnTheLeft)
{
    // "GR-1 (stereo mod)" is the same unit (response, tone, gain and drive) without the sum:
    // what it makes of (-x, x) is what the sum model must make of any input whose mean is x.
    const auto makeUnit = [this] (int model)
    {
        auto processor = makePrepared (testSampleRate, 512, 2, 2, [model] (TolvaneAudioProcessor& p)
        {
            // Renders here run faster than real time: only an offline render never skips tail work.
            p.setNonRealtime (true);
            selectModel (p, model);
            setParameter (p, "Dry", 0.0f);
            setParameter (p, "Noise", 0.0f);
        });
        EXPECT_EQ (processor->currentModelIndex.load(), model);
        return processor;
    };

    auto sum = makeUnit (stereoSumModel);
    auto plain = makeUnit (stereoModModel);
    const int responseLength = sum->springEngines[(size_t) sum->activeSlot.load()].preparedImpulseResponse.getNumSamples();
    ASSERT_GT (responseLength, 4800);

    const auto renderImpulse = [responseLength] (TolvaneAudioProcessor& processor, float left, float right)
    {
        // Nothing may ring on into the render, and the compressor's detector has settled on silence.
        for (int flushed = 0; flushed < responseLength + 9600; flushed += 512)
            processSilence (processor, 512);

        juce::AudioBuffer<float> input (2, 9600);
        input.clear();
        input.setSample (0, 0, left);
        input.setSample (1, 0, right);
        return render (processor, input, 512);
    };

    const auto expectSame = [] (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        ASSERT_GT (rms (expected, 0, 0, 9600), 1.0e-5f);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 9600; ++i)
                ASSERT_NEAR (actual.getSample (channel, i), expected.getSample (channel, i), 1.0e-6f) << channel << ", " << i;
    };

    const auto inverted = renderImpulse (*plain, -0.05f, 0.05f);
    const auto halfInverted = renderImpulse (*plain, -0.025f, 0.025f);

    // Equal channels are their own mean; either channel alone gives half of it.
    expectSame (renderImpulse (*sum, 0.05f, 0.05f), inverted);
    expectSame (renderImpulse (*sum, 0.05f, 0.0f), halfInverted);
    expectSame (renderImpulse (*sum, 0.0f, 0.05f), halfInverted);

    // Opposite channels cancel before the tanks.
    const auto opposite = renderImpulse (*sum, 0.05f, -0.05f);
    EXPECT_LT (rms (opposite, 0, 0, 9600), 1.0e-4f * rms (inverted, 0, 0, 9600));
    EXPECT_LT (rms (opposite, 1, 0, 9600), 1.0e-4f * rms (inverted, 1, 0, 9600));
}

TEST_F (ChainOrder, PhaseInversionTurnsTheWetSignalOnly)
{
    const auto renderWith = [this] (bool invert, bool wetSignal)
    {
        auto processor = makePrepared (testSampleRate, 512, 2, 2, [invert, wetSignal] (TolvaneAudioProcessor& p)
        {
            // Renders here run faster than real time: only an offline render never skips tail work.
            p.setNonRealtime (true);
            selectModel (p, echoBox);
            setParameter (p, "Noise", 0.0f);
            setParameter (p, wetSignal ? "Dry" : "Wet", 0.0f);
            setParameter (p, "Phase Invert", invert ? 1.0f : 0.0f);
        });
        return render (*processor, makeNoise (2, 12000, 0.1f, 9), 512);
    };

    const auto wet = renderWith (false, true);
    const auto wetInverted = renderWith (true, true);
    const auto dry = renderWith (false, false);
    const auto dryInverted = renderWith (true, false);

    ASSERT_GT (rms (wet, 0, 2400, 9600), 1.0e-4f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < wet.getNumSamples(); ++i)
        {
            ASSERT_EQ (wetInverted.getSample (channel, i), -wet.getSample (channel, i)) << channel << ", " << i;
            ASSERT_EQ (dryInverted.getSample (channel, i), dry.getSample (channel, i)) << channel << ", " << i;
        }
}

TEST_F (ChainOrder, HqSaturatesWithItsSmallSignalGain)
{
    // A small 300 Hz tone through a unit, once without and once with the HQ stage. For small
    // signals the stage is linear: tremolo (a gain just under 1), the saturation's slope of
    // 0.2356 * (1 + 0.35 * (0.9 / tanh (0.1) - 1)), a modulated delay and the pre-amp response.
    constexpr float frequency = 300.0f;
    const double saturationGain = 0.2356 * (1.0 + 0.35 * (0.9 * 10.033311 - 1.0));
    ASSERT_NEAR (saturationGain, 0.898, 0.001);

    std::array<double, 2> preamp {};
    const auto renderWith = [this, &preamp] (bool hq)
    {
        auto processor = makePrepared (testSampleRate, 512, 2, 2, [hq] (TolvaneAudioProcessor& p)
        {
            // Renders here run faster than real time: only an offline render never skips tail work.
            p.setNonRealtime (true);
            selectModel (p, echoBox);
            setParameter (p, "Dry", 0.0f);
            setParameter (p, "Noise", 0.0f);
            setParameter (p, "EQ Enable", 0.0f);
            setParameter (p, "HQ", hq ? 1.0f : 0.0f);
        });

        const auto& response = processor->preampEngine.preparedImpulseResponse;
        for (int channel = 0; channel < 2; ++channel)
            preamp[(size_t) channel] = magnitudeAt (response, std::min (channel, response.getNumChannels() - 1), frequency);

        return render (*processor, sine (frequency, 0.01f, 14400), 512);
    };

    const auto plain = renderWith (false);
    const auto coloured = renderWith (true);

    // Up to 0.3 s, the tremolo's slow gain has moved at most a few percent below 1.
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto expected = saturationGain * preamp[(size_t) channel];
        ASSERT_GT (expected, 0.1) << channel;
        const auto ratio = rms (coloured, channel, 4800, 9600) / rms (plain, channel, 4800, 9600);
        EXPECT_GT (ratio, 0.9 * expected) << channel;
        EXPECT_LT (ratio, 1.02 * expected) << channel;
    }
}

TEST_F (ChainOrder, NoiseComesFromTheSelectedUnitsPlayerAtOnce)
{
    constexpr int other = 5;
    auto processor = makePrepared (testSampleRate, 256, 2, 2, [] (TolvaneAudioProcessor& p)
    {
        // Renders here run faster than real time: only an offline render never skips tail work.
        p.setNonRealtime (true);
        setParameter (p, "Noise", 1.0f);
        setParameter (p, "Dry", 0.0f);
    });

    auto& playerOfFirst = processor->noisePlayers[0];
    auto& playerOfOther = processor->noisePlayers[(size_t) other];

    // Visit the other unit once so that both players hold their recordings.
    processUntilReady (*processor, playerOfFirst);
    selectModel (*processor, other);
    settle (*processor);
    processUntilReady (*processor, playerOfOther);
    selectModel (*processor, 0);
    settle (*processor);

    // While the switch still fades the old unit out, the noise is already the new unit's.
    selectModel (*processor, other);
    const auto firstBefore = playerOfFirst.getPosition (0);
    const auto otherBefore = playerOfOther.getPosition (0);
    processSilence (*processor, 256);

    ASSERT_EQ (processor->currentModelIndex.load(), 0);
    EXPECT_EQ (playerOfFirst.getPosition (0), firstBefore);
    EXPECT_NE (playerOfOther.getPosition (0), otherBefore);

    // "off" silences the noise at once, while the old unit's response still fades out.
    selectOff (*processor);
    const auto firstAtOff = playerOfFirst.getPosition (0);
    const auto otherAtOff = playerOfOther.getPosition (0);
    for (int block = 0; block < 4; ++block)
        processSilence (*processor, 256);

    EXPECT_EQ (playerOfFirst.getPosition (0), firstAtOff);
    EXPECT_EQ (playerOfOther.getPosition (0), otherAtOff);
    juce::AudioBuffer<float> quiet (2, 256);
    quiet.clear();
    juce::MidiBuffer midi;
    processor->processBlock (quiet, midi);
    EXPECT_LT (rms (quiet, 0, 0, 256), 1.0e-6f);
}
} // namespace
