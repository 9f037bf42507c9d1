/*
 * Checks parameter texts in both directions: what a normalised value shows, and what typed text
 * reads back as. The first group calls the static converters of TolvaneParameterTexts directly and
 * pins their named positions, truncation, units, decimal commas and non-finite input. The second
 * goes through the processor's parameters as a host would: every parameter must be a
 * ValueTextReader, every text shown at 31 positions must be accepted, and a table of typed texts
 * is either refused or read to a value with a known text. The third walks every parameter in 20000
 * steps and requires each shown text to read back to a value that shows the same text.
 */
#include "plugin/processor/TolvaneParameterTexts.h"

#include "ProcessorTestSupport.h"
#include "framework/parameters/ValueTextReader.h"

#include <gtest/gtest.h>

namespace
{
using Texts = TolvaneParameterTexts;

// One row for the converter tests: a normalised position and the text it must show.
struct TextCase
{
    float normalised;
    const char* text;
};

TEST (ParameterTexts, StereoWidthShowsNamedPositionsAndTruncatedPercent)
{
    // The percentage is the normalised value times 100, truncated: 0.999 shows 99%, not 100%, and
    // 0.505 gives 50, which shows "off" just as 0.5 does.
    for (const auto& c : { TextCase { 0.0f, "mono" }, TextCase { 0.25f, "25%" }, TextCase { 0.5f, "off" },
                           TextCase { 0.505f, "off" }, TextCase { 0.999f, "99%" }, TextCase { 1.0f, "wide" } })
        EXPECT_EQ (Texts::stereoWidthToText (c.normalised, c.normalised, 0), juce::String (c.text)) << c.normalised;
}

TEST (ParameterTexts, StereoWidthReadsNamesInAnyCaseAndPercentages)
{
    // Names match in any case, and a text that is neither a name nor a number reads as 0, the
    // "mono" position.
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("Wide"), 1.0f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("WIDE"), 1.0f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("Mono"), 0.0f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("OFF"), 0.5f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("35%"), 0.35f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("nonsense"), 0.0f);
}

TEST (ParameterTexts, PreDelayIsMillisecondsOfTwoHundred)
{
    // The shown milliseconds are the normalised value times 200: 0.5 gives 100ms, and reading 50
    // with or without "ms" gives 50 / 200 = 0.25.
    EXPECT_EQ (Texts::preDelayToText (0.5f, 0.5f, 0), "100ms");
    EXPECT_EQ (Texts::preDelayToText (0.0f, 0.0f, 0), "0ms");
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("50"), 0.25f);
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("50ms"), 0.25f);
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("300"), 1.5f); // the parameter limits it to 1
    EXPECT_EQ (Texts::preDelayToText (0.525f, 0.525f, 0), "105ms"); // 0.525f * 200 is 104.999996
    // A value a hair under a whole millisecond only by float error shows that whole number, while
    // one short by about 0.002 ms shows the one below.
    EXPECT_EQ (Texts::preDelayToText (0.52499f, 0.52499f, 0), "104ms");
}

TEST (ParameterTexts, MidQShowsOneDecimal)
{
    // In both cases the shown Q is the first argument with one decimal, whatever the second
    // argument is.
    EXPECT_EQ (Texts::midQToText (1.0f, 0.5f, 0), "1.0");
    EXPECT_EQ (Texts::midQToText (0.5f, 0.0f, 0), "0.5");
    // Reading gives the Q itself, not a normalised position, and does not limit it to the
    // parameter's range.
    EXPECT_FLOAT_EQ (Texts::textToMidQ ("3"), 3.0f);
}

TEST (ParameterTexts, ADecimalCommaIsTheDecimalPoint)
{
    // In every reader a comma works as the decimal point, also with a unit after the number: "12,5
    // ms" reads as 12.5 / 200.
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("12,5 ms"), 12.5f / 200.0f);
    EXPECT_FLOAT_EQ (Texts::textToMidQ ("1,5"), 1.5f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("35,5%"), 0.355f);
    EXPECT_NEAR (Texts::textToIrPitch ("1,5x"), 0.5f - 0.5f / 14.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (Texts::textToIrPitch ("0,75x"), 0.75f);
}

TEST (ParameterTexts, IrPitchShowsTheSpeedRatio)
{
    // The middle position is 1x; above it the ratio falls to 0.50x at 1.0, below it the ratio
    // rises to 8.00x at 0.
    EXPECT_EQ (Texts::irPitchToText (0.5f, 0.5f, 0), "1.00x");
    EXPECT_EQ (Texts::irPitchToText (1.0f, 1.0f, 0), "0.50x");
    EXPECT_EQ (Texts::irPitchToText (0.0f, 0.0f, 0), "8.00x");
}

TEST (ParameterTexts, IrPitchReadsRatiosBackToTheirPosition)
{
    // From 1x upwards each whole step of ratio moves 1/14 down from 0.5: 2x gives 0.5 − 1/14 and
    // 8x gives 0.5 − 7/14 = 0; a ratio under 1 reads without the "x", and 0.5 reads as 1.0.
    EXPECT_NEAR (Texts::textToIrPitch ("2x"), 0.5f - 1.0f / 14.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (Texts::textToIrPitch ("0.5"), 1.0f);
    EXPECT_NEAR (Texts::textToIrPitch ("8x"), 0.0f, 1.0e-6f);
    EXPECT_LT (Texts::textToIrPitch ("10x"), 0.0f); // the parameter limits it to 0
}

TEST (ParameterTexts, NonFiniteTextsReadAsNoNumber)
{
    // Non-finite numbers read as 0 rather than passing a NaN or infinity on to the parameter.
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("nan"), 0.0f);
    EXPECT_FLOAT_EQ (Texts::textToMidQ ("inf"), 0.0f);
}
} // namespace

namespace
{
using TypedTexts = tolvane::test::ProcessorTest;

// Null when the parameter found under this name is not a ValueTextReader.
const halvex::ValueTextReader* readerOf (TolvaneAudioProcessor& processor, const juce::String& name)
{
    return dynamic_cast<const halvex::ValueTextReader*> (tolvane::test::findParameter (processor, name));
}

/** Hosts send typed texts back to be read: what a parameter shows, and numbers, are values;
    a text that names none is refused, where it used to select the first unit or 0 dB. */
TEST_F (TypedTexts, EveryShownTextIsReadAndTextsNamingNoValueAreRefused)
{
    TolvaneAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        const auto* reader = dynamic_cast<const halvex::ValueTextReader*> (parameter);
        // Every parameter must implement ValueTextReader; the assertion stops the test at the
        // first one that does not.
        ASSERT_NE (reader, nullptr) << parameter->getName (50);

        // 31 positions from 0 to 1 in steps of 1/30.
        for (int step = 0; step <= 30; ++step)
        {
            const float normalised = (float) step / 30.0f;
            const auto shown = parameter->getText (normalised, 0);
            const auto read = reader->readValueForText (shown);
            // An empty optional means the text was refused, so every text a parameter shows must
            // be accepted.
            ASSERT_TRUE (read.has_value()) << parameter->getName (50) << ": " << shown;

            // Continuous texts are rounded for display; a switch or a choice reads back exactly.
            if (parameter->isDiscrete())
            {
                EXPECT_EQ (parameter->getText (*read, 0), shown) << parameter->getName (50);
            }
        }
    }

    struct TypedCase
    {
        const char* parameter;
        const char* text;
        const char* readsAs; // nullptr: refused
    };

    // readsAs is the text the read value shows: "3" for Mid Q shows "2.0" because it is limited to
    // the range, and "9" for Spring Type is refused although it is a number.
    const TypedCase cases[] = {
        { "Spring Type", "nope", nullptr },
        { "Spring Type", "9", nullptr },
        { "Spring Type", "", nullptr },
        { "Spring Type", "off", "off" },
        { "Spring Type", "RE-201", "RE-201 (dark)" },
        { "Spring Type", "re-201", "RE-201 (dark)" },
        { "HQ", "banana", nullptr },
        { "HQ", "On", "on" },
        { "HQ", "1", "on" },
        { "Decay", "long", "Long" },
        { "Decay", "medium", nullptr },
        { "IR Editor Enable", "Disabled", "disabled" },
        { "Wet", "banana", nullptr },
        { "Wet", "-inf", "-inf" },
        { "Wet", "-6 dB", "-6.0 dB" },
        { "Wet", "+99", "12.0 dB" }, // a number beyond the range is limited to it
        { "Input LP", "2k", "2.0kHz" },
        { "Input LP", "Hz", nullptr },
        { "Stereo Width", "Wide", "wide" },
        { "Stereo Width", "35%", "35%" },
        { "Stereo Width", "stereo", nullptr },
        { "Pre-Delay", "50ms", "50ms" },
        { "Pre-Delay", "ms", nullptr },
        { "Mid Q", "3", "2.0" },
        { "Mid Q", "Q", nullptr },
        { "IR Pitch", "2x", "2.00x" },
        { "IR Pitch", "x", nullptr },
        { "Noise", "10%", "10%" },
        { "Noise", "lots", nullptr },
        { "Mid Q", "1,5", "1.5" },
        { "IR Pitch", "1,5x", "1.50x" },
        { "Input HP", "12,5Hz", "12.50Hz" },
        { "Wet", "-6,5 dB", "-6.5 dB" },
        { "Wet", "-100.0 dB", "-100.0 dB" },
        { "Drive", "53%", "53%" },
        { "Input HP", "63Hz", "63Hz" },
    };

    for (const auto& c : cases)
    {
        const auto* reader = readerOf (processor, c.parameter);
        ASSERT_NE (reader, nullptr) << c.parameter;
        const auto read = reader->readValueForText (c.text);
        // Refusals and acceptances are both checked here, so an accepted text that should be
        // refused fails as well.
        ASSERT_EQ (read.has_value(), c.readsAs != nullptr) << c.parameter << " = " << c.text;

        if (read.has_value())
        {
            // The check compares shown texts, not normalised values, so a value anywhere inside
            // the band of the expected text passes.
            EXPECT_EQ (tolvane::test::findParameter (processor, c.parameter)->getText (*read, 0), juce::String (c.readsAs))
                << c.parameter << " = " << c.text;
        }
    }
}
} // namespace

namespace
{
using RoundTrip = tolvane::test::ProcessorTest;

/** A host shows a parameter's text and lets the user type it back: every text a parameter shows
    must read back to a value that shows the same text, or the value jumps a step on each edit. */
TEST_F (RoundTrip, EveryShownTextReadsBackToAValueThatShowsItAgain)
{
    TolvaneAudioProcessor processor;
    // 20000 steps so that narrow text bands are reached; each parameter's first text is always
    // checked, because previous starts empty.
    constexpr int steps = 20000;
    int failures = 0;

    for (auto* parameter : processor.getParameters())
    {
        juce::String previous;

        for (int step = 0; step <= steps; ++step)
        {
            const auto shown = parameter->getText ((float) step / (float) steps, 0);

            // Only a repeat of the text just shown is skipped; a text that comes back after a
            // different one is checked again.
            if (shown == previous)
                continue;

            previous = shown;
            // This uses getValueForText, the path a host calls, rather than readValueForText.
            const auto again = parameter->getText (parameter->getValueForText (shown), 0);

            if (again != shown)
            {
                // Failures are counted and reported with ADD_FAILURE, so every mismatching text of
                // every parameter is listed instead of only the first.
                ++failures;
                ADD_FAILURE() << parameter->getName (50) << ": " << shown << " reads back as " << again;
            }
        }
    }

    EXPECT_EQ (failures, 0);
}
} // namespace
