#pragma once

#include <juce_core/juce_core.h>

/** Reads parameter values out of a settings element written by this or an older version,
    converting the values whose meaning has changed since. */
class TolvaneStateMigration
{
public:
    explicit TolvaneStateMigration (const juce::String& storedVersion);

    /** The normalised value of a float or two-state parameter, from its attribute (its name
        without spaces); normalisedDefault stands in for a missing attribute. */
    double readValue (const juce::XmlElement& xml, const juce::String& parameterName, double normalisedDefault) const;

    /** The choice text that the stored "Spring Type" stands for. */
    juce::String readSpringTypeName (const juce::XmlElement& xml, const juce::String& parameterName) const;

    /** Older versions stored "Spring Type" as the normalised value of a ten-entry list. */
    static juce::String modelNameForLegacyValue (double normalised);

    static juce::String attributeNameFor (const juce::String& parameterName);

private:
    enum class Rule
    {
        asStored,
        halved,
        inverted,
        squareRoot
    };

    Rule ruleFor (const juce::String& parameterName) const;

    bool halvesPreDelay = false;
    bool convertsImpulseEdits = false;
    bool springTypeByNumber = false;
};
