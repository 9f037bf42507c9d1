// How parameter values reach the DSP members: every target that updateParameters sets, checked
// against the laws the parameters promise (thresholds, makeup, width, delays, the Mid Q law, the
// gain laws in dB, the noise level, the drive record and the power switch).

#include "ProcessorTestSupport.h"

#include <cmath>

namespace
{
using namespace tolvane::test;

/** The normalised value at which a parameter stands at `value` in its own units. */
float normalisedFor (TolvaneAudioProcessor& processor, const juce::String& name, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (findParameter (processor, name));
    return parameter != nullptr ? parameter->convertTo0to1 (value) : 0.0f;
}

/** The largest difference between two copies of a stereo stage fed the same noise; the stages
    glide to their targets meanwhile, so only their targets can make them differ at the end. */
template <typename Stage, typename ProcessFrame>
float largestDifference (Stage a, Stage b, ProcessFrame processFrame)
{
    const auto probe = makeNoise (2, 8192, 0.25f, 5);
    float largest = 0.0f;

    for (int i = 0; i < probe.getNumSamples(); ++i)
    {
        float la = probe.getSample (0, i), ra = probe.getSample (1, i);
        float lb = la, rb = ra;
        processFrame (a, la, ra);
        processFrame (b, lb, rb);

        // The first quarter is the glide; what counts is where each copy settles.
        if (i >= probe.getNumSamples() / 4)
            largest = std::max ({ largest, std::abs (la - lb), std::abs (ra - rb) });
    }

    return largest;
}

/** A value off the expected one by enough that the probe must tell them apart. */
float nudged (float expected)
{
    return expected == 0.0f ? 1.0f : expected * 1.1f;
}

/** The stage settles where a copy given the expected target settles, and a copy given a wrong
    target is seen to settle elsewhere (so the probe can tell them apart). */
template <typename Stage, typename ProcessFrame>
void expectSettlesOn (const Stage& actual, const Stage& expected, const Stage& wrong, ProcessFrame processFrame)
{
    const auto fromExpected = largestDifference (actual, expected, processFrame);
    const auto fromWrong = largestDifference (actual, wrong, processFrame);

    EXPECT_GT (fromWrong, 1.0e-5f) << "the probe cannot see the target";
    EXPECT_LT (fromExpected, 0.01f * fromWrong);
}

class ParameterApplication : public ProcessorTest
{
protected:
    void SetUp() override { processor = makePrepared (testSampleRate, 512); }

    void set (const juce::String& name, float normalisedValue)
    {
        setParameter (*processor, name, normalisedValue);
        processor->updateParameters();
    }

    void setValue (const juce::String& name, float value) { set (name, normalisedFor (*processor, name, value)); }

    std::unique_ptr<TolvaneAudioProcessor> processor;
};

//==============================================================================
TEST_F (ParameterApplication, ScalarTargetsFollowTheirLaws)
{
    using Reader = float (*) (TolvaneAudioProcessor&);
    const Reader threshold = [] (TolvaneAudioProcessor& p) { return (float) p.compressor.getThreshold(); };
    const Reader makeup = [] (TolvaneAudioProcessor& p) { return p.compressor.makeupGain.target; };
    const Reader sideGain = [] (TolvaneAudioProcessor& p) { return p.widthStage.sideGain.target; };
    const Reader blend = [] (TolvaneAudioProcessor& p) { return p.widthStage.blendAmount.target; };
    const Reader widthDelay = [] (TolvaneAudioProcessor& p) { return p.widthStage.delayLine.getDelayRamp().target; };
    const Reader preDelay = [] (TolvaneAudioProcessor& p) { return p.preDelayLine.getDelayRamp().target; };
    const Reader noiseLevel = [] (TolvaneAudioProcessor& p) { return p.noiseLevel.target; };
    const Reader lowPass = [] (TolvaneAudioProcessor& p) { return p.inputLowPass.getCutoffRamp().target; };
    const Reader highPass = [] (TolvaneAudioProcessor& p) { return p.inputHighPass.getCutoffRamp().target; };

    struct Case
    {
        const char* parameter;
        float normalised;
        const char* target;
        Reader read;
        float expected;
    };

    // In order: each row starts from where the rows above left the processor.
    const Case cases[] = {
        { "Compress", 1.0f, "threshold dB", threshold, -50.0f },
        { "Compress", 1.0f, "makeup", makeup, 3.0f },
        { "Compress", 0.5f, "threshold dB", threshold, -25.0f },
        { "Compress", 0.5f, "makeup", makeup, 1.5f },
        { "Compress", 0.0f, "threshold dB", threshold, 0.0f },
        { "Compress", 0.0f, "makeup", makeup, 1.0f },

        { "Stereo Width", 1.0f, "side gain", sideGain, 1.0f },
        { "Stereo Width", 1.0f, "blend", blend, 1.0f },
        { "Stereo Width", 1.0f, "width delay in samples", widthDelay, 864.0f },
        { "Stereo Width", 0.75f, "side gain", sideGain, 0.75f },
        { "Stereo Width", 0.75f, "blend", blend, 0.5f },
        { "Stereo Width", 0.75f, "width delay in samples", widthDelay, 432.0f },
        { "Stereo Width", 0.5f, "side gain", sideGain, 0.5f },
        { "Stereo Width", 0.5f, "blend", blend, 0.0f },
        { "Stereo Width", 0.5f, "width delay in samples", widthDelay, 0.0f },
        { "Stereo Width", 0.25f, "side gain", sideGain, 0.25f },
        { "Stereo Width", 0.25f, "blend", blend, 0.0f },
        { "Stereo Width", 0.25f, "width delay in samples", widthDelay, 0.0f },
        { "Stereo Width", 0.0f, "side gain", sideGain, 0.0f },

        { "Pre-Delay", 1.0f, "pre-delay in samples", preDelay, 9600.0f },
        { "Pre-Delay", 0.25f, "pre-delay in samples", preDelay, 2400.0f },
        { "Pre-Delay", 0.0f, "pre-delay in samples", preDelay, 0.0f },

        { "Noise", 0.5f, "noise level", noiseLevel, 0.25f },
        { "Noise", 1.0f, "noise level", noiseLevel, 1.0f },
        { "Noise", 0.0f, "noise level", noiseLevel, 0.0f },

        { "Input LP", normalisedFor (*processor, "Input LP", 5000.0f), "low-pass cutoff", lowPass, 5000.0f },
        { "Input HP", normalisedFor (*processor, "Input HP", 200.0f), "high-pass cutoff", highPass, 200.0f },
    };

    for (const auto& c : cases)
    {
        set (c.parameter, c.normalised);
        EXPECT_NEAR (c.read (*processor), c.expected, 1.0e-4f * std::max (1.0f, std::abs (c.expected)))
            << c.parameter << " at " << c.normalised << ": " << c.target;
    }
}

TEST_F (ParameterApplication, DelaysFollowTheSampleRate)
{
    auto at44k = makePrepared (44100.0, 512, 2, 2, [] (TolvaneAudioProcessor& p)
    {
        setParameter (p, "Stereo Width", 1.0f);
        setParameter (p, "Pre-Delay", 1.0f);
    });

    EXPECT_FLOAT_EQ (at44k->widthStage.delayLine.getDelayRamp().target, 793.8f);
    EXPECT_FLOAT_EQ (at44k->preDelayLine.getDelayRamp().target, 8820.0f);
}

//==============================================================================
TEST_F (ParameterApplication, EqualiserGainsAreInDecibelsAndFrequenciesInHertz)
{
    using Setter = void (ToneCircuitEq::*) (float) noexcept;

    struct Case
    {
        const char* parameter;
        float value; // in the parameter's own units
        Setter setter;
        float expected;
    };

    // Gains first, so that each band's frequency is tried while the band boosts or cuts.
    const Case cases[] = {
        { "Bass Gain", 0.1f, &ToneCircuitEq::setBassGain, -20.0f },
        { "Bass Gain", 1.0f, &ToneCircuitEq::setBassGain, 0.0f },
        { "Bass Gain", 10.0f, &ToneCircuitEq::setBassGain, 20.0f },
        { "Bass Frequency", 60.0f, &ToneCircuitEq::setBassFrequency, 60.0f },
        { "Mid Gain", 10.0f, &ToneCircuitEq::setMidGain, 20.0f },
        { "Mid Gain", 0.1f, &ToneCircuitEq::setMidGain, -20.0f },
        { "Mid Frequency", 2000.0f, &ToneCircuitEq::setMidFrequency, 2000.0f },
        { "Treble Gain", 2.0f, &ToneCircuitEq::setTrebleGain, 6.0206f },
        { "Treble Frequency", 8000.0f, &ToneCircuitEq::setTrebleFrequency, 8000.0f },
        { "Treble Gain", 10.0f, &ToneCircuitEq::setTrebleGain, 20.0f },
    };

    const auto run = [] (ToneCircuitEq& eq, float& l, float& r) { eq.processSample (l, r); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " at " + juce::String (c.value));
        const ToneCircuitEq before = processor->equaliser;
        setValue (c.parameter, c.value);

        ToneCircuitEq expected = before;
        (expected.*c.setter) (c.expected);
        ToneCircuitEq wrong = before;
        (wrong.*c.setter) (nudged (c.expected));

        expectSettlesOn (processor->equaliser, expected, wrong, run);
    }
}

TEST_F (ParameterApplication, MidQDoublesOverTheNormalisedRange)
{
    setValue ("Mid Gain", 10.0f); // Q only shows while the mid band boosts

    struct Case
    {
        float normalised;
        float q;
    };

    const auto run = [] (ToneCircuitEq& eq, float& l, float& r) { eq.processSample (l, r); };

    for (const auto& c : { Case { 0.0f, 0.5f }, Case { 0.25f, 0.70710678f }, Case { 0.5f, 1.0f }, Case { 0.75f, 1.4142136f },
                           Case { 1.0f, 2.0f } })
    {
        SCOPED_TRACE (c.normalised);
        const ToneCircuitEq before = processor->equaliser;
        set ("Mid Q", c.normalised);

        ToneCircuitEq expected = before;
        expected.setMidQ (c.q);
        ToneCircuitEq wrong = before;
        wrong.setMidQ (nudged (c.q));

        expectSettlesOn (processor->equaliser, expected, wrong, run);
    }
}

TEST_F (ParameterApplication, EmphasisGainIsInDecibelsAtTheAdoptedModelsTone)
{
    const auto run = [] (halvex::BiquadFilter& filter, float& l, float& r) { filter.processFrame (l, r); };

    for (const auto& [value, decibels] : { std::pair { 4.0f, 12.041199f }, std::pair { 2.0f, 6.0206f }, std::pair { 1.0f, 0.0f } })
    {
        SCOPED_TRACE (value);
        const halvex::BiquadFilter before = processor->emphasisFilter;
        setValue ("Emphasis", value);

        auto expected = before;
        expected.setGainDbSetting (decibels);
        auto wrong = before;
        wrong.setGainDbSetting (nudged (decibels));

        expectSettlesOn (processor->emphasisFilter, expected, wrong, run);
    }

    EXPECT_DOUBLE_EQ (processor->emphasisFilter.getFrequencyHz(), 2200.0); // "GBS (mono)"
}

//==============================================================================
TEST_F (ParameterApplication, DriveFollowsTheSelectionAtOnceButEmphasisWaitsForTheSwitch)
{
    const auto& records = processor->sharedData->driveSettings;
    const int modelCount = processor->sharedData->modelCount;

    const auto expectDriveRecord = [this, &records] (int index)
    {
        SpringDriveShaper expected = processor->driveShaper;
        expected.setFromSettings (records.getReference (index));
        const auto& actual = processor->driveShaper;

        EXPECT_EQ (actual.getCurveTypeA(), expected.getCurveTypeA()) << index;
        EXPECT_EQ (actual.getCurveTypeB(), expected.getCurveTypeB()) << index;
        EXPECT_FLOAT_EQ (actual.getAmountARamp().target, expected.getAmountARamp().target) << index;
        EXPECT_FLOAT_EQ (actual.getAmountBRamp().target, expected.getAmountBRamp().target) << index;
        EXPECT_FLOAT_EQ (actual.getMixRamp().target, expected.getMixRamp().target) << index;
        EXPECT_FLOAT_EQ (actual.getLevelRamp().target, expected.getLevelRamp().target) << index;
    };

    // "HR-12": its own drive record (curves 0 and 2, mix 0.84, level 0.92) and a 1700 Hz tone.
    setValue ("Spring Type", (float) hr12);
    expectDriveRecord (hr12);
    EXPECT_EQ (processor->driveShaper.getCurveTypeB(), 2);
    EXPECT_FLOAT_EQ (processor->driveShaper.getLevelRamp().target, 0.92f);
    // Not adopted yet: the emphasis stays on the playing model's tone.
    EXPECT_EQ (processor->currentModelIndex.load(), 0);
    EXPECT_DOUBLE_EQ (processor->emphasisFilter.getFrequencyHz(), 2200.0);

    // Adopting the model moves the emphasis without any parameter having changed.
    settle (*processor);
    EXPECT_DOUBLE_EQ (processor->emphasisFilter.getFrequencyHz(), 1700.0);

    // "off" takes the extra record after the units, and its tone is 2000 Hz once adopted.
    set ("Spring Type", processor->springType->getValueForText ("off"));
    expectDriveRecord (modelCount);
    settle (*processor);
    EXPECT_DOUBLE_EQ (processor->emphasisFilter.getFrequencyHz(), 2000.0);

    // Every "off" entry beyond the first selects the same record.
    setValue ("Spring Type", 30.0f);
    expectDriveRecord (modelCount);
}

TEST_F (ParameterApplication, BypassIsAPowerSwitch)
{
    ASSERT_FALSE (processor->isBypassed());

    set ("Bypass", 0.0f);
    EXPECT_TRUE (processor->isBypassed());

    set ("Bypass", 1.0f);
    EXPECT_FALSE (processor->isBypassed());
}

TEST_F (ParameterApplication, UnchangedParametersRestartNoRamp)
{
    set ("Compress", 0.5f);
    set ("Noise", 0.5f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    ASSERT_FALSE (processor->noiseLevel.isRamping());
    ASSERT_FALSE (processor->compressor.makeupGain.isRamping());

    processor->updateParameters();

    EXPECT_FALSE (processor->noiseLevel.isRamping());
    EXPECT_FALSE (processor->compressor.makeupGain.isRamping());
    EXPECT_FALSE (processor->widthStage.sideGain.isRamping());
}
} // namespace
