/*
 * Exposes a two-state host parameter whose value is kept as a float. Its text is shown from a pair
 * of labels and parsed from localised on/off words plus those labels. setValue stores each finite
 * value and passes the parameter's name and the stored value to the change callback. getText and
 * getValueForText go through the boolToText and textToBool lambdas built in the constructor, and
 * readValueForText accepts only text those lambdas recognise. The smoother takes the stored value
 * when syncSmoothers or prepareSmoothers runs.
 */
#include "framework/parameters/HalvexParameterBool.h"

#include <cmath>

namespace halvex
{
namespace
{
juce::StringArray lowerCaseWords (std::initializer_list<const char*> fixedWords, const juce::String& label)
{
    juce::StringArray words;

    // Each fixed word passes through juce::translate first, so the accepted words follow the
    // current localisation.
    for (auto* word : fixedWords)
        words.add (juce::translate (word).toLowerCase());

    // Typed text is compared in lower case, so the label must be too, or "Long" would never match.
    words.add (label.toLowerCase());
    return words;
}
} // namespace

HalvexParameterBool::HalvexParameterBool (const juce::ParameterID& identifier, const juce::String& displayName,
                                          bool defaultState, ValueChangeFunction onChange,
                                          const juce::StringArray& offAndOnLabels)
    : juce::RangedAudioParameter (makeHostParameterID (identifier), displayName),
      boolToText ([this] (bool state, int) { return labels[state ? 1 : 0]; }),
      textToBool ([this] (const juce::String& text)
                  {
                      // On-words are checked first, so a word in both lists reads as on. Unmatched
                      // text falls to getIntValue, so "1" or "2" is on and "0" or "abc" is off.
                      // The text is lower-cased but not trimmed here; readValueForText trims it
                      // before calling.
                      const auto lower = text.toLowerCase();

                      if (onWords.contains (lower))
                          return true;

                      if (offWords.contains (lower))
                          return false;

                      return text.getIntValue() != 0;
                  }),
      defaultValue (defaultState ? 1.0f : 0.0f),
      labels (offAndOnLabels),
      onWords (lowerCaseWords ({ "on", "yes", "true", "enable", "enabled" }, offAndOnLabels[1])),
      offWords (lowerCaseWords ({ "off", "no", "false", "disable", "disabled" }, offAndOnLabels[0])),
      onValueChange (std::move (onChange))
{
    value.store (defaultValue);
}

HalvexParameterBool::HalvexParameterBool (const juce::ParameterID& identifier, bool defaultState,
                                          ValueChangeFunction onChange, const juce::StringArray& offAndOnLabels)
    : HalvexParameterBool (identifier, identifier.getParamID(), defaultState, std::move (onChange), offAndOnLabels)
{
}

HalvexParameterBool::~HalvexParameterBool() = default;

float HalvexParameterBool::getValue() const
{
    return value.load();
}

void HalvexParameterBool::setValue (float newValue)
{
    // NaN or infinite input is dropped without a callback; finite values are stored as given, not
    // rounded to 0 or 1.
    if (! std::isfinite (newValue))
        return;

    value.store (newValue);

    if (onValueChange)
        onValueChange (getName (50), getValue());
}

float HalvexParameterBool::getDefaultValue() const
{
    return defaultValue;
}

int HalvexParameterBool::getNumSteps() const
{
    return 2;
}

bool HalvexParameterBool::isDiscrete() const
{
    return true;
}

bool HalvexParameterBool::isBoolean() const
{
    return true;
}

juce::String HalvexParameterBool::getText (float storedValue, int maximumLength) const
{
    // 0.5 and above shows the on label; 0.4, for example, shows the off label.
    return boolToText (storedValue >= 0.5f, maximumLength);
}

float HalvexParameterBool::getValueForText (const juce::String& text) const
{
    return textToBool (text) ? 1.0f : 0.0f;
}

std::optional<float> HalvexParameterBool::readValueForText (const juce::String& text) const
{
    const auto typed = text.trim();
    const auto lower = typed.toLowerCase();

    // Text that is neither a known word nor accepted by opensWithNumber gives no value, instead of
    // the false that getValueForText would return.
    if (onWords.contains (lower) || offWords.contains (lower) || opensWithNumber (typed))
        return getValueForText (typed);

    return std::nullopt;
}

const juce::NormalisableRange<float>& HalvexParameterBool::getNormalisableRange() const
{
    return range;
}

void HalvexParameterBool::valueChanged (float) {}

void HalvexParameterBool::syncSmoothers() noexcept
{
    smoothedValue.setTarget (value.load());
}

void HalvexParameterBool::prepareSmoothers (double sampleRate) noexcept
{
    // The target is taken from the stored value before prepare runs with smoothingSeconds.
    syncSmoothers();
    smoothedValue.prepare (sampleRate, smoothingSeconds);
}
} // namespace halvex
