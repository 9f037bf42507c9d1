#include "plugin/processor/TolvaneParameterTexts.h"

#include <gtest/gtest.h>

namespace
{
using Texts = TolvaneParameterTexts;

struct TextCase
{
    float normalised;
    const char* text;
};

TEST (ParameterTexts, StereoWidthShowsNamedPositionsAndTruncatedPercent)
{
    for (const auto& c : { TextCase { 0.0f, "mono" }, TextCase { 0.25f, "25%" }, TextCase { 0.5f, "off" },
                           TextCase { 0.505f, "off" }, TextCase { 0.999f, "99%" }, TextCase { 1.0f, "wide" } })
        EXPECT_EQ (Texts::stereoWidthToText (c.normalised, c.normalised, 0), juce::String (c.text)) << c.normalised;
}

TEST (ParameterTexts, StereoWidthReadsNamesInAnyCaseAndPercentages)
{
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("Wide"), 1.0f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("WIDE"), 1.0f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("Mono"), 0.0f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("OFF"), 0.5f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("35%"), 0.35f);
    EXPECT_FLOAT_EQ (Texts::textToStereoWidth ("nonsense"), 0.0f);
}

TEST (ParameterTexts, PreDelayIsMillisecondsOfTwoHundred)
{
    EXPECT_EQ (Texts::preDelayToText (0.5f, 0.5f, 0), "100ms");
    EXPECT_EQ (Texts::preDelayToText (0.0f, 0.0f, 0), "0ms");
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("50"), 0.25f);
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("50ms"), 0.25f);
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("300"), 1.5f); // the parameter limits it to 1
}

TEST (ParameterTexts, MidQShowsOneDecimal)
{
    EXPECT_EQ (Texts::midQToText (1.0f, 0.5f, 0), "1.0");
    EXPECT_EQ (Texts::midQToText (0.5f, 0.0f, 0), "0.5");
    EXPECT_FLOAT_EQ (Texts::textToMidQ ("3"), 3.0f);
}

TEST (ParameterTexts, IrPitchShowsTheSpeedRatio)
{
    EXPECT_EQ (Texts::irPitchToText (0.5f, 0.5f, 0), "1.00x");
    EXPECT_EQ (Texts::irPitchToText (1.0f, 1.0f, 0), "0.50x");
    EXPECT_EQ (Texts::irPitchToText (0.0f, 0.0f, 0), "8.00x");
}

TEST (ParameterTexts, IrPitchReadsRatiosBackToTheirPosition)
{
    EXPECT_NEAR (Texts::textToIrPitch ("2x"), 0.5f - 1.0f / 14.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (Texts::textToIrPitch ("0.5"), 1.0f);
    EXPECT_NEAR (Texts::textToIrPitch ("8x"), 0.0f, 1.0e-6f);
    EXPECT_LT (Texts::textToIrPitch ("10x"), 0.0f); // the parameter limits it to 0
}

TEST (ParameterTexts, NonFiniteTextsReadAsNoNumber)
{
    EXPECT_FLOAT_EQ (Texts::textToPreDelay ("nan"), 0.0f);
    EXPECT_FLOAT_EQ (Texts::textToMidQ ("inf"), 0.0f);
}
} // namespace
