#include "plugin/processor/TolvaneParameterTexts.h"

#include "framework/parameters/ParameterFunctions.h"
#include "framework/parameters/ParameterUnit.h"

juce::String TolvaneParameterTexts::stereoWidthToText (float, float normalised, int)
{
    const auto percent = halvex::truncateForDisplay (normalised * 100.0f);

    if (percent == 0)
        return "mono";
    if (percent == 50)
        return "off";
    if (percent == 100)
        return "wide";

    return juce::String (percent) + "%";
}

float TolvaneParameterTexts::textToStereoWidth (const juce::String& text)
{
    // The width unit reads its names and percentages the same way; only the display differs.
    static const auto widthUnit = halvex::makeUnitTextFunctions (halvex::ParameterUnit::width);
    return widthUnit.textToValue (text);
}

juce::String TolvaneParameterTexts::preDelayToText (float, float normalised, int)
{
    return juce::String (halvex::truncateForDisplay (normalised * 200.0f)) + "ms";
}

float TolvaneParameterTexts::textToPreDelay (const juce::String& text)
{
    return halvex::readNumber (text) / 200.0f;
}

juce::String TolvaneParameterTexts::midQToText (float value, float, int)
{
    return halvex::decimalText (value, 1);
}

float TolvaneParameterTexts::textToMidQ (const juce::String& text)
{
    return halvex::readNumber (text);
}

juce::String TolvaneParameterTexts::irPitchToText (float, float normalised, int)
{
    // The speed ratio the impulse-response preparation applies: 1x at the centre, down to
    // 0.5x at the top and up to 8x at the bottom.
    const float ratio = normalised > 0.5f ? 1.0f - (normalised - 0.5f)
                                          : (normalised - 0.5f) * -14.0f + 1.0f;
    return halvex::decimalText (ratio, 2) + "x";
}

float TolvaneParameterTexts::textToIrPitch (const juce::String& text)
{
    const float ratio = halvex::readNumber (text);

    if (ratio > 1.0f)
        return (ratio - 1.0f) * -0.0714285746f + 0.5f;

    return 0.5f - (ratio - 1.0f);
}
