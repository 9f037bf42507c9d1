/*
 * Unit tests for the three parameter types (float, choice and bool). They check how each type
 * stores a normalised value, reports changes to an optional on-change function, turns values into
 * text and back, and answers host queries. Float and bool parameters hold smoothers that only take
 * a new value when syncSmoothers is called, after prepareSmoothers has set their ramp length for a
 * sample rate. One round-trip test walks each float unit across its normalised range and uses a
 * bisection helper to find the exact floats where the shown text changes. A table lists the texts
 * that are allowed to read back as a named position instead of as themselves.
 */
#include "framework/parameters/HalvexParameterBool.h"
#include "framework/parameters/HalvexParameterChoice.h"
#include "framework/parameters/HalvexParameterFloat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

using halvex::HalvexParameterBool;
using halvex::HalvexParameterChoice;
using halvex::HalvexParameterFloat;
using halvex::ParameterUnit;

namespace
{
// Non-finite inputs used to check that setters refuse them and that text functions fall back to a
// fixed reading.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

/** Records every on-change call. */
struct ChangeLog
{
    // Each entry is the parameter name and the value passed to the on-change function, in call
    // order, so tests can check both the count and the order of calls.
    std::vector<std::pair<juce::String, float>> calls;

    // The returned function captures this log by pointer, so the log must outlive any parameter
    // holding the function; each test declares its log before the parameter for that reason.
    halvex::ValueChangeFunction function()
    {
        return [this] (const juce::String& name, float value) { calls.emplace_back (name, value); };
    }
};

// Builds "Choice 0" up to "Choice count-1"; a count of zero or less gives an empty array.
juce::StringArray numberedChoices (int count)
{
    juce::StringArray choices;
    for (int i = 0; i < count; ++i)
        choices.add ("Choice " + juce::String (i));
    return choices;
}

// A 0.5 to 2 range skewed so that normalised 0.5 maps to 1.0, letting tests tell a plain value
// apart from its normalised form.
juce::NormalisableRange<float> rangeCentredOnOne()
{
    juce::NormalisableRange<float> range { 0.5f, 2.0f };
    range.setSkewForCentre (1.0f);
    return range;
}
} // namespace

//==============================================================================
TEST (HalvexParameterFloat, IdentityDropsSpacesFromTheIdButNotTheName)
{
    // The first field of the identity gives both the ID, with spaces removed, and the display name
    // as written; the second gives the version hint.
    HalvexParameterFloat parameter ({ "Dry Level", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f);
    EXPECT_EQ (parameter.getParameterID(), juce::String ("DryLevel"));
    EXPECT_EQ (parameter.getVersionHint(), 1);
    EXPECT_EQ (parameter.getName (100), juce::String ("Dry Level"));
}

// For a percent parameter over 0 to 1 the default is reported as 0.5, and it is reported twice
// with the name as written, so anything counting calls after construction must clear the log
// first.
TEST (HalvexParameterFloat, ConstructionReportsTheDefaultTwice)
{
    ChangeLog log;
    HalvexParameterFloat parameter ({ "Input Gain", 1 }, log.function(), ParameterUnit::percent, 0.0f, 1.0f);

    ASSERT_EQ (log.calls.size(), 2u);
    for (const auto& call : log.calls)
    {
        EXPECT_EQ (call.first, juce::String ("Input Gain"));
        EXPECT_FLOAT_EQ (call.second, 0.5f);
    }
}

TEST (HalvexParameterFloat, ExplicitRangeHoldsItsDefaultAndSmootherTargets)
{
    // The second argument is the normalised default; through rangeCentredOnOne, 0.5 becomes the
    // value 1.0. The plain smoother targets that value and the normalised smoother targets 0.5.
    HalvexParameterFloat parameter ({ "Mid Q", 1 }, 0.5f, rangeCentredOnOne(), {}, {}, {}, false);

    EXPECT_FLOAT_EQ (parameter.get(), 1.0f);
    EXPECT_FLOAT_EQ (parameter.getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (parameter.smoothedValue.target, 1.0f);
    EXPECT_FLOAT_EQ (parameter.smoothedNormalisedValue.target, 0.5f);
}

TEST (HalvexParameterFloat, SetValueLimitsTheValueButKeepsTheNormalisedTargetAsGiven)
{
    ChangeLog log;
    // A gain parameter over 0 to 4, cleared of its construction calls so only the setValue call is
    // counted.
    HalvexParameterFloat parameter ({ "Mix", 1 }, log.function(), ParameterUnit::gain, 0.0f, 4.0f);
    log.calls.clear();

    // 1.7 lies outside the normalised 0 to 1 span: the stored value is limited to the top of the
    // range (4), while the normalised smoother keeps 1.7.
    parameter.setValue (1.7f);
    parameter.syncSmoothers();

    EXPECT_EQ (parameter.get(), 4.0f);
    EXPECT_EQ (parameter.smoothedNormalisedValue.target, 1.7f);
    EXPECT_EQ (parameter.smoothedValue.target, 4.0f);
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].second, 1.0f); // the stored value normalised, not the argument
}

TEST (HalvexParameterFloat, NonFiniteValuesAreIgnored)
{
    ChangeLog log;
    // 0.25 is stored first so the test can show that none of the three non-finite values moves it
    // or reaches the smoother.
    HalvexParameterFloat parameter ({ "Mix", 1 }, log.function(), ParameterUnit::percent, 0.0f, 1.0f);
    parameter.setValue (0.25f);
    log.calls.clear();

    for (float bad : { notANumber, infinity, -infinity })
        parameter.setValue (bad);
    parameter.syncSmoothers();

    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (parameter.getValue(), 0.25f);
    EXPECT_EQ (parameter.smoothedNormalisedValue.target, 0.25f);
}

TEST (HalvexParameterFloat, WorksWithoutAnOnChangeFunction)
{
    HalvexParameterFloat parameter ({ "Mix", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f);
    parameter.setValue (0.75f);
    EXPECT_EQ (parameter.get(), 0.75f);
}

TEST (HalvexParameterFloat, SmoothersRampFromRestUntilPreparedThenSettle)
{
    // Before prepareSmoothers the plain smoother ramps toward the default 0.5 from 0.01 over 441
    // steps. The first step is therefore 0.01 plus one 441st of the 0.49 gap.
    HalvexParameterFloat parameter ({ "Mix", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f);

    EXPECT_TRUE (parameter.smoothedValue.isRamping());
    EXPECT_EQ (parameter.smoothedValue.countdown, 441);
    EXPECT_NEAR (parameter.smoothedValue.getNextValue(), 0.01f + 0.49f / 441.0f, 1.0e-6f);

    // Preparing at 48000 settles the smoother at its target with no ramp and sets both ramp
    // lengths to 480, a hundredth of the rate.
    parameter.prepareSmoothers (48000.0);
    EXPECT_FALSE (parameter.smoothedValue.isRamping());
    EXPECT_EQ (parameter.smoothedValue.getNextValue(), 0.5f);
    EXPECT_EQ (parameter.smoothedValue.length, 480);
    EXPECT_EQ (parameter.smoothedNormalisedValue.length, 480);
}

TEST (HalvexParameterFloat, SetValueLeavesTheSmoothersToTheAudioThread)
{
    HalvexParameterFloat parameter ({ "Mix", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f);
    parameter.prepareSmoothers (44100.0);

    parameter.setValue (0.9f);
    EXPECT_EQ (parameter.smoothedValue.target, 0.5f); // nothing reaches the smoother before the sync
    EXPECT_FALSE (parameter.smoothedValue.isRamping());

    parameter.syncSmoothers();
    EXPECT_EQ (parameter.smoothedValue.target, 0.9f);
    EXPECT_TRUE (parameter.smoothedValue.isRamping());

    // A repeated sync with no new value must not restart the ramp.
    parameter.smoothedValue.getNextValue();
    const auto countdown = parameter.smoothedValue.countdown;
    parameter.syncSmoothers();
    EXPECT_EQ (parameter.smoothedValue.countdown, countdown);
}

TEST (HalvexParameterFloat, ConcurrentSettersNeverDisturbTheAudioThreadsRamp)
{
    // Prepared at 44100, so the smoothers rest at the default 0.5, inside the 0.2 to 0.8 band the
    // setter thread uses.
    HalvexParameterFloat parameter ({ "Mix", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f);
    parameter.prepareSmoothers (44100.0);

    std::atomic<bool> running { true };
    // The setter alternates between 0.2 and 0.8 as fast as it can while the main thread plays the
    // audio thread, syncing once per block.
    std::thread setter ([&]
    {
        for (int i = 0; running.load(); ++i)
            parameter.setValue ((i & 1) != 0 ? 0.2f : 0.8f);
    });

    // 2000 blocks of 32 steps. Every ramp between values in the band stays inside it, so any step
    // outside the small tolerance means the smoother took a target that was never set.
    for (int block = 0; block < 2000; ++block)
    {
        parameter.syncSmoothers();
        for (int i = 0; i < 32; ++i)
        {
            const float value = parameter.smoothedValue.getNextValue();
            ASSERT_GE (value, 0.2f - 1.0e-5f);
            ASSERT_LE (value, 0.8f + 1.0e-5f);
        }
    }

    running = false;
    setter.join();

    // After the setter has stopped, one more set and sync must still land, showing the hand-off is
    // not left stuck by the race.
    parameter.setValue (0.3f);
    parameter.syncSmoothers();
    EXPECT_EQ (parameter.smoothedValue.target, 0.3f);
}

TEST (HalvexParameterFloat, TextsGoBothWaysThroughTheRange)
{
    // The test expects normalised 0.5 to show 0.0 dB over 0 to 4, so this gain range is not linear
    // in the stored value.
    HalvexParameterFloat gain ({ "Input", 1 }, {}, ParameterUnit::gain, 0.0f, 4.0f);

    EXPECT_EQ (gain.getText (0.5f, 100), juce::String ("0.0 dB"));
    // Both 0 and NaN show the silent end as -inf, and -inf reads back as normalised 0.
    EXPECT_EQ (gain.getText (0.0f, 100), juce::String ("-inf"));
    EXPECT_EQ (gain.getText (notANumber, 100), juce::String ("-inf"));
    EXPECT_EQ (gain.getValueForText ("-inf"), 0.0f);
    EXPECT_EQ (gain.getValueForText ("0 dB"), 0.5f);
    EXPECT_EQ (gain.getValueForText ("+40 dB"), 1.0f); // limited to the range
    EXPECT_EQ (gain.getValueForText ("nan"), 0.5f);    // no number: 0 dB

    HalvexParameterFloat pan ({ "Pan", 1 }, {}, ParameterUnit::pan, 0.0f, 1.0f);
    // 30L reads as 0.35, which is 0.15 below the centre at 0.5. 500R is beyond the right end and
    // is limited to 1.
    EXPECT_EQ (pan.getValueForText ("30L"), 0.35f);
    EXPECT_EQ (pan.getValueForText ("500R"), 1.0f);
}

namespace
{
/** A text a unit shows for values just to one side of a named position although it reads back as
    that position: such a value shows its number truncated toward the position, and the number
    reads as the position itself. On the other side, or at the position, the text is a fault. */
struct TextReadAsAnotherForm
{
    // Tells which side of the named position the shown text appears on, above or below it in
    // normalised terms.
    enum class Side { above, below };

    ParameterUnit unit;
    const char* shown;
    const char* shownAgain;
    Side valuesShown;
    // Explanation printed with a failed expectation, so a failure names the rule the table entry
    // relies on.
    const char* why;
};

using Side = TextReadAsAnotherForm::Side;

// Each entry pairs a unit with a text it may show and the named text that the read-back value
// shows instead. Without an entry here, the round-trip test demands that the text shows itself
// again.
const TextReadAsAnotherForm textsReadAsAnotherForm[] = {
    { ParameterUnit::bipolarPercent, "+0%", "off", Side::above, "less than 1% above the centre truncates to 0, and 0 reads as the centre" },
    { ParameterUnit::bipolarPercent, "-0%", "off", Side::below, "less than 1% below the centre truncates to 0, and 0 reads as the centre" },
    { ParameterUnit::pan, "0R", "Center", Side::above, "less than 1 right of the centre truncates to 0, and 0 is the centre" },
    { ParameterUnit::pan, "0L", "Center", Side::below, "less than 1 left of the centre truncates to 0, and 0 is the centre" },
    { ParameterUnit::width, "0%", "mono", Side::above, "less than 1% above mono truncates to 0, and 0% is mono" },
    { ParameterUnit::width, "50%", "off", Side::above, "less than 1% above the centre truncates to 50, and 50% is the centre" },
    { ParameterUnit::offset, "+0", "off", Side::above, "less than 1 above the dead band truncates to 0, and 0 reads as off" },
    { ParameterUnit::offset, "0", "off", Side::below, "less than 1 below the dead band truncates to 0, and 0 reads as off" },
    { ParameterUnit::offsetNegative, "0", "off", Side::below, "less than 1 below the dead band truncates to 0, and 0 reads as off" },
};

// Linear search on unit and exact text; null means the text must round-trip to itself.
const TextReadAsAnotherForm* findTextReadAsAnotherForm (ParameterUnit unit, const juce::String& shown)
{
    for (const auto& form : textsReadAsAnotherForm)
        if (form.unit == unit && shown == form.shown)
            return &form;

    return nullptr;
}

/** The neighbouring floats between `below` and `above` where `isBelowTheLimit` turns from true
    (it holds at `below`) to false (at `above`). */
template <typename Predicate>
std::pair<float, float> floatsAroundLimit (float below, float above, Predicate isBelowTheLimit)
{
    // Bisection that stops once below and above are neighbouring floats. The predicate must be
    // true at below and false at above, and each step keeps that so, moving whichever end the
    // midpoint agrees with.
    while (std::nextafter (below, above) < above)
    {
        const float middle = below + (above - below) * 0.5f;
        (isBelowTheLimit (middle) ? below : above) = middle;
    }

    // The first member is the last float where the predicate holds and the second is the first
    // where it fails.
    return { below, above };
}
} // namespace

/** A host shows a text and lets the user type it back: each text a unit shows must read back to a
    value that shows it again, through the range as the host uses it, across every limit between
    the text forms (0.1 Hz, 20 Hz, 1 kHz, -100 dB, 0 dB, and the named positions). Each limit is
    looked at from the float values on both sides of it, where the forms are judged. */
TEST (HalvexParameterFloat, ShownTextsReadBackToValuesThatShowThemAgain)
{
    struct RangeCase
    {
        ParameterUnit unit;
        float lower, upper;
    };

    // Bounds of 0 to 0 are passed for the pan and offset units, and their limits are still found
    // by walking the normalised range.
    const RangeCase cases[] = {
        { ParameterUnit::percent, 0.0f, 1.0f },           { ParameterUnit::bipolarPercent, 0.0f, 1.0f },
        { ParameterUnit::gain, 0.0f, 4.0f },              { ParameterUnit::gain, 1.0f, 4.0f },
        { ParameterUnit::gain, 0.0f, 1.0f },              { ParameterUnit::gainLog, 0.1f, 10.0f },
        { ParameterUnit::frequency, 0.01f, 30000.0f },    { ParameterUnit::frequency, 10.0f, 500.0f },
        { ParameterUnit::frequencyQuartic, 0.0f, 20000.0f }, { ParameterUnit::signedDecimal, -12.0f, 12.0f },
        { ParameterUnit::decimal, 0.0f, 10.0f },          { ParameterUnit::pan, 0.0f, 0.0f },
        { ParameterUnit::width, 0.0f, 1.0f },             { ParameterUnit::offset, 0.0f, 0.0f },
        { ParameterUnit::offsetNegative, 0.0f, 0.0f },
    };

    // 50000 even steps of the normalised range locate each text change. Bisection then pins down
    // the exact floats on both sides.
    constexpr int steps = 50000;

    for (const auto& c : cases)
    {
        const HalvexParameterFloat parameter ({ "Value", 1 }, {}, c.unit, c.lower, c.upper);

        // Shows a value with no length limit, reads that text back and shows the result again. The
        // second text must equal the first unless the table allows it to read as a named position.
        const auto expectReadsBack = [&] (float normalised)
        {
            const auto shown = parameter.getText (normalised, 0);
            const float readBack = parameter.getValueForText (shown);
            const auto shownAgain = parameter.getText (readBack, 0);
            const auto where = "unit " + juce::String ((int) c.unit) + " over " + juce::String (c.lower) + ".."
                             + juce::String (c.upper) + ", normalised " + juce::String (normalised, 9);

            // For an allowed form, the value must lie on the side the table names. For example, a
            // bipolar percent showing "+0%" must be above the value that "off" reads back to.
            if (const auto* form = findTextReadAsAnotherForm (c.unit, shown))
            {
                EXPECT_EQ (shownAgain, juce::String (form->shownAgain)) << where << ": " << form->why;
                // Comparing the original normalised value with the read-back value checks the
                // side. Above means the shown value is greater than the position.
                EXPECT_TRUE (form->valuesShown == Side::above ? normalised > readBack : normalised < readBack)
                    << where << " shows " << shown << " on the wrong side of " << form->shownAgain << ": " << form->why;
            }
            else
            {
                EXPECT_EQ (shownAgain, shown) << where;
            }
        };

        // Step 0 is checked on its own because the loop only checks values where the text changes.
        float previousStep = 0.0f;
        juce::String previous = parameter.getText (previousStep, 0);
        expectReadsBack (previousStep);

        for (int step = 1; step <= steps; ++step)
        {
            const float normalised = (float) step / (float) steps;
            const auto shown = parameter.getText (normalised, 0);

            if (shown != previous)
            {
                const auto textAt = [&] (float value) { return parameter.getText (value, 0); };
                // The first float that no longer shows the previous text: the start of the next
                // form, judged from above the limit.
                expectReadsBack (floatsAroundLimit (previousStep, normalised, [&] (float v) { return textAt (v) == previous; }).second);
                // The last float before the new text appears: the end of the previous form, judged
                // from below the limit. With more than one change inside a step, the two
                // bisections land on different limits.
                expectReadsBack (floatsAroundLimit (previousStep, normalised, [&] (float v) { return textAt (v) != shown; }).first);
                // The grid point itself is checked too, as a value well inside the new form.
                expectReadsBack (normalised);
            }

            previous = shown;
            previousStep = normalised;
        }
    }
}

TEST (HalvexParameterFloat, OwnTextFunctionsThatYieldNaNReadAsZero)
{
    // A custom text-to-value function that always returns NaN; the reading falls back to
    // normalised 0.5, the value 0 in the middle of -1 to 1.
    HalvexParameterFloat parameter ({ "Odd", 1 }, 0.5f, { -1.0f, 1.0f }, {},
                                    [] (const juce::String&) { return notANumber; }, {}, false);
    EXPECT_EQ (parameter.getValueForText ("anything"), 0.5f);
}

TEST (HalvexParameterFloat, DefaultTextShowsTheDecimalsOfTheInterval)
{
    // Each interval sets the decimals of the default text for 1/3. Interval 0 gives seven
    // decimals; 1, 0.25 and 0.5 snap 1/3 to the nearest step (0, 0.25, 0.5); 0.01 gives two
    // decimals.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "0.3333333" }, { 1.0f, "0" }, { 0.01f, "0.33" }, { 0.25f, "0.25" }, { 0.5f, "0.5" },
    };

    for (const auto& [interval, expected] : cases)
    {
        HalvexParameterFloat parameter ({ "Plain", 1 }, 0.0f, { 0.0f, 1.0f, interval }, {}, {}, {}, false);
        EXPECT_EQ (parameter.getText (1.0f / 3.0f, 0), juce::String (expected)) << interval;
    }

    HalvexParameterFloat continuous ({ "Plain", 1 }, 0.0f, { 0.0f, 1.0f }, {}, {}, {}, false);
    // With no interval, a maximum length of 4 cuts the text to "0.33". The reading skips a leading
    // space and trailing words, and reads "inf" as 0.
    EXPECT_EQ (continuous.getText (1.0f / 3.0f, 4), juce::String ("0.33"));
    EXPECT_EQ (continuous.getValueForText (" 0.25 units"), 0.25f);
    EXPECT_EQ (continuous.getValueForText ("inf"), 0.0f);
}

TEST (HalvexParameterFloat, AnswersHostsAsAContinuousParameter)
{
    HalvexParameterFloat plain ({ "Mix", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f);
    // This constructor takes the meta flag and a normalised default of 0.2 before the bounds.
    HalvexParameterFloat meta ({ "Macro", 1 }, {}, ParameterUnit::percent, true, 0.2f, 0.0f, 1.0f);
    const juce::AudioProcessorParameter& host = plain;

    // A float parameter reports the library's default step count and answers as continuous,
    // automatable and not boolean.
    EXPECT_EQ (host.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_FALSE (host.isDiscrete());
    EXPECT_FALSE (host.isBoolean());
    EXPECT_TRUE (host.isAutomatable());
    EXPECT_FALSE (host.isMetaParameter());
    EXPECT_TRUE (meta.isMetaParameter());
    EXPECT_FLOAT_EQ (meta.getDefaultValue(), 0.2f);
}

/** A text names a value when it opens with a number or is a word the parameter shows itself;
    a named value is the one getValueForText gives, and everything else is refused. */
TEST (HalvexParameterFloat, ReadsOnlyTextsThatNameAValue)
{
    struct TextCase
    {
        ParameterUnit unit;
        float lower, upper;
        const char* text;
        bool names;
    };

    // Each case gives a text and whether it names a value. Signs, a leading decimal point or
    // comma, and -inf in any case and spacing count as numbers for gain; bare units, nan, inf, a
    // number too large for a float, and the empty text do not.
    const TextCase cases[] = {
        { ParameterUnit::gain, 0.0f, 4.0f, "0 dB", true },
        { ParameterUnit::gain, 0.0f, 4.0f, "-6", true },
        { ParameterUnit::gain, 0.0f, 4.0f, "+40 dB", true }, // a number, limited to the range
        { ParameterUnit::gain, 0.0f, 4.0f, "-inf", true },
        { ParameterUnit::gain, 0.0f, 4.0f, " -INF ", true },
        { ParameterUnit::gain, 0.0f, 4.0f, ".5 dB", true },
        { ParameterUnit::gain, 0.0f, 4.0f, ",5 dB", true },
        { ParameterUnit::gain, 0.0f, 4.0f, ",", false },
        { ParameterUnit::gain, 0.0f, 4.0f, "banana", false },
        { ParameterUnit::gain, 0.0f, 4.0f, "dB", false },
        { ParameterUnit::gain, 0.0f, 4.0f, "nan", false },
        { ParameterUnit::gain, 0.0f, 4.0f, "inf", false },
        { ParameterUnit::gain, 0.0f, 4.0f, "1e39", false }, // beyond any float
        { ParameterUnit::gain, 0.0f, 4.0f, "", false },
        { ParameterUnit::gainLog, 0.1f, 10.0f, "-inf", false }, // never shown by this unit
        { ParameterUnit::percent, 0.0f, 1.0f, "42%", true },
        { ParameterUnit::percent, 0.0f, 1.0f, "%", false },
        { ParameterUnit::percent, 0.0f, 1.0f, "-", false },
        { ParameterUnit::bipolarPercent, 0.0f, 1.0f, "off", true },
        { ParameterUnit::bipolarPercent, 0.0f, 1.0f, "-20%", true },
        { ParameterUnit::bipolarPercent, 0.0f, 1.0f, "nope", false },
        { ParameterUnit::frequency, 20.0f, 20000.0f, "2.5kHz", true },
        { ParameterUnit::frequency, 20.0f, 20000.0f, "kHz", false },
        { ParameterUnit::pan, 0.0f, 0.0f, "30L", true },
        { ParameterUnit::pan, 0.0f, 0.0f, "Center", true },
        { ParameterUnit::pan, 0.0f, 0.0f, "center", true },
        { ParameterUnit::pan, 0.0f, 0.0f, "L", false },
        { ParameterUnit::pan, 0.0f, 0.0f, "left", false },
        { ParameterUnit::width, 0.0f, 1.0f, "mono", true },
        { ParameterUnit::width, 0.0f, 1.0f, "OFF", true },
        { ParameterUnit::width, 0.0f, 1.0f, "Wide", true },
        { ParameterUnit::width, 0.0f, 1.0f, "stereo", false },
        { ParameterUnit::offset, 0.0f, 0.0f, "off", true },
        { ParameterUnit::offset, 0.0f, 0.0f, "+5", true },
        { ParameterUnit::offset, 0.0f, 0.0f, "on", false },
    };

    // Where a text names a value, the strict reading must agree exactly with the lenient
    // getValueForText, so the two readings cannot drift apart.
    for (const auto& c : cases)
    {
        const HalvexParameterFloat parameter ({ "Value", 1 }, {}, c.unit, c.lower, c.upper);
        const auto read = parameter.readValueForText (c.text);
        ASSERT_EQ (read.has_value(), c.names) << c.text;

        if (read.has_value())
        {
            EXPECT_EQ (*read, parameter.getValueForText (c.text)) << c.text;
        }
    }

    // Every text a unit shows names the value it was shown for.
    for (auto unit : { ParameterUnit::gain, ParameterUnit::bipolarPercent, ParameterUnit::pan, ParameterUnit::width,
                       ParameterUnit::offset, ParameterUnit::frequency })
    {
        // Every listed unit uses 20 to 20000 here. Only the read-back of shown texts is tested,
        // not the values themselves.
        const HalvexParameterFloat parameter ({ "Value", 1 }, {}, unit, 20.0f, 20000.0f);

        for (float normalised : { 0.0f, 0.25f, 0.5f, 1.0f })
            EXPECT_TRUE (parameter.readValueForText (parameter.getText (normalised, 0)).has_value()) << parameter.getText (normalised, 0);
    }

    // A parameter with no unit still reads a number followed by words, but refuses words alone.
    const HalvexParameterFloat plain ({ "Plain", 1 }, 0.0f, { 0.0f, 1.0f }, {}, {}, {}, false);
    EXPECT_EQ (plain.readValueForText (" 0.25 units"), 0.25f);
    EXPECT_FALSE (plain.readValueForText ("units").has_value());
}

//==============================================================================
TEST (HalvexParameterChoice, NormalisedValuesSnapToTheNearestIndexTiesToEven)
{
    // With four choices the index is the normalised value times three, rounded to the nearest,
    // ties to even. 0.5 gives 1.5, which rounds to 2; 0.2 gives 0.6, which rounds to 1.
    HalvexParameterChoice four ({ "Mode", 1 }, 0.0f, {}, numberedChoices (4), true);
    four.setValue (0.5f); // 1.5
    EXPECT_EQ (four.getIndex(), 2);
    four.setValue (0.2f); // 0.6
    EXPECT_EQ (four.getIndex(), 1);

    // With 24 choices, 0.5 times 23 is 11.5, which rounds to even at 12. The stored normalised
    // value becomes 12/23, not the 0.5 that was given.
    HalvexParameterChoice many ({ "Spring Type", 1 }, 0.0f, {}, numberedChoices (24), true);
    many.setValue (0.5f); // 11.5
    EXPECT_EQ (many.getIndex(), 12);
    EXPECT_FLOAT_EQ (many.getValue(), 12.0f / 23.0f);
}

TEST (HalvexParameterChoice, TextsAreTheChoicesMatchedExactly)
{
    // The two identical "off" entries show that reading by text picks the first match, index 2 of
    // 3 gaps, which is 2/3.
    HalvexParameterChoice choice ({ "Spring Type", 1 }, 0.0f, {}, { "GBS", "Blue", "off", "off" }, true);

    EXPECT_EQ (choice.getText (1.0f / 3.0f, 2), juce::String ("Blue")); // not cut to the length
    EXPECT_FLOAT_EQ (choice.getValueForText ("Blue"), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (choice.getValueForText ("off"), 2.0f / 3.0f); // the first match
    EXPECT_EQ (choice.getValueForText ("blue"), 0.0f);             // case matters: first choice
    EXPECT_EQ (choice.getValueForText ("nothing"), 0.0f);
    // NaN shows the first choice.
    EXPECT_EQ (choice.getText (notANumber, 0), juce::String ("GBS"));
    EXPECT_EQ (choice.getAllValueStrings(), juce::StringArray ({ "GBS", "Blue", "off", "off" }));
}

TEST (HalvexParameterChoice, TextFunctionsMapIndicesAndTextsBothWays)
{
    HalvexParameterChoice choice ({ "Spring Type", 1 }, 0.0f, {}, { "GBS", "Blue", "off", "off" }, true);

    // Indices outside 0 to 3 give an empty text, and the length argument of 1 never shortens a
    // choice.
    const std::pair<int, const char*> texts[] = { { 0, "GBS" }, { 1, "Blue" }, { 3, "off" }, { -1, "" }, { 4, "" } };
    for (const auto& [index, text] : texts)
        EXPECT_EQ (choice.indexToText (index, 1), juce::String (text)) << index; // never cut to the length

    // textToIndex matches exactly and case-sensitively, returns the first of the duplicate
    // entries, and returns -1 when nothing matches.
    const std::pair<const char*, int> indices[] = { { "GBS", 0 }, { "Blue", 1 }, { "off", 2 }, { "blue", -1 }, { "", -1 } };
    for (const auto& [text, index] : indices)
        EXPECT_EQ (choice.textToIndex (text), index) << text;
}

TEST (HalvexParameterChoice, ReadsOnlyTextsThatNameAChoiceOrAFormerName)
{
    // A former name maps an older text onto index 1. It is read without regard to case, unlike the
    // current choices.
    HalvexParameterChoice choice ({ "Spring Type", 1 }, 0.0f, {}, { "GBS", "RE-201 (dark)", "off", "off" }, true);
    choice.addFormerName ("RE-201", 1);

    // Surrounding spaces are trimmed before matching, so " off " reads as index 2, which is 2/3.
    const std::pair<const char*, float> named[] = {
        { "GBS", 0.0f }, { "RE-201 (dark)", 1.0f / 3.0f }, { " off ", 2.0f / 3.0f }, { "RE-201", 1.0f / 3.0f }, { "re-201", 1.0f / 3.0f },
    };

    for (const auto& [text, expected] : named)
    {
        ASSERT_TRUE (choice.readValueForText (text).has_value()) << text;
        EXPECT_FLOAT_EQ (*choice.readValueForText (text), expected) << text;
    }

    // Numbers are not read as indices, and current choices must match case exactly, so "gbs" and
    // "RE-201 (Dark)" are refused.
    for (auto* text : { "nope", "9", "1", "gbs", "", "RE-201 (Dark)" })
        EXPECT_FALSE (choice.readValueForText (text).has_value()) << text;

    // The lenient reading knows the former name too, and still gives the first choice otherwise.
    EXPECT_FLOAT_EQ (choice.getValueForText ("re-201"), 1.0f / 3.0f);
    EXPECT_EQ (choice.getValueForText ("nope"), 0.0f);
}

TEST (HalvexParameterChoice, OnlySetValueCallsTheOnChangeFunction)
{
    ChangeLog log;
    // A default of 1.0 picks the last of three choices (index 2), and unlike the float type the
    // constructor makes no on-change call.
    HalvexParameterChoice choice ({ "EQ Mode", 1 }, 1.0f, log.function(), numberedChoices (3), true);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (choice.getIndex(), 2);
    EXPECT_EQ (choice.getDefaultValue(), 1.0f);

    // 0.5 times 2 gives index 1, and the function receives the normalised value as passed.
    choice.setValue (0.5f);
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].first, juce::String ("EQ Mode"));
    EXPECT_EQ (log.calls[0].second, 0.5f);

    for (float bad : { notANumber, infinity })
        choice.setValue (bad);
    EXPECT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (choice.getIndex(), 1);
}

TEST (HalvexParameterChoice, SilentStoreSkipsTheOnChangeFunctionButCallsTheHook)
{
    // A subclass overriding the index hook, to observe that storeIndexSilently calls it.
    struct HookedChoice : HalvexParameterChoice
    {
        using HalvexParameterChoice::HalvexParameterChoice;
        void valueChanged (int newIndex) override { hookedIndex = newIndex; }
        int hookedIndex = -1;
    };

    ChangeLog log;
    HookedChoice choice ({ "Mode", 1 }, 0.0f, log.function(), numberedChoices (4), true);
    choice.storeIndexSilently (3);
    EXPECT_EQ (choice.getIndex(), 3);
    EXPECT_EQ (choice.hookedIndex, 3);
    EXPECT_TRUE (log.calls.empty());

    // An index beyond the four choices is not stored, and the index stays at 3.
    choice.storeIndexSilently (99);
    EXPECT_EQ (choice.getIndex(), 3);
}

TEST (HalvexParameterChoice, AnswersHostsAsADiscreteParameter)
{
    HalvexParameterChoice automatable ({ "Mode", 1 }, 0.0f, {}, numberedChoices (5), true);
    // The last constructor argument sets whether hosts may automate the parameter.
    HalvexParameterChoice fixed ({ "Mode", 1 }, 0.0f, {}, numberedChoices (5), false);
    const juce::AudioProcessorParameter& host = automatable;

    // A discrete parameter reports one step per choice, here 5.
    EXPECT_EQ (host.getNumSteps(), 5);
    EXPECT_TRUE (host.isDiscrete());
    EXPECT_FALSE (host.isBoolean());
    EXPECT_TRUE (host.isAutomatable());
    EXPECT_FALSE (fixed.isAutomatable());
}

//==============================================================================
TEST (HalvexParameterBool, StoresTheValueExactlyAsGiven)
{
    ChangeLog log;
    // The constructor makes no on-change call. The labels are the texts for false and true in that
    // order.
    HalvexParameterBool parameter ({ "Soft Clip", 1 }, false, log.function(), { "off", "on" });
    EXPECT_TRUE (log.calls.empty());

    // The raw 0.7 is kept as the value and reported as given, not rounded to 0 or 1. get() and
    // getText still read it as on, and 0.49 reads as off.
    parameter.setValue (0.7f);
    EXPECT_EQ (parameter.getValue(), 0.7f);
    EXPECT_TRUE (parameter.get());
    EXPECT_EQ (parameter.getText (0.7f, 0), juce::String ("on"));
    EXPECT_EQ (parameter.getText (0.49f, 0), juce::String ("off"));
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].second, 0.7f);

    // NaN and negative infinity are refused like the float type's non-finite values: no store and
    // no call.
    for (float bad : { notANumber, -infinity })
        parameter.setValue (bad);
    EXPECT_EQ (parameter.getValue(), 0.7f);
    EXPECT_EQ (log.calls.size(), 1u);
}

TEST (HalvexParameterBool, TextsMatchWordsAndLabelsInAnyCase)
{
    HalvexParameterBool decay ({ "Decay", 1 }, true, {}, { "Short", "Long" });

    // Labels and the generic words match in any case. Numbers read as true when non-zero.
    // Unmatched words and "nan" fall back to false.
    const std::pair<const char*, float> cases[] = {
        { "Long", 1.0f }, { "long", 1.0f }, { "LONG", 1.0f }, { "Short", 0.0f }, { "short", 0.0f },
        { "Enabled", 1.0f }, { "YES", 1.0f }, { "Off", 0.0f }, { "false", 0.0f },
        { "2", 1.0f }, { "0", 0.0f }, { "abc", 0.0f }, { "nan", 0.0f },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (decay.getValueForText (text), expected) << text;
}

TEST (HalvexParameterBool, TextFunctionsNameTheStates)
{
    HalvexParameterBool decay ({ "Decay", 1 }, true, {}, { "Short", "Long" });
    // boolToText ignores the length limit, so "Long" comes back in full with a limit of 2.
    EXPECT_EQ (decay.boolToText (true, 2), juce::String ("Long"));
    EXPECT_EQ (decay.boolToText (false, 0), juce::String ("Short"));
    EXPECT_TRUE (decay.textToBool ("long"));
    EXPECT_FALSE (decay.textToBool ("Short"));
    EXPECT_TRUE (decay.textToBool ("-3"));

    // With no labels both states show an empty text.
    HalvexParameterBool unlabelled ({ "HQ", 1 }, false, {}, {});
    EXPECT_EQ (unlabelled.boolToText (true, 0), juce::String());
    EXPECT_EQ (unlabelled.boolToText (false, 0), juce::String());
}

TEST (HalvexParameterBool, ReadsOnlyWordsLabelsAndNumbers)
{
    HalvexParameterBool decay ({ "Decay", 1 }, true, {}, { "Short", "Long" });

    // The strict reading trims spaces, matches labels and the words on/off, enabled and no in any
    // case, and takes any non-zero number as true, including -3.
    const std::pair<const char*, float> named[] = {
        { "Long", 1.0f }, { "short", 0.0f }, { "on", 1.0f }, { "OFF", 0.0f }, { "Enabled", 1.0f }, { " no ", 0.0f },
        { "1", 1.0f }, { "0", 0.0f }, { "2", 1.0f }, { "-3", 1.0f },
    };

    for (const auto& [text, expected] : named)
    {
        ASSERT_TRUE (decay.readValueForText (text).has_value()) << text;
        EXPECT_EQ (*decay.readValueForText (text), expected) << text;
    }

    // Prefix and extended matches are refused ("o", "longer"), as are nan, inf and the empty text.
    for (auto* text : { "banana", "nan", "inf", "", "longer", "o" })
        EXPECT_FALSE (decay.readValueForText (text).has_value()) << text;
}

TEST (HalvexParameterBool, NamesAndLabels)
{
    // A separate display name replaces the one in the identity, while the ID still comes from the
    // identity with spaces removed.
    HalvexParameterBool named ({ "IR Edit", 1 }, "IR Editor Enable", false, {}, { "disabled", "enabled" });
    EXPECT_EQ (named.getParameterID(), juce::String ("IREdit"));
    EXPECT_EQ (named.getName (100), juce::String ("IR Editor Enable"));
    EXPECT_EQ (named.getDefaultValue(), 0.0f);

    // With only one label, the true state has no text and shows empty.
    HalvexParameterBool unlabelled ({ "Phase Invert", 1 }, true, {}, { "off" });
    EXPECT_EQ (unlabelled.getName (100), juce::String ("Phase Invert"));
    EXPECT_EQ (unlabelled.getDefaultValue(), 1.0f);
    EXPECT_EQ (unlabelled.getText (1.0f, 0), juce::String());
}

TEST (HalvexParameterBool, AnswersHostsAsABooleanParameter)
{
    HalvexParameterBool parameter ({ "HQ", 1 }, false, {}, { "off", "on" });
    const juce::AudioProcessorParameter& host = parameter;

    // A boolean parameter reports two steps and lists its two labels as its value strings.
    EXPECT_EQ (host.getNumSteps(), 2);
    EXPECT_TRUE (host.isDiscrete());
    EXPECT_TRUE (host.isBoolean());
    EXPECT_EQ (host.getAllValueStrings(), juce::StringArray ({ "off", "on" }));
}

TEST (HalvexParameterBool, SmootherFollowsTheStoredValueAfterSync)
{
    HalvexParameterBool parameter ({ "EQ Enable", 1 }, true, {}, { "off", "on" });
    // Before prepareSmoothers the smoother target is 0.01 although the default is true.
    EXPECT_EQ (parameter.smoothedValue.target, 0.01f); // untouched until the owner prepares it

    // Preparing settles the smoother on the stored value, so the first step already returns 1.0.
    parameter.prepareSmoothers (44100.0);
    EXPECT_EQ (parameter.smoothedValue.getNextValue(), 1.0f);

    // setValue alone leaves the smoother target alone; after syncSmoothers the ramp toward 0 runs
    // 441 steps at 44100.
    parameter.setValue (0.0f);
    EXPECT_EQ (parameter.smoothedValue.target, 1.0f);
    parameter.syncSmoothers();
    EXPECT_EQ (parameter.smoothedValue.target, 0.0f);
    EXPECT_EQ (parameter.smoothedValue.countdown, 441);
}

//==============================================================================
TEST (HalvexParameterHooks, FloatAndBoolHooksAreForSubclassesAndSetValueLeavesThemAlone)
{
    struct HookedFloat : HalvexParameterFloat
    {
        using HalvexParameterFloat::HalvexParameterFloat;
        void valueChanged (float newValue) override { hooked.push_back (newValue); }
        std::vector<float> hooked;
    };

    struct HookedBool : HalvexParameterBool
    {
        using HalvexParameterBool::HalvexParameterBool;
        void valueChanged (float newValue) override { hooked.push_back (newValue); }
        std::vector<float> hooked;
    };

    HookedFloat level ({ "Wet Level", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f);
    HookedBool power ({ "Bypass", 1 }, true, {}, { "off", "on" });
    // setValue stores values but never calls the valueChanged hook of either type.
    level.setValue (0.25f);
    power.setValue (0.0f);
    EXPECT_TRUE (level.hooked.empty());
    EXPECT_TRUE (power.hooked.empty());

    // Calling the hook through a base-class reference reaches the subclass override, so the hook
    // is virtual and only runs when the owner calls it.
    HalvexParameterFloat& plainLevel = level;
    HalvexParameterBool& plainPower = power;
    plainLevel.valueChanged (0.5f);
    plainPower.valueChanged (1.0f);
    EXPECT_EQ (level.hooked, std::vector<float> { 0.5f });
    EXPECT_EQ (power.hooked, std::vector<float> { 1.0f });
}
