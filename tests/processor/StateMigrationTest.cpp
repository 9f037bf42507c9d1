/*
 * Unit tests for TolvaneStateMigration, which is built from a stored version string and reads
 * values out of settings XML, converting them when the version calls for it. The tests look up
 * parameter names such as "IR Start" where the XML holds "IRStart", and pass a default that is
 * used when the attribute is missing. Spring types are read by number for older versions and by
 * name for newer ones.
 */
#include "plugin/processor/TolvaneStateMigration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Every value goes in through var::toString, so numbers reach the reader as attribute text.
juce::XmlElement makeState (std::initializer_list<std::pair<const char*, juce::var>> attributes)
{
    juce::XmlElement xml ("Tolvane_SETTINGS");
    for (const auto& [name, value] : attributes)
        xml.setAttribute (name, value.toString());
    return xml;
}

TEST (StateMigration, PreDelayIsHalvedForTheOldestVersions)
{
    const auto xml = makeState ({ { "Pre-Delay", 0.6 } });

    // A stored 0.6 reads as 0.3 only for "noversion" and 1.0.0.
    EXPECT_DOUBLE_EQ (TolvaneStateMigration ("noversion").readValue (xml, "Pre-Delay", 0.0), 0.3);
    EXPECT_DOUBLE_EQ (TolvaneStateMigration ("1.0.0").readValue (xml, "Pre-Delay", 0.0), 0.3);
    EXPECT_DOUBLE_EQ (TolvaneStateMigration ("1.1.0").readValue (xml, "Pre-Delay", 0.0), 0.6);
    EXPECT_DOUBLE_EQ (TolvaneStateMigration ("1.3.5").readValue (xml, "Pre-Delay", 0.0), 0.6);
}

TEST (StateMigration, ImpulseEditsAreConvertedForNoVersionAnd110Only)
{
    const auto xml = makeState ({ { "IRStart", 0.25 }, { "IRPitch", 0.3 }, { "IRFadeOutCurve", 0.1 } });

    // Only these two versions convert. Start 0.25 reads as 0.5 (a square root), pitch 0.3 as 0.7,
    // and fade-out curve 0.1 as 0.9.
    for (const char* version : { "noversion", "1.1.0" })
    {
        const TolvaneStateMigration migration (version);
        EXPECT_NEAR (migration.readValue (xml, "IR Start", 0.0), 0.5, 1.0e-7) << version;
        EXPECT_NEAR (migration.readValue (xml, "IR Pitch", 0.5), 0.7, 1.0e-12) << version;
        EXPECT_NEAR (migration.readValue (xml, "IR Fade Out Curve", 0.5), 0.9, 1.0e-12) << version;
    }

    for (const char* version : { "1.0.0", "1.1.5", "1.1.6", "1.3.5" })
    {
        const TolvaneStateMigration migration (version);
        EXPECT_DOUBLE_EQ (migration.readValue (xml, "IR Start", 0.0), 0.25) << version;
        EXPECT_DOUBLE_EQ (migration.readValue (xml, "IR Pitch", 0.5), 0.3) << version;
    }
}

// A missing attribute yields its default, and the conversion must map that default back to itself;
// for example, pitch 0.5 and fade-in 0 stay as they are.
TEST (StateMigration, MissingAttributesMigrateTheirDefaultsToThemselves)
{
    const juce::XmlElement empty ("Tolvane_SETTINGS");
    const TolvaneStateMigration migration ("noversion");

    EXPECT_NEAR (migration.readValue (empty, "IR Pitch", 0.5), 0.5, 1.0e-12);
    EXPECT_NEAR (migration.readValue (empty, "IR Fade In", 0.0), 0.0, 1.0e-12);
    EXPECT_DOUBLE_EQ (migration.readValue (empty, "Input", 0.5), 0.5);
}

TEST (StateMigration, NegativeSquareRootsBecomeNonFinite)
{
    const auto xml = makeState ({ { "IRStart", -1.0 } });
    // A negative value under a square root yields NaN, which the processor's load then turns into
    // the default.
    EXPECT_TRUE (std::isnan (TolvaneStateMigration ("1.1.0").readValue (xml, "IR Start", 0.0)));
}

TEST (StateMigration, OlderSpringTypesAreMappedByTheirNumber)
{
    struct Case
    {
        const char* stored;
        const char* expected;
    };

    // Known numbers pick their model. An unknown number, non-numeric text or NaN all give GBS
    // (mono).
    for (const auto& c : { Case { "0", "GBS (mono)" }, Case { "0.1", "HR-12" }, Case { "0.2", "RA-844" },
                           Case { "0.3", "RV-1" }, Case { "0.5", "GBS (mono)" }, Case { "abc", "GBS (mono)" } })
    {
        const auto xml = makeState ({ { "SpringType", c.stored } });
        EXPECT_EQ (TolvaneStateMigration ("1.1.6").readSpringTypeName (xml, "Spring Type"), juce::String (c.expected))
            << c.stored;
    }

    EXPECT_EQ (TolvaneStateMigration::modelNameForLegacyValue (std::nan ("")), "GBS (mono)");
}

TEST (StateMigration, CurrentSpringTypesAreReadByName)
{
    const TolvaneStateMigration migration ("1.3.5");

    // Names match case-insensitively to a full model name. An unknown name comes back unchanged,
    // and a missing attribute gives an empty string.
    EXPECT_EQ (migration.readSpringTypeName (makeState ({ { "SpringType", "re-201" } }), "Spring Type"), "RE-201 (dark)");
    EXPECT_EQ (migration.readSpringTypeName (makeState ({ { "SpringType", "Twin" } }), "Spring Type"), "Twin");
    EXPECT_EQ (migration.readSpringTypeName (makeState ({ { "SpringType", "0.1" } }), "Spring Type"), "0.1");
    EXPECT_EQ (migration.readSpringTypeName (juce::XmlElement ("Tolvane_SETTINGS"), "Spring Type"), "");
}
} // namespace
