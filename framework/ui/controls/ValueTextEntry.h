#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace halvex
{
/** Whether a typed value text means a value of `parameter`: it holds a digit, or it is one of
    the parameter's own words ("-inf", "Center", "off"...), that is, it reads back to itself.
    Anything else (empty, "abc") would read as the parameter's fallback value, typically its
    minimum, so value entries leave the parameter unchanged for it. */
bool isReadableValueText (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace halvex
