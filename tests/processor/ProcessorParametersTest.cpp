/*
 * Checks the 35 parameters the host sees, in host order, against the expectedParameters table. For
 * each one it checks the name, ID, version hint, normalised default, range and the text shown for
 * the default. Further cases check the Spring Type choices, the parsing of typed texts, and that
 * any parameter change only raises parametersChanged without starting a switch. Each case gets a
 * freshly constructed processor that has not been prepared.
 */
#include "ProcessorTestSupport.h"

namespace
{
using namespace tolvane::test;

struct ParameterCase
{
    const char* name;
    const char* id;
    // This is the 0 to 1 position. It is compared with both getDefaultValue and the current value,
    // so a fresh processor must start at its defaults.
    float normalisedDefault;
    float start, end; // the range in the parameter's own units
    // The default is shown with no length limit, because getText is called with 0.
    const char* defaultText;
};

// The host's view, in the host's order.
const ParameterCase expectedParameters[] = {
    { "Input", "Input", 0.5f, 0.0f, 4.0f, "0.0 dB" },
    { "Drive", "Drive", 0.0f, 0.0f, 1.0f, "0%" },
    { "Input LP", "InputLP", 1.0f, 1000.0f, 20000.0f, "20.0kHz" },
    { "Input HP", "InputHP", 0.0f, 10.0f, 500.0f, "10.00Hz" },
    { "Spring Type", "SpringType", 0.0f, 0.0f, 30.0f, "GBS (mono)" },
    { "Decay", "Decay", 1.0f, 0.0f, 1.0f, "Long" },
    { "Phase Invert", "PhaseInvert", 0.0f, 0.0f, 1.0f, "off" },
    { "HQ", "HQ", 0.0f, 0.0f, 1.0f, "off" },
    { "Noise", "Noise", 0.1f, 0.0f, 1.0f, "10%" },
    { "Noise Envelope", "NoiseEnvelope", 0.0f, 0.0f, 1.0f, "off" },
    { "Stereo Width", "StereoWidth", 0.5f, 0.0f, 1.0f, "off" },
    { "Pre-Delay", "Pre-Delay", 0.0f, 0.0f, 1.0f, "0ms" },
    { "Emphasis", "Emphasis", 0.0f, 1.0f, 4.0f, "0.0 dB" },
    { "Compress", "Compress", 0.0f, 0.0f, 1.0f, "0%" },
    { "Bass Gain", "BassGain", 0.5f, 0.1f, 10.0f, "0.0 dB" },
    { "Bass Frequency", "BassFrequency", 0.5f, 20.0f, 1000.0f, "141Hz" },
    { "Mid Gain", "MidGain", 0.5f, 0.1f, 10.0f, "0.0 dB" },
    { "Mid Frequency", "MidFrequency", 0.5f, 500.0f, 5000.0f, "1.6kHz" },
    { "Mid Q", "MidQ", 0.5f, 0.5f, 2.0f, "1.0" },
    { "Treble Gain", "TrebleGain", 0.5f, 0.1f, 10.0f, "0.0 dB" },
    { "Treble Frequency", "TrebleFrequency", 0.5f, 1000.0f, 20000.0f, "4.5kHz" },
    { "EQ Mode", "EQMode", 1.0f, 0.0f, 1.0f, "on" },
    { "EQ Enable", "EQEnable", 1.0f, 0.0f, 1.0f, "on" },
    { "Soft Clip", "SoftClip", 0.0f, 0.0f, 1.0f, "off" },
    { "Wet", "Wet", 0.5f, 0.0f, 4.0f, "0.0 dB" },
    { "Dry", "Dry", 0.5f, 0.0f, 4.0f, "0.0 dB" },
    { "Bypass", "Bypass", 1.0f, 0.0f, 1.0f, "on" },
    { "IR Pitch", "IRPitch", 0.5f, 0.0f, 1.0f, "1.00x" },
    { "IR Start", "IRStart", 0.0f, 0.0f, 1.0f, "0%" },
    { "IR End", "IREnd", 1.0f, 0.0f, 1.0f, "100%" },
    { "IR Fade In", "IRFadeIn", 0.0f, 0.0f, 1.0f, "0%" },
    { "IR Fade In Curve", "IRFadeInCurve", 0.5f, 0.0f, 1.0f, "50%" },
    { "IR Fade Out", "IRFadeOut", 1.0f, 0.0f, 1.0f, "100%" },
    { "IR Fade Out Curve", "IRFadeOutCurve", 0.5f, 0.0f, 1.0f, "50%" },
    { "IR Editor Enable", "IREditorEnable", 1.0f, 0.0f, 1.0f, "enabled" },
};

class ProcessorParameters : public ProcessorTest
{
protected:
    TolvaneAudioProcessor processor;
};

TEST_F (ProcessorParameters, HostSeesTheThirtyFiveParametersInOrder)
{
    const auto& parameters = processor.getParameters();
    // ASSERT stops the case here, so the loop never reads past the 35-entry table.
    ASSERT_EQ (parameters.size(), 35);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        // getParameters returns the base parameter type. The cast reaches the range and ID, and
        // every parameter must be a ranged one.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (parameter->getName (100), juce::String (expected.name));
        EXPECT_EQ (parameter->getParameterID(), juce::String (expected.id));
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), expected.normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (parameter->getNormalisableRange().start, expected.start, 1.0e-4f);
        // The end tolerance is looser than the start tolerance because some ranges end at 20000.
        EXPECT_NEAR (parameter->getNormalisableRange().end, expected.end, 1.0e-3f);
        EXPECT_EQ (parameter->getText (parameter->getValue(), 0), juce::String (expected.defaultText));
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
    }
}

// Choices 0 to 22 are the models, and choices 23 to 30 all read "off".
TEST_F (ProcessorParameters, SpringTypeOffersTheModelsThenOff)
{
    auto* springType = processor.springType;
    ASSERT_EQ (springType->choices.size(), 31);
    EXPECT_EQ (springType->choices[0], "GBS (mono)");
    EXPECT_EQ (springType->choices[18], "GR-1 (stereo sum)");
    EXPECT_EQ (springType->choices[22], "Synthi");

    for (int i = 23; i < 31; ++i)
        EXPECT_EQ (springType->choices[i], "off");

    // The text "off" maps to index 23, the first "off" choice.
    EXPECT_EQ (springType->getNormalisableRange().convertFrom0to1 (springType->getValueForText ("off")), 23.0f);
    // Every model name must map back to its own index, so no two model names may be the same.
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ (springType->getNormalisableRange().convertFrom0to1 (springType->getValueForText (springType->choices[i])), (float) i);
}

TEST_F (ProcessorParameters, ExplicitRangesReadTypedTexts)
{
    struct Case
    {
        juce::RangedAudioParameter* parameter;
        const char* text;
        float value; // in the parameter's own units
    };

    // Bare numbers are read in the parameter's own display units. Suffixes such as "ms", "%", "x"
    // and "k" are accepted, as are names such as "Wide" and "short". Texts beyond the range end up
    // at a range edge: "300" gives 1.0 for Pre-Delay, "3" gives 2.0 for Mid Q, and "10x" gives 0.0
    // for IR Pitch.
    for (const auto& c : { Case { processor.preDelay, "50ms", 0.25f }, Case { processor.preDelay, "300", 1.0f },
                           Case { processor.midQ, "3", 2.0f }, Case { processor.stereoWidth, "Wide", 1.0f },
                           Case { processor.irPitch, "10x", 0.0f }, Case { processor.irPitch, "0.5", 1.0f },
                           Case { processor.noise, "42%", 0.42f }, Case { processor.inputLowPassFrequency, "2.5k", 2500.0f },
                           Case { processor.decay, "short", 0.0f } })
    {
        const auto normalised = c.parameter->getValueForText (c.text);
        // The tolerance grows with the value. For "2.5k", 2500 × 1e-4 allows 0.25 Hz.
        EXPECT_NEAR (c.parameter->getNormalisableRange().convertFrom0to1 (normalised), c.value, 1.0e-4f * std::max (1.0f, c.value))
            << c.parameter->getName (100) << " " << c.text;
    }
}

// The flag is cleared before each change, so every parameter must raise it on its own.
TEST_F (ProcessorParameters, EveryChangeRaisesTheFlagAndNothingElse)
{
    for (auto* parameter : processor.getParameters())
    {
        processor.parametersChanged = false;
        parameter->setValueNotifyingHost (0.3f);
        EXPECT_TRUE (processor.parametersChanged.load()) << parameter->getName (100);
    }

    // Spring Type was moved as well, yet the switch stays idle. A change only raises the flag and
    // does not start a switch by itself.
    EXPECT_EQ (processor.switchState.load(), TolvaneAudioProcessor::SwitchState::idle);
}
} // namespace
