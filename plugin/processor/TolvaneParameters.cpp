/*
 * Creates every plugin parameter once, registers each through addParameter in the order written
 * here, and keeps a typed pointer to each in a member. Every type is wrapped in TolvaneParameter,
 * so that loadInitPreset can later adopt the current values as defaults. Local lambdas build the
 * common shapes: unit-coded floats with or without a normalised default, 0 to 1 percentages,
 * floats with their own range and text functions, and on/off toggles with two labels. All of them
 * report changes through one callback into onParameterChanged.
 */
#include "plugin/processor/TolvaneAudioProcessor.h"

#include "plugin/processor/TolvaneParameter.h"
#include "plugin/processor/TolvaneParameterTexts.h"

using halvex::ParameterUnit;
using FloatParameter = TolvaneParameter<halvex::HalvexParameterFloat>;
using ChoiceParameter = TolvaneParameter<halvex::HalvexParameterChoice>;
using BoolParameter = TolvaneParameter<halvex::HalvexParameterBool>;

void TolvaneAudioProcessor::createParameters()
{
    const auto onChange = [this] (const juce::String& name, float value) { onParameterChanged (name, value); };

    // addParameter takes ownership. Returning the pointer with its own type lets the members below
    // keep the concrete parameter class.
    const auto add = [this] (auto* parameter)
    {
        addParameter (parameter);
        return parameter;
    };

    // The pair { name, 1 } is the parameter ID plus version hint 1, the same for every parameter
    // here.
    const auto unitFloat = [&] (const char* name, ParameterUnit unit, float lower, float upper)
    { return add (new FloatParameter ({ name, 1 }, onChange, unit, lower, upper)); };

    const auto unitFloatWithDefault = [&] (const char* name, ParameterUnit unit, float normalisedDefault,
                                           float lower, float upper)
    { return add (new FloatParameter ({ name, 1 }, onChange, unit, false, normalisedDefault, lower, upper)); };

    // A percentage spans 0 to 1, so its normalised default equals its value.
    const auto percent = [&] (const char* name, float normalisedDefault)
    { return unitFloatWithDefault (name, ParameterUnit::percent, normalisedDefault, 0.0f, 1.0f); };

    const auto explicitFloat = [&] (const char* name, float normalisedDefault, juce::NormalisableRange<float> range,
                                    halvex::ValueToTextFunction toText, halvex::TextToValueFunction toValue)
    { return add (new FloatParameter ({ name, 1 }, normalisedDefault, range, toText, toValue, onChange, false)); };

    const auto toggle = [&] (const char* name, bool defaultOn, const char* offLabel, const char* onLabel)
    { return add (new BoolParameter ({ name, 1 }, defaultOn, onChange, juce::StringArray { offLabel, onLabel })); };

    // Linear from 0 to 1, with no step and a skew of 1, so normalised and real values are equal.
    const juce::NormalisableRange<float> unitRange (0.0f, 1.0f, 0.0f, 1.0f);
    // Identity conversions: IR Pitch stores its normalised position, and the text functions turn
    // that position into a speed ratio, with 0.5 reading as 1x.
    const juce::NormalisableRange<float> passThroughRange (
        0.0f, 1.0f, [] (float, float, float normalised) { return normalised; }, [] (float, float, float value) { return value; });

    input = unitFloat ("Input", ParameterUnit::gain, 0.0f, 4.0f);
    drive = percent ("Drive", 0.0f);
    inputLowPassFrequency = unitFloatWithDefault ("Input LP", ParameterUnit::frequency, 1.0f, 1000.0f, 20000.0f);
    inputHighPassFrequency = unitFloatWithDefault ("Input HP", ParameterUnit::frequency, 0.0f, 10.0f, 500.0f);
    // The default is index 0, the first entry of springTypeNames.
    springType = add (new ChoiceParameter ({ "Spring Type", 1 }, 0.0f, onChange, springTypeNames, true));
    // Older states name this unit "RE-201", and hosts may send that name back as a typed value.
    springType->addFormerName ("RE-201", springTypeNames.indexOf ("RE-201 (dark)"));
    // The default of true selects "Long".
    decay = toggle ("Decay", true, "Short", "Long");
    phaseInvert = toggle ("Phase Invert", false, "off", "on");
    hq = toggle ("HQ", false, "off", "on");
    noise = percent ("Noise", 0.1f);
    noiseEnvelopeSwitch = toggle ("Noise Envelope", false, "off", "on");
    stereoWidth = explicitFloat ("Stereo Width", 0.5f, unitRange, TolvaneParameterTexts::stereoWidthToText,
                                 TolvaneParameterTexts::textToStereoWidth);
    preDelay = explicitFloat ("Pre-Delay", 0.0f, unitRange, TolvaneParameterTexts::preDelayToText,
                              TolvaneParameterTexts::textToPreDelay);
    emphasis = unitFloatWithDefault ("Emphasis", ParameterUnit::gain, 0.0f, 1.0f, 4.0f);
    compress = percent ("Compress", 0.0f);
    bassGain = unitFloat ("Bass Gain", ParameterUnit::gainLog, 0.1f, 10.0f);
    bassFrequency = unitFloat ("Bass Frequency", ParameterUnit::frequency, 20.0f, 1000.0f);
    midGain = unitFloat ("Mid Gain", ParameterUnit::gainLog, 0.1f, 10.0f);
    midFrequency = unitFloat ("Mid Frequency", ParameterUnit::frequency, 500.0f, 5000.0f);
    // updateParameters reads the normalised value and maps it itself, so the default of 0.5 drives
    // the mid band with a Q of 1.
    midQ = explicitFloat ("Mid Q", 0.5f, halvex::makeUnitRange (ParameterUnit::gainLog, 0.5f, 2.0f),
                          TolvaneParameterTexts::midQToText, TolvaneParameterTexts::textToMidQ);
    trebleGain = unitFloat ("Treble Gain", ParameterUnit::gainLog, 0.1f, 10.0f);
    trebleFrequency = unitFloat ("Treble Frequency", ParameterUnit::frequency, 1000.0f, 20000.0f);
    eqMode = toggle ("EQ Mode", true, "off", "on");
    eqEnable = toggle ("EQ Enable", true, "off", "on");
    softClip = toggle ("Soft Clip", false, "off", "on");
    wet = unitFloat ("Wet", ParameterUnit::gain, 0.0f, 4.0f);
    dry = unitFloat ("Dry", ParameterUnit::gain, 0.0f, 4.0f);
    // Default true: processDryOnly and updateParameters treat true as the effect running, so the
    // plugin starts switched on.
    bypass = toggle ("Bypass", true, "off", "on");
    irPitch = explicitFloat ("IR Pitch", 0.5f, passThroughRange, TolvaneParameterTexts::irPitchToText,
                             TolvaneParameterTexts::textToIrPitch);
    irStart = percent ("IR Start", 0.0f);
    irEnd = percent ("IR End", 1.0f);
    irFadeIn = percent ("IR Fade In", 0.0f);
    irFadeInCurve = unitFloat ("IR Fade In Curve", ParameterUnit::percent, 0.0f, 1.0f);
    irFadeOut = percent ("IR Fade Out", 1.0f);
    irFadeOutCurve = unitFloat ("IR Fade Out Curve", ParameterUnit::percent, 0.0f, 1.0f);
    irEditorEnable = toggle ("IR Editor Enable", true, "disabled", "enabled");
}
