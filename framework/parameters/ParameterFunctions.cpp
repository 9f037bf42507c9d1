#include "framework/parameters/ParameterFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvex
{
namespace
{
// Many locales write decimals with a comma. A comma stands for the point only where the leading
// number's point could stand: after its whole digits (if any) and before a digit.
juce::String withDecimalPoint (const juce::String& text)
{
    auto position = text.getCharPointer();
    int index = 0;

    const auto advance = [&] { ++position; ++index; };

    while (juce::CharacterFunctions::isWhitespace (*position))
        advance();

    if (*position == '+' || *position == '-')
        advance();

    while (juce::CharacterFunctions::isDigit (*position))
        advance();

    if (*position == ',' && juce::CharacterFunctions::isDigit (position[1]))
        return text.replaceSection (index, 1, ".");

    return text;
}
} // namespace

float readNumber (const juce::String& text)
{
    const float number = withDecimalPoint (text).getFloatValue();
    return std::isfinite (number) ? number : 0.0f;
}

bool opensWithNumber (const juce::String& text)
{
    const auto withPoint = withDecimalPoint (text);
    auto position = withPoint.getCharPointer().findEndOfWhitespace();

    if (*position == '+' || *position == '-')
        ++position;

    if (*position == '.')
        ++position;

    return juce::CharacterFunctions::isDigit (*position) && std::isfinite (withPoint.getFloatValue());
}

int truncateToInt (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    // Both limits are exactly representable as floats, unlike INT_MAX itself.
    constexpr float lowest = -2147483648.0f;
    constexpr float beyondHighest = 2147483648.0f;

    if (value <= lowest)
        return std::numeric_limits<int>::min();

    if (value >= beyondHighest)
        return std::numeric_limits<int>::max();

    return static_cast<int> (value);
}

float withoutRoundingNoise (float value) noexcept
{
    // The way back from a typed text adds about 1e-6 of relative error at worst (the logarithmic
    // ranges); a tenfold margin still leaves 52.999 a fraction.
    constexpr double relativeNoise = 1.0e-5;

    const double nearest = std::round ((double) value);
    const bool withinNoise = std::abs ((double) value - nearest) <= relativeNoise * std::max (1.0, std::abs (nearest));
    return withinNoise ? (float) nearest : value;
}

int truncateForDisplay (float value) noexcept
{
    return truncateToInt (withoutRoundingNoise (value));
}

juce::String decimalText (float value, int decimals)
{
    const juce::String text (value, decimals);
    return text.startsWithChar ('-') && text.getDoubleValue() == 0.0 ? text.substring (1) : text;
}
} // namespace halvex
