#include "framework/parameters/HalvexParameterFloat.h"

#include <cmath>

namespace halvex
{
namespace
{
// Enough decimals to show every step of the interval; 7 when the range is continuous.
int decimalsForInterval (float interval)
{
    if (interval == 0.0f)
        return 7;

    if (juce::approximatelyEqual (interval - std::floor (interval), 0.0f))
        return 0;

    auto scaled = std::llabs (std::llround ((double) interval * 1.0e7));
    int decimals = 7;

    while (decimals > 0 && scaled % 10 == 0)
    {
        scaled /= 10;
        --decimals;
    }

    return decimals;
}

ValueToTextFunction makeDefaultValueToText (float interval)
{
    return [decimals = decimalsForInterval (interval)] (float value, float, int maximumLength)
    {
        auto text = decimalText (value, decimals);
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    };
}
} // namespace

HalvexParameterFloat::HalvexParameterFloat (const juce::ParameterID& identifier, ValueChangeFunction onChange,
                                            ParameterUnit unit, float lowerBound, float upperBound)
    : HalvexParameterFloat (identifier, std::move (onChange), unit, false, 0.5f, lowerBound, upperBound)
{
}

HalvexParameterFloat::HalvexParameterFloat (const juce::ParameterID& identifier, ValueChangeFunction onChange,
                                            ParameterUnit unit, bool metaFlag, float normalisedDefault,
                                            float lowerBound, float upperBound)
    : HalvexParameterFloat (identifier, normalisedDefault, makeUnitRange (unit, lowerBound, upperBound),
                            makeUnitTextFunctions (unit), std::move (onChange), metaFlag)
{
}

HalvexParameterFloat::HalvexParameterFloat (const juce::ParameterID& identifier, float normalisedDefault,
                                            juce::NormalisableRange<float> valueRange,
                                            ValueToTextFunction valueToTextFunction,
                                            TextToValueFunction textToValueFunction,
                                            ValueChangeFunction onChange, bool metaFlag)
    : HalvexParameterFloat (identifier, normalisedDefault, std::move (valueRange),
                            UnitTextFunctions { std::move (valueToTextFunction), std::move (textToValueFunction) },
                            std::move (onChange), metaFlag)
{
}

HalvexParameterFloat::HalvexParameterFloat (const juce::ParameterID& identifier, float normalisedDefault,
                                            juce::NormalisableRange<float> valueRange, UnitTextFunctions texts,
                                            ValueChangeFunction onChange, bool metaFlag)
    : juce::RangedAudioParameter (makeHostParameterID (identifier), identifier.getParamID()),
      range (std::move (valueRange)),
      valueToText (texts.valueToText ? std::move (texts.valueToText) : makeDefaultValueToText (range.interval)),
      textToValue (texts.textToValue ? std::move (texts.textToValue) : TextToValueFunction (readNumber)),
      onValueChange (std::move (onChange)),
      isMeta (metaFlag)
{
    defaultValue = convertFrom0to1 (normalisedDefault);
    value.store (defaultValue);

    // Tells the owner the parameter exists, so its first block applies it even when no host ever changes it.
    if (onValueChange)
        onValueChange (getName (50), getValue());

    setValue (normalisedDefault);

    // Nothing else can see the parameter yet, so the constructing thread may hand over.
    syncSmoothers();
}

HalvexParameterFloat::~HalvexParameterFloat() = default;

float HalvexParameterFloat::getValue() const
{
    return convertTo0to1 (value.load());
}

void HalvexParameterFloat::setValue (float newNormalisedValue)
{
    if (! std::isfinite (newNormalisedValue))
        return;

    publishedNormalisedValue.store (newNormalisedValue);
    value.store (convertFrom0to1 (newNormalisedValue));

    if (onValueChange)
        onValueChange (getName (50), getValue());
}

float HalvexParameterFloat::getDefaultValue() const
{
    return convertTo0to1 (defaultValue);
}

int HalvexParameterFloat::getNumSteps() const
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String HalvexParameterFloat::getText (float normalisedValue, int maximumLength) const
{
    if (std::isnan (normalisedValue))
        normalisedValue = 0.0f;

    return valueToText (convertFrom0to1 (normalisedValue), normalisedValue, maximumLength);
}

float HalvexParameterFloat::getValueForText (const juce::String& text) const
{
    // A text function of the owner's may still produce NaN; like a text without a number it reads as 0.
    const float parsed = textToValue (text);
    return convertTo0to1 (std::isnan (parsed) ? 0.0f : parsed);
}

std::optional<float> HalvexParameterFloat::readValueForText (const juce::String& text) const
{
    const auto typed = text.trim();
    const float normalised = getValueForText (typed);

    // A word reads back as itself only where the parameter shows it: any other word would read
    // as the text functions' stand-in for no number (0 dB, 0 %, mono).
    if (opensWithNumber (typed) || getText (normalised, 0).trim().equalsIgnoreCase (typed))
        return normalised;

    return std::nullopt;
}

bool HalvexParameterFloat::isMetaParameter() const
{
    return isMeta;
}

const juce::NormalisableRange<float>& HalvexParameterFloat::getNormalisableRange() const
{
    return range;
}

void HalvexParameterFloat::valueChanged (float) {}

void HalvexParameterFloat::syncSmoothers() noexcept
{
    smoothedNormalisedValue.setTarget (publishedNormalisedValue.load());
    smoothedValue.setTarget (value.load());
}

void HalvexParameterFloat::prepareSmoothers (double sampleRate) noexcept
{
    syncSmoothers();
    smoothedValue.prepare (sampleRate, smoothingSeconds);
    smoothedNormalisedValue.prepare (sampleRate, smoothingSeconds);
}
} // namespace halvex
