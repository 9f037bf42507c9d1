#include "framework/parameters/ParameterFunctions.h"

#include <cmath>
#include <limits>

namespace halvex
{
float readNumber (const juce::String& text) noexcept
{
    const float number = text.getFloatValue();
    return std::isfinite (number) ? number : 0.0f;
}

bool opensWithNumber (const juce::String& text) noexcept
{
    auto position = text.getCharPointer().findEndOfWhitespace();

    if (*position == '+' || *position == '-')
        ++position;

    if (*position == '.')
        ++position;

    return juce::CharacterFunctions::isDigit (*position) && std::isfinite (text.getFloatValue());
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
} // namespace halvex
