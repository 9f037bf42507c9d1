#pragma once

#include "framework/parameters/ParameterFunctions.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace halvex
{
/** A unit code gives a float parameter its range law between the normalised value hosts see and
    the parameter's own value, and the functions that turn that value into text and back.

    Ranges have no interval and no snap function, so JUCE's default snapping keeps values inside
    the bounds. Units whose bounds are fixed ignore the bounds their caller gives. */
enum class ParameterUnit : int32_t
{
    percent = 0,          ///< 0..1, pass-through law; "55%"
    bipolarPercent = 1,   ///< 0..1, pass-through law; "+20%", "-20%", "off" at the centre
    gain = 2,             ///< given bounds, gain law (0.5 is unity when lower < 1 < upper); "-6.0 dB", "-inf" at 0
    gainLog = 3,          ///< given bounds (lower above 0), logarithmic law; "-6.0 dB"
    frequency = 4,        ///< given bounds (lower above 0), logarithmic law; "440Hz", "2.5kHz"
    frequencyQuartic = 5, ///< given bounds, quartic law; texts as frequency
    signedDecimal = 6,    ///< given bounds, linear law; "+1.5", "-0.5"
    decimal = 7,          ///< given bounds, square law; "1.5"
    pan = 8,              ///< -100..100, linear law; "30L", "Center", "30R"
    width = 9,            ///< 0..1, pass-through law; "mono", "off", "wide" and percentages between
    offset = 10,          ///< -100..100, linear law; "+5", "-5", "off" near 0
    offsetNegative = 11   ///< -200..0, linear law; texts as offset
};

/** The range of a unit: its bounds and law. For a code outside the table the result is a plain
    linear range over the given bounds. */
juce::NormalisableRange<float> makeUnitRange (ParameterUnit unit, float lowerBound, float upperBound);

/** The display and reading functions of a unit. Both are empty for a code outside the table. */
struct UnitTextFunctions
{
    ValueToTextFunction valueToText;
    TextToValueFunction textToValue;
};

UnitTextFunctions makeUnitTextFunctions (ParameterUnit unit);
} // namespace halvex
