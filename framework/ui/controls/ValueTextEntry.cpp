#include "framework/ui/controls/ValueTextEntry.h"

namespace halvex
{
bool isReadableValueText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto typed = text.trim();

    if (typed.isEmpty())
        return false;

    if (typed.containsAnyOf ("0123456789"))
        return true;

    const auto readBack = parameter.getText (parameter.getValueForText (typed), 64).trim();
    return readBack.equalsIgnoreCase (typed);
}
} // namespace halvex
