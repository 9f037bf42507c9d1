#pragma once

#include "framework/parameters/ParameterFunctions.h"
#include "framework/parameters/ParameterUnit.h"
#include "framework/parameters/RampedValue.h"
#include "framework/parameters/SmoothedParameter.h"
#include "framework/parameters/ValueTextReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace halvex
{
/** A continuous, host-automatable parameter.

    The value lives in range units in an atomic float; hosts see it normalised through `range`.
    setValue may be called from any thread: it stores the value, publishes the smoother targets
    and calls the on-change function synchronously on the calling thread. A non-finite value is
    ignored. The audio thread draws `smoothedValue` (range units) or `smoothedNormalisedValue`
    (the normalised value exactly as set) per sample, after syncSmoothers (see SmoothedParameter).

    A text names a value when it opens with a number (limited to the range, like any typed
    number) or when it is, in any letter case, a word the parameter shows itself for the value it
    reads as ("-inf", "Center", "mono", "off", "wide"). */
class HalvexParameterFloat : public juce::RangedAudioParameter,
                             public SmoothedParameter,
                             public ValueTextReader
{
public:
    /** By unit: range and texts from the unit code, normalised default 0.5, not meta. */
    HalvexParameterFloat (const juce::ParameterID& identifier, ValueChangeFunction onChange,
                          ParameterUnit unit, float lowerBound, float upperBound);

    /** By unit, with a meta flag and a normalised default. */
    HalvexParameterFloat (const juce::ParameterID& identifier, ValueChangeFunction onChange,
                          ParameterUnit unit, bool metaFlag, float normalisedDefault,
                          float lowerBound, float upperBound);

    /** Explicit range and text functions. An empty value-to-text function shows the value with as
        many decimals as the range's interval needs (7 without an interval); an empty text-to-value
        function reads the leading number of the text. */
    HalvexParameterFloat (const juce::ParameterID& identifier, float normalisedDefault,
                          juce::NormalisableRange<float> valueRange, ValueToTextFunction valueToTextFunction,
                          TextToValueFunction textToValueFunction, ValueChangeFunction onChange,
                          bool metaFlag);

    ~HalvexParameterFloat() override;

    /** The current value in range units (not normalised). Safe on any thread. */
    float get() const noexcept { return value.load(); }

    float getValue() const override;
    void setValue (float newNormalisedValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    std::optional<float> readValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    /** Hook for subclasses, given a value in range units; does nothing here, and setValue does
        not call it. */
    virtual void valueChanged (float newValue);

    void syncSmoothers() noexcept override;
    void prepareSmoothers (double sampleRate) noexcept override;

    const juce::NormalisableRange<float> range;

    /** Smoothers of the value and of the normalised value. They belong to the thread that draws
        them (the audio thread); other threads must not touch them. */
    RampedFloat smoothedValue;
    RampedFloat smoothedNormalisedValue;

private:
    HalvexParameterFloat (const juce::ParameterID& identifier, float normalisedDefault,
                          juce::NormalisableRange<float> valueRange, UnitTextFunctions texts,
                          ValueChangeFunction onChange, bool metaFlag);

    std::atomic<float> value { 0.0f };
    float defaultValue = 0.0f;
    ValueToTextFunction valueToText;
    TextToValueFunction textToValue;
    ValueChangeFunction onValueChange;
    bool isMeta = false;

    // The normalised value of the latest setValue, waiting for the audio thread's next sync.
    std::atomic<float> publishedNormalisedValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexParameterFloat)
};
} // namespace halvex
