#include "framework/parameters/HalvexParameterChoice.h"

#include "framework/parameters/SmoothedParameter.h"

#include <cmath>

namespace halvex
{
namespace
{
juce::NormalisableRange<float> makeIndexRange (int numChoices)
{
    const float last = (float) juce::jmax (0, numChoices - 1);

    juce::NormalisableRange<float> indexRange {
        0.0f, last,
        [] (float, float end, float proportion) { return juce::jlimit (0.0f, end, proportion * end); },
        [] (float, float end, float index) { return end > 0.0f ? juce::jlimit (0.0f, 1.0f, index / end) : 0.0f; },
        [] (float start, float end, float index) { return (float) juce::roundToInt (juce::jlimit (start, end, index)); }
    };

    indexRange.interval = 1.0f;
    return indexRange;
}
} // namespace

HalvexParameterChoice::HalvexParameterChoice (const juce::ParameterID& identifier, float normalisedDefault,
                                              ValueChangeFunction onChange, const juce::StringArray& choiceTexts,
                                              bool isAutomatableParameter)
    : juce::RangedAudioParameter (makeHostParameterID (identifier), identifier.getParamID()),
      choices (choiceTexts),
      range (makeIndexRange (choiceTexts.size())),
      indexToText ([this] (int index, int) { return choices[index]; }),
      textToIndex ([this] (const juce::String& text)
                   {
                       const int index = choices.indexOf (text);

                       if (index >= 0)
                           return index;

                       for (const auto& former : formerNames)
                           if (former.name.equalsIgnoreCase (text))
                               return former.index;

                       return -1;
                   }),
      onValueChange (std::move (onChange)),
      automatable (isAutomatableParameter)
{
    jassert (choices.size() >= 2);

    defaultValue = convertFrom0to1 (normalisedDefault);
    value.store (defaultValue);
}

HalvexParameterChoice::~HalvexParameterChoice() = default;

void HalvexParameterChoice::storeIndexSilently (int index)
{
    const int limited = juce::jlimit (0, juce::jmax (0, choices.size() - 1), index);
    value.store ((float) limited);
    valueChanged (limited);
}

void HalvexParameterChoice::addFormerName (const juce::String& formerName, int index)
{
    jassert (juce::isPositiveAndBelow (index, choices.size()));
    formerNames.push_back ({ formerName, index });
}

void HalvexParameterChoice::valueChanged (int) {}

float HalvexParameterChoice::getValue() const
{
    return convertTo0to1 (value.load());
}

void HalvexParameterChoice::setValue (float newNormalisedValue)
{
    if (! std::isfinite (newNormalisedValue))
        return;

    value.store (convertFrom0to1 (newNormalisedValue));

    if (onValueChange)
        onValueChange (getName (50), getValue());
}

float HalvexParameterChoice::getDefaultValue() const
{
    return convertTo0to1 (defaultValue);
}

int HalvexParameterChoice::getNumSteps() const
{
    return choices.size();
}

bool HalvexParameterChoice::isDiscrete() const
{
    return true;
}

juce::String HalvexParameterChoice::getText (float normalisedValue, int maximumLength) const
{
    if (std::isnan (normalisedValue))
        normalisedValue = 0.0f;

    return indexToText ((int) convertFrom0to1 (normalisedValue), maximumLength);
}

float HalvexParameterChoice::getValueForText (const juce::String& text) const
{
    // A text that names no choice gives -1, which snaps to the first choice.
    return convertTo0to1 ((float) textToIndex (text));
}

std::optional<float> HalvexParameterChoice::readValueForText (const juce::String& text) const
{
    const int index = textToIndex (text.trim());

    if (index < 0)
        return std::nullopt;

    return convertTo0to1 ((float) index);
}

bool HalvexParameterChoice::isAutomatable() const
{
    return automatable;
}

const juce::NormalisableRange<float>& HalvexParameterChoice::getNormalisableRange() const
{
    return range;
}
} // namespace halvex
