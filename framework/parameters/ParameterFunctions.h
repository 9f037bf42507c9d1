#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace halvex
{
/** Turns a parameter value into display text. Receives the value in range units, the same value
    normalised to 0..1, and the longest text the caller wants (0 or less: no limit). */
using ValueToTextFunction = std::function<juce::String (float value, float normalisedValue, int maximumLength)>;

/** Reads typed or host-sent text back into a value in range units; the parameter then limits
    the result to its range. */
using TextToValueFunction = std::function<float (const juce::String& text)>;

/** Called synchronously by a parameter's setValue, on the calling thread, with the parameter's
    name (cut to 50 characters) and its new value. */
using ValueChangeFunction = std::function<void (const juce::String& name, float value)>;

/** The text of a choice index (empty outside the list); the length limit may be ignored. */
using IndexToTextFunction = std::function<juce::String (int index, int maximumLength)>;

/** The index a text names, or -1 when it names none. */
using TextToIndexFunction = std::function<int (const juce::String& text)>;

/** The label of a switch state; the length limit may be ignored. */
using BoolToTextFunction = std::function<juce::String (bool state, int maximumLength)>;

/** The switch state a text names. */
using TextToBoolFunction = std::function<bool (const juce::String& text)>;

/** The leading decimal number of a text, as juce::String::getFloatValue reads it, except that a
    non-finite number ("nan", "inf", or a number too large for a float) counts as no number: 0,
    and that a decimal comma counts as the decimal point ("12,5 ms" is 12.5).
    Every text-to-value function should read its numbers through this. */
float readNumber (const juce::String& text);

/** Whether the text opens, after white space, with a decimal number ("12", "-3.5", ".5 dB",
    "+20%", "1,5") that is finite as a float: a number of its own, not readNumber's stand-in 0
    for a text without one. "inf" and "nan" are no numbers here. */
bool opensWithNumber (const juce::String& text);

/** Truncates toward zero like a cast to int, but defined for every input: NaN gives 0 and values
    beyond the int range saturate. */
int truncateToInt (float value) noexcept;

/** The nearest whole number when the value lies within float rounding noise of it (a relative
    1e-5), else the value itself.

    A typed whole number ("53%", "63Hz") comes back from a parameter's range and the float
    arithmetic of its text a few float steps off, often just below itself. Display texts judge
    their whole-number forms and limits on this, so the text reads back as itself, while a true
    fraction such as 52.999 stays what it is. */
float withoutRoundingNoise (float value) noexcept;

/** The whole-number form of a display text: truncateToInt of withoutRoundingNoise, so 52.999
    shows 52 and 52.9999962 (53 after float rounding) shows 53. */
int truncateForDisplay (float value) noexcept;

/** The value with the given number of decimals, the last one the nearest. A value that rounds to
    zero shows no minus sign: "-0.0" would read back as 0, which shows "0.0". */
juce::String decimalText (float value, int decimals);
} // namespace halvex
