/*
 * Tests the unit helpers that turn parameter values into display text and back, the normalised
 * ranges each unit builds, and the integer truncation they share. Most tests are tables of rows,
 * each row run through makeUnitTextFunctions or makeUnitRange and compared with its expected text
 * or value. Several rows pin down the float-noise rule of truncateForDisplay: a value a hair under
 * a whole number counts as that number, anything further below is cut down. Other loops run every
 * unit through non-finite text and out-of-range values to check that the answers stay finite.
 */
#include "framework/parameters/ParameterUnit.h"

#include <gtest/gtest.h>

#include <cmath>

using halvex::ParameterUnit;

namespace
{
// Only the unit and the value vary; the remaining arguments to valueToText are always zero here.
juce::String textOf (ParameterUnit unit, float value)
{
    return halvex::makeUnitTextFunctions (unit).valueToText (value, 0.0f, 0);
}

float valueOf (ParameterUnit unit, const juce::String& text)
{
    return halvex::makeUnitTextFunctions (unit).textToValue (text);
}

// One display row: a unit and value together with the exact text expected.
struct TextCase
{
    ParameterUnit unit;
    float value;
    const char* text;
};

// One parsing row: a unit and text together with the value expected.
struct ReadCase
{
    ParameterUnit unit;
    const char* text;
    float value;
};

// One law row: the caller's bounds plus a normalised position and the value it must map to,
// checked in both directions.
struct LawCase
{
    ParameterUnit unit;
    float lower, upper;
    float normalised, value;
};

// Lists every unit so the loops below can check each one of them.
constexpr ParameterUnit allUnits[] = {
    ParameterUnit::percent, ParameterUnit::bipolarPercent, ParameterUnit::gain, ParameterUnit::gainLog,
    ParameterUnit::frequency, ParameterUnit::frequencyQuartic, ParameterUnit::signedDecimal,
    ParameterUnit::decimal, ParameterUnit::pan, ParameterUnit::width, ParameterUnit::offset,
    ParameterUnit::offsetNegative
};
} // namespace

TEST (ParameterUnit, ValuesShowAsTheirUnitsTexts)
{
    // Percent text truncates, so 0.555 shows 55%, yet 0.53f (52.99999 after scaling) shows 53%
    // because float noise is forgiven; gain bottoms out at -100.0 dB and shows -inf only for zero;
    // frequency switches to kHz once the shown value reaches 1000, so 999.5 reads 1.0kHz.
    const TextCase cases[] = {
        { ParameterUnit::percent, 0.555f, "55%" }, // truncated, not rounded
        { ParameterUnit::percent, 0.52999f, "52%" },
        { ParameterUnit::percent, 0.53f, "53%" }, // 100 * 0.53f is 52.99999, float noise of 53
        { ParameterUnit::percent, 1.0f, "100%" },
        { ParameterUnit::bipolarPercent, 0.5f, "off" },
        { ParameterUnit::bipolarPercent, 0.6f, "+20%" },
        { ParameterUnit::bipolarPercent, 0.4f, "-20%" }, // 100 * (1 - 0.8f) is 19.999998, float noise of 20
        { ParameterUnit::gain, 0.0f, "-inf" },
        { ParameterUnit::gain, 1.0f, "0.0 dB" },
        { ParameterUnit::gain, 0.5f, "-6.0 dB" },
        { ParameterUnit::gain, 0.000001f, "-100.0 dB" },
        { ParameterUnit::gain, 0.999f, "0.0 dB" }, // -0.009 dB shows no minus sign
        { ParameterUnit::gainLog, 0.0f, "-100.0 dB" },
        { ParameterUnit::gainLog, 2.0f, "6.0 dB" },
        { ParameterUnit::frequency, 1000.0f, "1.0kHz" },
        { ParameterUnit::frequency, 999.0f, "999Hz" },
        { ParameterUnit::frequency, 999.004f, "999Hz" }, // float noise of 999, not above it
        { ParameterUnit::frequency, 999.5f, "1.0kHz" },
        { ParameterUnit::frequency, 19.994f, "19.99Hz" },
        { ParameterUnit::frequency, 19.995f, "20Hz" }, // its hundredths show 20.00, which reads as 20
        { ParameterUnit::frequency, 62.99999f, "63Hz" },
        { ParameterUnit::frequency, 62.999f, "62Hz" },
        { ParameterUnit::frequency, 0.05f, "0.050Hz" },
        { ParameterUnit::frequency, 0.0999f, "0.10Hz" }, // its thousandths show 0.100
        { ParameterUnit::frequencyQuartic, 440.7f, "440Hz" },
        { ParameterUnit::signedDecimal, 1.26f, "+1.3" },
        { ParameterUnit::signedDecimal, -0.5f, "-0.5" },
        { ParameterUnit::signedDecimal, 0.0f, "0.0" },
        { ParameterUnit::signedDecimal, 0.01f, "0.0" },
        { ParameterUnit::signedDecimal, -0.01f, "0.0" },
        { ParameterUnit::decimal, 2.04f, "2.0" },
        { ParameterUnit::pan, 0.0f, "Center" },
        { ParameterUnit::pan, 0.5f, "0R" },
        { ParameterUnit::pan, -30.0f, "30L" },
        { ParameterUnit::width, 0.0f, "mono" },
        { ParameterUnit::width, 0.5f, "off" },
        { ParameterUnit::width, 1.0f, "wide" },
        { ParameterUnit::width, 0.25f, "25%" },
        // The named positions are judged on the same forgiven float noise as the percentages.
        { ParameterUnit::width, 0.499995f, "off" },
        { ParameterUnit::width, 0.99999f, "wide" },
        { ParameterUnit::width, 0.0000001f, "mono" },
        { ParameterUnit::width, 0.49998f, "49%" },
        { ParameterUnit::width, 0.505f, "50%" },
        { ParameterUnit::pan, 0.000001f, "Center" },
        { ParameterUnit::pan, -0.000001f, "Center" },
        { ParameterUnit::bipolarPercent, 0.49999997f, "off" },
        { ParameterUnit::offset, 0.0005f, "off" },
        { ParameterUnit::offset, 0.5f, "+0" },
        { ParameterUnit::offset, -0.5f, "0" },
        { ParameterUnit::offset, -42.0f, "-42" },
        { ParameterUnit::offsetNegative, -150.0f, "-150" },
    };

    // Each failure message names the unit code and the value, so the failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.unit, c.value), juce::String (c.text)) << "unit " << (int) c.unit << ", value " << c.value;
}

TEST (ParameterUnit, TextsReadBackAsValues)
{
    // Unreadable text falls back per unit (abc gives 0 for percent but 1 for gainLog); "-6" dB
    // reads as 10^(-6/20) = 0.5011872; offsets read 0.0001 further from zero than typed; a
    // lower-case l is not read as left, so "30l" gives +30.
    const ReadCase cases[] = {
        { ParameterUnit::percent, "42%", 0.42f },
        { ParameterUnit::percent, "abc", 0.0f },
        { ParameterUnit::bipolarPercent, "+20%", 0.6f },
        { ParameterUnit::bipolarPercent, "-20%", 0.4f },
        { ParameterUnit::bipolarPercent, "off", 0.5f },
        { ParameterUnit::gain, "-inf", 0.0f },
        { ParameterUnit::gain, "-100 dB", 1.0e-5f }, // the lowest level shown, not silence
        { ParameterUnit::gain, "-100.1 dB", 0.0f },
        { ParameterUnit::gain, "-6", 0.5011872f },
        { ParameterUnit::gain, "0 dB", 1.0f },
        { ParameterUnit::gainLog, "abc", 1.0f },
        { ParameterUnit::frequency, "2.5k", 2500.0f },
        { ParameterUnit::frequency, "2.5kHz", 2500.0f },
        { ParameterUnit::frequencyQuartic, "2.5 KHZ", 2.5f }, // only a lower-case k means kilo
        { ParameterUnit::signedDecimal, "+1.5", 1.5f },
        { ParameterUnit::decimal, " 3.25x", 3.25f },
        { ParameterUnit::pan, "30L", -30.0f },
        { ParameterUnit::pan, "30R", 30.0f },
        { ParameterUnit::pan, "Center", 0.0f },
        { ParameterUnit::pan, "30l", 30.0f },
        { ParameterUnit::width, "wide", 1.0f },
        { ParameterUnit::width, "Off", 0.5f },
        { ParameterUnit::width, "MONO", 0.0f },
        { ParameterUnit::width, "35%", 0.35f },
        { ParameterUnit::offset, "+5", 5.0001f },
        { ParameterUnit::offset, "-5", -5.0001f },
        { ParameterUnit::offset, "off", 0.0f },
        { ParameterUnit::offsetNegative, "-100", -100.0001f },
        // A decimal comma is the decimal point of the leading number.
        { ParameterUnit::percent, "12,5%", 0.125f },
        { ParameterUnit::gain, "-6,0 dB", 0.5011872f },
        { ParameterUnit::frequency, "2,5kHz", 2500.0f },
        { ParameterUnit::signedDecimal, " -1,5", -1.5f },
        { ParameterUnit::decimal, ",5", 0.5f },
        { ParameterUnit::pan, "12,5L", -12.5f },
        { ParameterUnit::decimal, "1.5,2", 1.5f }, // the number already has its point
        { ParameterUnit::decimal, "1, 5", 1.0f },  // no digit after the comma
        { ParameterUnit::decimal, "1,5,2", 1.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (valueOf (c.unit, c.text), c.value, 1.0e-6f) << "unit " << (int) c.unit << ", text " << c.text;
}

TEST (ParameterUnit, NonFiniteNumbersInTextReadAsNoNumber)
{
    for (auto unit : allUnits)
    {
        // The reading of text with no number is the reference that every non-finite text below
        // must match.
        const float noNumber = valueOf (unit, "");

        for (auto* text : { "nan", "NaN dB", "inf", "+inf%", "1e39", "1e39kHz" })
        {
            const float value = valueOf (unit, text);
            EXPECT_TRUE (std::isfinite (value)) << "unit " << (int) unit << ", text " << text;
            EXPECT_EQ (value, noNumber) << "unit " << (int) unit << ", text " << text;
        }
    }

    // The decibel units read minus infinity (their display text of silence) as silence.
    EXPECT_EQ (valueOf (ParameterUnit::gain, "-inf dB"), 0.0f);
    EXPECT_EQ (valueOf (ParameterUnit::gainLog, "-inf"), 0.0f);
    // "-1e39" overflows to minus infinity, which the gain unit reads as silence rather than as no
    // number.
    EXPECT_EQ (valueOf (ParameterUnit::gain, "-1e39"), 0.0f);
}

TEST (ParameterUnit, RangeLawsMapBothWays)
{
    // Worked laws: frequency 20 to 20000 at 0.5 gives 20 * sqrt(1000) = 632.46; quartic gives 20 +
    // 19980 * 0.5^4 = 1268.75; gain 0 to 4 is squared below the centre (0.25 to 0.25) and linear
    // above it (0.75 to 2.5); decimal 0 to 10 at 0.5 gives 2.5.
    const LawCase cases[] = {
        { ParameterUnit::percent, 0.0f, 100.0f, 0.3f, 0.3f }, // given bounds ignored
        { ParameterUnit::width, 5.0f, 9.0f, 1.0f, 1.0f },
        { ParameterUnit::gain, 0.0f, 4.0f, 0.25f, 0.25f },
        { ParameterUnit::gain, 0.0f, 4.0f, 0.5f, 1.0f },
        { ParameterUnit::gain, 0.0f, 4.0f, 0.75f, 2.5f },
        { ParameterUnit::gain, 0.0f, 4.0f, 1.0f, 4.0f },
        { ParameterUnit::gain, 0.0f, 1.0f, 0.5f, 0.25f }, // range below unity: one square law
        { ParameterUnit::gain, 2.0f, 8.0f, 0.5f, 4.0f },  // range above unity: logarithmic
        { ParameterUnit::gainLog, 0.1f, 10.0f, 0.5f, 1.0f },
        { ParameterUnit::frequency, 20.0f, 20000.0f, 0.0f, 20.0f },
        { ParameterUnit::frequency, 20.0f, 20000.0f, 0.5f, 632.45553f },
        { ParameterUnit::frequency, 20.0f, 20000.0f, 1.0f, 20000.0f },
        { ParameterUnit::frequencyQuartic, 20.0f, 20000.0f, 0.5f, 1268.75f },
        { ParameterUnit::signedDecimal, -12.0f, 12.0f, 0.25f, -6.0f },
        { ParameterUnit::decimal, 0.0f, 10.0f, 0.5f, 2.5f },
        { ParameterUnit::pan, 0.0f, 1.0f, 0.25f, -50.0f },
        { ParameterUnit::offset, 0.0f, 1.0f, 0.75f, 50.0f },
        { ParameterUnit::offsetNegative, 0.0f, 1.0f, 0.5f, -100.0f },
        { static_cast<ParameterUnit> (42), 10.0f, 20.0f, 0.5f, 15.0f }, // unknown code: plain linear
    };

    for (const auto& c : cases)
    {
        const auto range = halvex::makeUnitRange (c.unit, c.lower, c.upper);
        // The tolerance grows with the value, so large values such as 20000 are compared
        // relatively rather than to 1e-5 absolute.
        const float tolerance = 1.0e-5f * std::max (1.0f, std::abs (c.value));
        EXPECT_NEAR (range.convertFrom0to1 (c.normalised), c.value, tolerance) << "unit " << (int) c.unit;
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.normalised, 1.0e-5f) << "unit " << (int) c.unit;
        // No range snaps to an interval.
        EXPECT_EQ (range.interval, 0.0f);
    }
}

TEST (ParameterUnit, GainLawCentreIsExactlyUnity)
{
    const auto range = halvex::makeUnitRange (ParameterUnit::gain, 0.0f, 4.0f);
    // Exact equality, not near: the gain law's centre must map to unity with no rounding in either
    // direction.
    EXPECT_EQ (range.convertFrom0to1 (0.5f), 1.0f);
    EXPECT_EQ (range.convertTo0to1 (1.0f), 0.5f);
}

TEST (ParameterUnit, FixedBoundsIgnoreTheCallersBounds)
{
    // Percent, pan and offsetNegative keep their own bounds whatever the caller passes.
    const auto percent = halvex::makeUnitRange (ParameterUnit::percent, 0.0f, 100.0f);
    EXPECT_EQ (percent.start, 0.0f);
    EXPECT_EQ (percent.end, 1.0f);

    const auto pan = halvex::makeUnitRange (ParameterUnit::pan, 0.0f, 1.0f);
    EXPECT_EQ (pan.start, -100.0f);
    EXPECT_EQ (pan.end, 100.0f);

    const auto negative = halvex::makeUnitRange (ParameterUnit::offsetNegative, 0.0f, 1.0f);
    EXPECT_EQ (negative.start, -200.0f);
    EXPECT_EQ (negative.end, 0.0f);
}

TEST (ParameterUnit, LawsStayFiniteOutsideTheirRange)
{
    // Hosts may ask a range about values it would snap away; no law may answer NaN.
    for (auto unit : allUnits)
    {
        // The shared bounds 0.5 to 4 are probed with zero, negatives and a value far above the
        // range.
        const auto range = halvex::makeUnitRange (unit, 0.5f, 4.0f);
        for (float v : { -1000.0f, -1.0f, 0.0f, 1.0e6f })
            EXPECT_FALSE (std::isnan (range.convertTo0to1 (v))) << "unit " << (int) unit << ", value " << v;
    }
}

TEST (ParameterUnit, WholeNumberFormsNeverOverflow)
{
    // NaN gives 0, values beyond int saturate at its limits, and others truncate toward zero, so
    // -2.9 gives -2.
    EXPECT_EQ (halvex::truncateToInt (std::nanf ("")), 0);
    EXPECT_EQ (halvex::truncateToInt (3.0e9f), std::numeric_limits<int>::max());
    EXPECT_EQ (halvex::truncateToInt (-3.0e9f), std::numeric_limits<int>::min());
    EXPECT_EQ (halvex::truncateToInt (-2.9f), -2);

    EXPECT_EQ (halvex::truncateForDisplay (std::nanf ("")), 0);
    EXPECT_EQ (halvex::truncateForDisplay (3.0e9f), std::numeric_limits<int>::max());
    EXPECT_EQ (halvex::truncateForDisplay (-std::numeric_limits<float>::infinity()), std::numeric_limits<int>::min());
}

TEST (ParameterUnit, WholeNumberFormsForgiveOnlyFloatNoise)
{
    // Values within float noise of a whole number (52.99999619, -19.999998) count as that number;
    // 52.999 or 0.99 are too far off and are truncated.
    const std::pair<float, int> cases[] = {
        { 52.99999619f, 53 }, { 104.999996f, 105 }, { -19.999998f, -20 }, { 0.9999999f, 1 },
        { 52.999f, 52 }, { 55.5f, 55 }, { 0.99f, 0 }, { -2.9f, -2 }, { 0.0f, 0 },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (halvex::truncateForDisplay (value), expected) << value;
}
