#pragma once

#include "framework/parameters/ParameterFunctions.h"
#include "framework/parameters/RampedValue.h"
#include "framework/parameters/SmoothedParameter.h"
#include "framework/parameters/ValueTextReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace halvex
{
/** A host-automatable on/off switch with a pair of labels (index 0: off, index 1: on).

    The stored value is kept exactly as set (0.7 stays 0.7); it counts as on from 0.5 up.
    Typed text reads as on or off when it matches, in any letter case, one of the labels or the
    words on/yes/true/enable/enabled or off/no/false/disable/disabled; any other text is on when
    its integer value is not 0. Only the words and labels and texts that open with a number name
    a value (see readValueForText). setValue may be called from any thread and calls the on-change
    function on it; a non-finite value is ignored. `smoothedValue` follows the stored value after
    syncSmoothers (see SmoothedParameter), so switches can crossfade. */
class HalvexParameterBool : public juce::RangedAudioParameter,
                            public SmoothedParameter,
                            public ValueTextReader
{
public:
    /** A switch whose display name differs from its identifier. */
    HalvexParameterBool (const juce::ParameterID& identifier, const juce::String& displayName, bool defaultState,
                         ValueChangeFunction onChange, const juce::StringArray& offAndOnLabels);

    /** A switch named by its identifier. */
    HalvexParameterBool (const juce::ParameterID& identifier, bool defaultState,
                         ValueChangeFunction onChange, const juce::StringArray& offAndOnLabels);

    ~HalvexParameterBool() override;

    /** Whether the switch is on (stored value 0.5 or more). Safe on any thread. */
    bool get() const noexcept { return value.load() >= 0.5f; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float storedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    std::optional<float> readValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    /** Hook for subclasses, given a stored value; does nothing here, and setValue does not call
        it. */
    virtual void valueChanged (float newValue);

    void syncSmoothers() noexcept override;
    void prepareSmoothers (double sampleRate) noexcept override;

    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };

    /** The on label for true, the off label for false; empty for a label the list lacks. The
        length limit is not applied. */
    const BoolToTextFunction boolToText;

    /** The state a typed text names, as described above. */
    const TextToBoolFunction textToBool;

    /** Follows the stored value; belongs to the thread that draws it (the audio thread). */
    RampedFloat smoothedValue;

private:
    std::atomic<float> value { 0.0f };
    float defaultValue = 0.0f;
    const juce::StringArray labels;
    const juce::StringArray onWords, offWords;
    ValueChangeFunction onValueChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexParameterBool)
};
} // namespace halvex
