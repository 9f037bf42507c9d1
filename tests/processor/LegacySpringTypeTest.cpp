// States written before "Spring Type" was stored by name held its normalised value over a list
// of ten units. Every row of that list, at its bound and just past it, must select the unit it
// always selected, through the whole host-state load.

#include "ProcessorTestSupport.h"
#include "plugin/processor/TolvaneStateMigration.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
using namespace tolvane::test;

struct LegacyRow
{
    double upperBound;
    const char* name;
};

const LegacyRow legacyRows[] = {
    { 0.0001, "GBS (mono)" }, { 0.0333344, "RE-201 (dark)" }, { 0.0666678, "SR-202W" }, { 0.100002, "HR-12" },
    { 0.133335, "A-199" },    { 0.166669, "REV-25" },         { 0.200002, "RA-844" },  { 0.233335, "Audition" },
    { 0.266668, "GBS (stereo)" }, { 0.300002, "RV-1" },
};

constexpr int numRows = (int) std::size (legacyRows);

/** The versions that stored the number; later ones store the name. */
const char* const legacyVersions[] = { nullptr, "1.0.0", "1.1.0", "1.1.5", "1.1.6" };

/** Exact text of a double, so a value one step past a bound stays past it in the XML. */
juce::String exactText (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

/** Past a bound by far less than any stored value's precision, yet by more than the last
    digit that JUCE's number reader keeps. */
double justAbove (double value)
{
    return value + 1.0e-9;
}

/** Every stored value worth trying, with the unit it must select. */
std::vector<std::pair<juce::String, juce::String>> legacyCases()
{
    std::vector<std::pair<juce::String, juce::String>> cases;

    for (int row = 0; row < numRows; ++row)
    {
        const auto nextName = row + 1 < numRows ? legacyRows[row + 1].name : legacyRows[0].name;
        cases.emplace_back (exactText (legacyRows[row].upperBound), legacyRows[row].name);
        cases.emplace_back (exactText (justAbove (legacyRows[row].upperBound)), nextName);
        // What those versions actually wrote for the row: its index over thirty, in single precision.
        cases.emplace_back (juce::String ((double) ((float) row / 30.0f)), legacyRows[row].name);
    }

    for (const auto& [text, name] : { std::pair { "-0.5", "GBS (mono)" }, std::pair { "1", "GBS (mono)" },
                                      std::pair { "0.7", "GBS (mono)" }, std::pair { "RV-1", "GBS (mono)" },
                                      std::pair { "", "GBS (mono)" } })
        cases.emplace_back (text, name);

    return cases;
}

juce::MemoryBlock legacyState (const char* version, const juce::String& springType)
{
    juce::XmlElement xml ("Tolvane_SETTINGS");
    xml.setAttribute ("SpringType", springType);
    if (version != nullptr)
        xml.setAttribute ("Version", version);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

//==============================================================================
TEST (LegacySpringType, EveryRowHoldsUpToItsBoundAndNoFurther)
{
    for (const auto& [text, name] : legacyCases())
        EXPECT_EQ (TolvaneStateMigration::modelNameForLegacyValue (text.getDoubleValue()), name) << text;

    EXPECT_EQ (TolvaneStateMigration::modelNameForLegacyValue (std::nan ("")), "GBS (mono)");
    EXPECT_EQ (TolvaneStateMigration::modelNameForLegacyValue (std::numeric_limits<double>::infinity()), "GBS (mono)");
}

class LegacySpringTypeOnLoad : public ProcessorTest
{
};

TEST_F (LegacySpringTypeOnLoad, EveryLegacyVersionSelectsTheUnitItsRowNames)
{
    // Not prepared: a host-state load then only selects the unit, so many loads stay quick.
    TolvaneAudioProcessor processor;
    const auto cases = legacyCases();

    for (const char* version : legacyVersions)
    {
        for (const auto& [text, name] : cases)
        {
            SCOPED_TRACE ((version != nullptr ? juce::String (version) : juce::String ("no version")) + ", SpringType \""
                          + text + "\"");

            // Start away from the expected unit, so a load that changes nothing cannot pass.
            const int expected = processor.springTypeNames.indexOf (name);
            ASSERT_GE (expected, 0) << name << " is no longer a unit";
            processor.springType->setValueNotifyingHost (processor.springType->getValueForText (
                processor.springTypeNames[expected == 5 ? 6 : 5]));

            const auto state = legacyState (version, text);
            processor.setStateInformation (state.getData(), (int) state.getSize());

            EXPECT_EQ (processor.springType->getIndex(), expected);
            EXPECT_EQ (processor.currentModelIndex.load(), expected);
        }
    }
}

TEST_F (LegacySpringTypeOnLoad, TheCurrentVersionReadsNamesNotNumbers)
{
    TolvaneAudioProcessor processor;

    struct Case
    {
        const char* stored;
        int expected;
    };

    for (const auto& c : { Case { "RE-201", 1 }, Case { "re-201", 1 }, Case { "HR-12", 3 }, Case { "Synthi", 22 },
                           Case { "off", 23 }, Case { "0.1", 0 }, Case { "hr-12", 0 }, Case { "", 0 } })
    {
        processor.springType->setValueNotifyingHost (processor.springType->getValueForText ("REV-25"));
        const auto state = legacyState ("1.3.5", c.stored);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (processor.springType->getIndex(), c.expected) << c.stored;
    }
}
} // namespace
