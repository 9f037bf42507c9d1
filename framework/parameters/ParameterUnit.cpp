#include "framework/parameters/ParameterUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvex
{
namespace
{
using RemapFunction = juce::NormalisableRange<float>::ValueRemapFunction;

struct RangeLaw
{
    RemapFunction fromNormalised;
    RemapFunction toNormalised;
};

// Laws take (start, end, x). Out-of-range inputs are pulled to the nearest bound before roots
// are taken, so no law ever answers NaN for a finite input.

float passThrough (float, float, float x) { return x; }

float logFromNormalised (float s, float e, float p)
{
    return std::exp (std::log (s) + p * (std::log (e) - std::log (s)));
}

float logToNormalised (float s, float e, float v)
{
    if (v <= 0.0f)
        return 0.0f;

    return (std::log (v) - std::log (s)) / (std::log (e) - std::log (s));
}

double proportionOf (float s, float e, float v)
{
    return std::max (0.0, ((double) v - (double) s) / ((double) e - (double) s));
}

float linearFromNormalised (float s, float e, float p) { return (float) ((double) s + ((double) e - (double) s) * (double) p); }
float linearToNormalised (float s, float e, float v) { return (float) (((double) v - (double) s) / ((double) e - (double) s)); }

float squareFromNormalised (float s, float e, float p) { return (float) ((double) s + ((double) e - (double) s) * std::pow ((double) p, 2.0)); }
float squareToNormalised (float s, float e, float v) { return (float) std::pow (proportionOf (s, e, v), 0.5); }

float quarticFromNormalised (float s, float e, float p) { return (float) ((double) s + ((double) e - (double) s) * std::pow ((double) p, 4.0)); }
float quarticToNormalised (float s, float e, float v) { return (float) std::pow (proportionOf (s, e, v), 0.25); }

float symmetricHundredFromNormalised (float, float, float p) { return 200.0f * p - 100.0f; }
float symmetricHundredToNormalised (float, float, float v) { return (v + 100.0f) * 0.005f; }

float squaredInDouble (float base) { return (float) ((double) base * (double) base); }

// Below normalised 0.5 the gain follows a square law up to unity, above it rises linearly to
// the end, so the centre of the control is always 0 dB when the range spans unity.
float gainFromNormalised (float s, float e, float p)
{
    if (s >= 1.0f)
        return logFromNormalised (s, e, p);

    if (e > 1.0f)
    {
        if (p <= 0.5f)
            return squaredInDouble (s + 2.0f * p * (1.0f - s));

        return 1.0f + (p - 0.5f) * 2.0f * (e - 1.0f);
    }

    return squaredInDouble (s + p * (e - s));
}

float gainToNormalised (float s, float e, float v)
{
    if (s >= 1.0f)
        return logToNormalised (s, e, v);

    const float root = std::sqrt (std::max (0.0f, v));

    if (e > 1.0f)
    {
        if (v <= 1.0f)
            return (root - s) * 0.5f / (1.0f - s);

        return 0.5f + (v - 1.0f) * 0.5f / (e - 1.0f);
    }

    return (root - s) / (e - s);
}

juce::NormalisableRange<float> rangeWithLaw (float start, float end, RemapFunction from, RemapFunction to)
{
    return { start, end, std::move (from), std::move (to) };
}

//==============================================================================
juce::String percentText (float v) { return juce::String (truncateForDisplay (v * 100.0f)) + "%"; }
float percentValue (const juce::String& text) { return readNumber (text) / 100.0f; }

// The named positions are judged on the same de-noised number as the percentages, so a value
// within float noise of one shows its name and never a number that would read back as it.
juce::String bipolarPercentText (float v)
{
    if (v > 0.5f)
    {
        if (const float above = withoutRoundingNoise ((v - 0.5f) * 2.0f * 100.0f); above != 0.0f)
            return "+" + juce::String (truncateToInt (above)) + "%";
    }
    else if (v < 0.5f)
    {
        if (const float below = withoutRoundingNoise (100.0f * (1.0f - 2.0f * v)); below != 0.0f)
            return "-" + juce::String (truncateToInt (below)) + "%";
    }

    return "off";
}

float bipolarPercentValue (const juce::String& text)
{
    const float n = readNumber (text);
    return n != 0.0f ? n / 100.0f * 0.5f + 0.5f : 0.5f;
}

juce::String decibelText (float v)
{
    float decibels = v > 0.0f ? 20.0f * std::log10 (v) : -100.0f;

    if (! (decibels > -100.0f))
        decibels = -100.0f;

    return decimalText (decibels, 1) + " dB";
}

juce::String decibelTextWithSilence (float v) { return v == 0.0f ? juce::String ("-inf") : decibelText (v); }

float decibelValue (const juce::String& text)
{
    // "-inf" is the display text of silence, so it must read back as silence; any other
    // non-finite number counts as no number, that is 0 dB.
    if (text.getFloatValue() == -std::numeric_limits<float>::infinity())
        return 0.0f;

    // -100 dB is the lowest level shown as a number, so it reads as a level and not as silence.
    const float n = readNumber (text);
    return n >= -100.0f ? std::pow (10.0f, 0.05f * n) : 0.0f;
}

juce::String frequencyText (float v)
{
    const float hertz = withoutRoundingNoise (v);

    if (hertz > 999.0f)
        return decimalText (v / 1000.0f, 1) + "kHz";

    // A finer form holds only the values it shows below its limit: "0.100Hz" or "20.00Hz" would
    // read back as the limit itself, which the next form shows.
    if ((double) v < 0.1)
    {
        if (const auto thousandths = decimalText (v, 3); thousandths.getDoubleValue() < 0.1)
            return thousandths + "Hz";
    }

    if (hertz < 20.0f)
    {
        if (const auto hundredths = decimalText (v, 2); hundredths.getDoubleValue() < 20.0)
            return hundredths + "Hz";
    }

    // A value below 20 Hz comes here only when its hundredths show 20.00: it shows as 20Hz.
    return juce::String (std::max (20, truncateForDisplay (v))) + "Hz";
}

float frequencyValue (const juce::String& text)
{
    const float n = readNumber (text);
    return text.containsChar ('k') ? n * 1000.0f : n;
}

// The sign goes with the number shown: "+0.0" would read back as 0, which shows "0.0".
juce::String signedOneDecimalText (float v)
{
    const auto number = decimalText (v, 1);
    return (number.getDoubleValue() > 0.0 ? "+" : "") + number;
}

juce::String oneDecimalText (float v) { return decimalText (v, 1); }

juce::String panText (float v)
{
    const float position = withoutRoundingNoise (v);

    if (position > 0.0f)
        return juce::String (truncateToInt (position)) + "R";

    if (position < 0.0f)
        return juce::String (truncateToInt (-position)) + "L";

    return "Center";
}

float panValue (const juce::String& text)
{
    const float n = readNumber (text);
    return text.containsChar ('L') ? -n : n;
}

juce::String widthText (float v)
{
    const float percent = withoutRoundingNoise (v * 100.0f);

    if (percent == 0.0f)
        return "mono";

    if (percent == 50.0f)
        return "off";

    if (percent == 100.0f)
        return "wide";

    return juce::String (truncateToInt (percent)) + "%";
}

float widthValue (const juce::String& text)
{
    const auto lower = text.toLowerCase();

    if (lower == "mono")
        return 0.0f;

    if (lower == "off")
        return 0.5f;

    if (lower == "wide")
        return 1.0f;

    return readNumber (text) / 100.0f;
}

juce::String offsetText (float v)
{
    if (v > 0.001f)
        return "+" + juce::String (truncateForDisplay (v));

    if (v < -0.001f)
        return juce::String (truncateForDisplay (v));

    return "off";
}

float offsetValue (const juce::String& text)
{
    const float n = readNumber (text);

    if (n > 0.0f)
        return n + 0.0001f;

    if (n < 0.0f)
        return n - 0.0001f;

    return 0.0f;
}

UnitTextFunctions textFunctions (juce::String (*toText) (float), float (*toValue) (const juce::String&))
{
    return { [toText] (float value, float, int) { return toText (value); }, toValue };
}
} // namespace

juce::NormalisableRange<float> makeUnitRange (ParameterUnit unit, float lowerBound, float upperBound)
{
    switch (unit)
    {
        case ParameterUnit::percent:
        case ParameterUnit::bipolarPercent:
        case ParameterUnit::width:
            return rangeWithLaw (0.0f, 1.0f, passThrough, passThrough);
        case ParameterUnit::gain:
            return rangeWithLaw (lowerBound, upperBound, gainFromNormalised, gainToNormalised);
        case ParameterUnit::gainLog:
        case ParameterUnit::frequency:
            return rangeWithLaw (lowerBound, upperBound, logFromNormalised, logToNormalised);
        case ParameterUnit::frequencyQuartic:
            return rangeWithLaw (lowerBound, upperBound, quarticFromNormalised, quarticToNormalised);
        case ParameterUnit::signedDecimal:
            return rangeWithLaw (lowerBound, upperBound, linearFromNormalised, linearToNormalised);
        case ParameterUnit::decimal:
            return rangeWithLaw (lowerBound, upperBound, squareFromNormalised, squareToNormalised);
        case ParameterUnit::pan:
        case ParameterUnit::offset:
            return rangeWithLaw (-100.0f, 100.0f, symmetricHundredFromNormalised, symmetricHundredToNormalised);
        case ParameterUnit::offsetNegative:
            return rangeWithLaw (-200.0f, 0.0f, linearFromNormalised, linearToNormalised);
    }

    return { lowerBound, upperBound };
}

UnitTextFunctions makeUnitTextFunctions (ParameterUnit unit)
{
    switch (unit)
    {
        case ParameterUnit::percent: return textFunctions (percentText, percentValue);
        case ParameterUnit::bipolarPercent: return textFunctions (bipolarPercentText, bipolarPercentValue);
        case ParameterUnit::gain: return textFunctions (decibelTextWithSilence, decibelValue);
        case ParameterUnit::gainLog: return textFunctions (decibelText, decibelValue);
        case ParameterUnit::frequency:
        case ParameterUnit::frequencyQuartic: return textFunctions (frequencyText, frequencyValue);
        case ParameterUnit::signedDecimal: return textFunctions (signedOneDecimalText, readNumber);
        case ParameterUnit::decimal: return textFunctions (oneDecimalText, readNumber);
        case ParameterUnit::pan: return textFunctions (panText, panValue);
        case ParameterUnit::width: return textFunctions (widthText, widthValue);
        case ParameterUnit::offset:
        case ParameterUnit::offsetNegative: return textFunctions (offsetText, offsetValue);
    }

    return {};
}
} // namespace halvex
