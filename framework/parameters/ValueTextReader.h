#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace halvex
{
/** A parameter that can say whether a text names one of its values.

    JUCE's getValueForText must answer every text, so a typo there still moves the parameter
    (to 0 dB, to the first choice, to off). A host that sends a typed text needs a refusal
    instead. Carries no format type: a plug-in layer asks for it when a parameter offers it. */
class ValueTextReader
{
public:
    virtual ~ValueTextReader() = default;

    /** The normalised value the text names, as getValueForText gives it, or nothing when the
        text names no value of the parameter. */
    virtual std::optional<float> readValueForText (const juce::String& text) const = 0;
};
} // namespace halvex
