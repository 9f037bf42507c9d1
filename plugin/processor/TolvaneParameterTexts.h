#pragma once

#include <juce_core/juce_core.h>

/** Display texts of the four float parameters whose ranges are not built from a unit code.
    Value-to-text functions take (value, normalised value, maximum length) and ignore the length. */
struct TolvaneParameterTexts
{
    static juce::String stereoWidthToText (float value, float normalised, int maximumLength);
    static float textToStereoWidth (const juce::String& text);

    static juce::String preDelayToText (float value, float normalised, int maximumLength);
    static float textToPreDelay (const juce::String& text);

    static juce::String midQToText (float value, float normalised, int maximumLength);
    static float textToMidQ (const juce::String& text);

    static juce::String irPitchToText (float value, float normalised, int maximumLength);
    static float textToIrPitch (const juce::String& text);
};
