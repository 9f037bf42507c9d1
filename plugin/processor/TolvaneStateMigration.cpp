#include "plugin/processor/TolvaneStateMigration.h"

#include <cmath>

namespace
{
const juce::StringArray invertedImpulseEdits { "IR Pitch", "IR Fade Out", "IR Fade In Curve", "IR Fade Out Curve" };
const juce::StringArray squaredImpulseEdits { "IR Fade In", "IR Start" };
} // namespace

TolvaneStateMigration::TolvaneStateMigration (const juce::String& storedVersion)
{
    const bool noVersion = storedVersion == "noversion";
    halvesPreDelay = noVersion || storedVersion == "1.0.0";
    convertsImpulseEdits = noVersion || storedVersion == "1.1.0";
    springTypeByNumber = noVersion || storedVersion == "1.0.0" || storedVersion == "1.1.0"
                         || storedVersion == "1.1.5" || storedVersion == "1.1.6";
}

juce::String TolvaneStateMigration::attributeNameFor (const juce::String& parameterName)
{
    return parameterName.removeCharacters (" ");
}

TolvaneStateMigration::Rule TolvaneStateMigration::ruleFor (const juce::String& parameterName) const
{
    if (halvesPreDelay && parameterName.equalsIgnoreCase ("Pre-Delay"))
        return Rule::halved;

    if (convertsImpulseEdits && invertedImpulseEdits.contains (parameterName, true))
        return Rule::inverted;

    if (convertsImpulseEdits && squaredImpulseEdits.contains (parameterName, true))
        return Rule::squareRoot;

    return Rule::asStored;
}

double TolvaneStateMigration::readValue (const juce::XmlElement& xml, const juce::String& parameterName,
                                         double normalisedDefault) const
{
    const auto attribute = attributeNameFor (parameterName);

    switch (ruleFor (parameterName))
    {
        case Rule::halved:
            return xml.getDoubleAttribute (attribute, normalisedDefault) * 0.5;
        case Rule::inverted:
            return 1.0 - xml.getDoubleAttribute (attribute, 1.0 - normalisedDefault);
        case Rule::squareRoot:
            return (double) std::sqrt ((float) xml.getDoubleAttribute (attribute, normalisedDefault));
        case Rule::asStored:
            break;
    }

    return xml.getDoubleAttribute (attribute, normalisedDefault);
}

juce::String TolvaneStateMigration::readSpringTypeName (const juce::XmlElement& xml, const juce::String& parameterName) const
{
    const auto attribute = attributeNameFor (parameterName);

    if (springTypeByNumber)
        return modelNameForLegacyValue (xml.getDoubleAttribute (attribute, 0.0));

    const auto name = xml.getStringAttribute (attribute);
    return name.equalsIgnoreCase ("RE-201") ? juce::String ("RE-201 (dark)") : name;
}

juce::String TolvaneStateMigration::modelNameForLegacyValue (double normalised)
{
    struct LegacyChoice
    {
        double upperBound;
        const char* name;
    };

    static constexpr LegacyChoice legacyChoices[] = {
        { 0.0001, "GBS (mono)" },       { 0.0333344, "RE-201 (dark)" }, { 0.0666678, "SR-202W" },
        { 0.100002, "HR-12" },          { 0.133335, "A-199" },          { 0.166669, "REV-25" },
        { 0.200002, "RA-844" },         { 0.233335, "Audition" },       { 0.266668, "GBS (stereo)" },
        { 0.300002, "RV-1" },
    };

    for (const auto& choice : legacyChoices)
        if (normalised <= choice.upperBound)
            return choice.name;

    return legacyChoices[0].name;
}
