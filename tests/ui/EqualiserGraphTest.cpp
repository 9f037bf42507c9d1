#include "framework/ui/HalvexFonts.h"
#include "plugin/editor/widgets/FilterGraph.h"
#include "plugin/editor/widgets/FilterGraphLines.h"
#include "plugin/editor/widgets/FilterGraphNumbers.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolvane::test;

namespace
{
constexpr int graphWidth = 268;
constexpr int curveHeight = 126;
constexpr int gridHeight = 128;
constexpr int responsePoints = 270;

// Colour channels of a drawn pixel, compared after un-premultiplying: a few steps of rounding.
class CountingFilterGraph : public FilterGraph
{
public:
    void paint (juce::Graphics& g) override
    {
        ++paints;
        FilterGraph::paint (g);
    }

    int paints = 0;
};

class CountingGraphNumbers : public FilterGraphNumbers
{
public:
    void paint (juce::Graphics& g) override
    {
        ++paints;
        FilterGraphNumbers::paint (g);
    }

    int paints = 0;
};

class FilterGraphTest : public ::testing::Test
{
protected:
    FilterGraphTest() { graph.setSize (graphWidth, curveHeight); }

    void setFlat (float decibels, int points = responsePoints)
    {
        graph.setCurve (std::vector<float> ((size_t) points, decibels));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    FilterGraph graph;
};

TEST_F (FilterGraphTest, MapsPlusTwentyToTheTopAndMinusTwentyToTheBottom)
{
    EXPECT_FLOAT_EQ (FilterGraph::yForDecibels (20.0f, 126.0f), 0.0f);
    EXPECT_FLOAT_EQ (FilterGraph::yForDecibels (0.0f, 126.0f), 63.0f);
    EXPECT_FLOAT_EQ (FilterGraph::yForDecibels (-20.0f, 126.0f), 126.0f);
    EXPECT_FLOAT_EQ (FilterGraph::yForDecibels (10.0f, 126.0f), 31.5f);
}

TEST_F (FilterGraphTest, ScaleFollowsTheHeight)
{
    EXPECT_FLOAT_EQ (graph.scale, 126.0f);
    graph.setSize (graphWidth, 100);
    EXPECT_FLOAT_EQ (graph.scale, 100.0f);
}

TEST_F (FilterGraphTest, AnEmptyCurvePaintsNothing)
{
    EXPECT_TRUE (isClear (paintOf (graph), graph.getLocalBounds()));

    setFlat (6.0f);
    graph.setCurve ({});
    EXPECT_TRUE (isClear (paintOf (graph), graph.getLocalBounds()));
    EXPECT_TRUE (graph.path.isEmpty());

    // The effect's pass over an empty picture must not fail either.
    EXPECT_TRUE (isClear (graph.createComponentSnapshot (graph.getLocalBounds()), graph.getLocalBounds()));
}

TEST_F (FilterGraphTest, AFlatResponseLiesOnTheZeroLineWithoutFill)
{
    setFlat (0.0f);
    const auto image = paintOf (graph);

    for (const int x : { 0, 40, 150, 267 })
    {
        EXPECT_NEAR (columnCentroid (image, x, 0, curveHeight), 63.0f, 0.05f) << x;
        EXPECT_NEAR (columnCoverage (image, x, 0, curveHeight), 1.25f, 0.05f) << x << ": the stroke is 1.25 wide";
    }

    EXPECT_TRUE (isClear (image, { 0, 0, graphWidth, 62 }));
    EXPECT_TRUE (isClear (image, { 0, 64, graphWidth, curveHeight - 64 }));
    expectColourNear (opaqueColourAt (image, 100, 62), juce::Colour (0xffbe5a22), "active curve colour");
}

TEST_F (FilterGraphTest, FillsTowardsTheZeroLineAtLowAlpha)
{
    setFlat (10.0f); // y 31.5: row 31 is fully covered by the stroke
    const auto image = paintOf (graph);

    EXPECT_NEAR (alphaAt (image, 100, 31), 1.0f, 0.01f);
    expectColourNear (opaqueColourAt (image, 100, 31), juce::Colour (0xffbe5a22), "stroke");

    for (const int y : { 34, 45, 62 })
    {
        EXPECT_NEAR (alphaAt (image, 100, y), 0.12f, 0.01f) << y;
        expectColourNear (opaqueColourAt (image, 100, y), juce::Colour (0xffbe5a22), "fill", 12);
    }

    EXPECT_TRUE (isClear (image, { 0, 0, graphWidth, 30 })) << "nothing above the curve";
    EXPECT_TRUE (isClear (image, { 0, 63, graphWidth, curveHeight - 63 })) << "the fill ends at the 0 dB line";
}

TEST_F (FilterGraphTest, ACutFillsUpToTheZeroLineFromBelow)
{
    setFlat (-10.0f); // y 94.5
    const auto image = paintOf (graph);

    EXPECT_NEAR (alphaAt (image, 10, 94), 1.0f, 0.01f);
    EXPECT_NEAR (alphaAt (image, 10, 80), 0.12f, 0.01f);
    EXPECT_TRUE (isClear (image, { 0, 0, graphWidth, 63 }));
    EXPECT_TRUE (isClear (image, { 0, 97, graphWidth, curveHeight - 97 }));
}

TEST_F (FilterGraphTest, ValuesBeyondTwentyDecibelsAreClipped)
{
    setFlat (25.0f);
    const auto image = paintOf (graph);

    // The stroke lies above the component; only the fill reaches in, from the top down to 0 dB.
    for (int y = 0; y < 63; ++y)
        ASSERT_NEAR (alphaAt (image, 50, y), 0.12f, 0.01f) << y;

    EXPECT_TRUE (isClear (image, { 0, 63, graphWidth, curveHeight - 63 }));

    setFlat (20.0f);
    EXPECT_NEAR (alphaAt (paintOf (graph), 50, 0), 0.625f + 0.12f * 0.375f, 0.03f)
        << "+20 dB: half the stroke shows in the top row";

    setFlat (-20.0f);
    EXPECT_NEAR (alphaAt (paintOf (graph), 50, 125), 0.625f + 0.12f * 0.375f, 0.03f)
        << "-20 dB: half the stroke shows in the bottom row";
}

TEST_F (FilterGraphTest, DrawsOneValuePerPixelColumn)
{
    std::vector<float> curve ((size_t) responsePoints, 0.0f);
    curve[100] = 10.0f;
    curve[268] = 20.0f; // beyond the width: clipped, never drawn
    curve[269] = 20.0f;
    graph.setCurve (curve);
    const auto image = paintOf (graph);

    // The spike climbs from column 99 to 100 and falls back by column 101.
    EXPECT_GT (alphaAt (image, 99, 40), 0.0f);
    EXPECT_NEAR (columnCentroid (image, 50, 0, curveHeight), 63.0f, 0.05f);
    EXPECT_NEAR (columnCentroid (image, 150, 0, curveHeight), 63.0f, 0.05f);
    EXPECT_TRUE (isClear (image, { 0, 0, 98, 60 }));
    // The line towards the clipped value of column 268 leans into the last column only.
    EXPECT_TRUE (isClear (image, { 103, 0, 263 - 103, 60 }));
}

TEST_F (FilterGraphTest, NonFiniteValuesStayOffTheGraph)
{
    std::vector<float> curve ((size_t) responsePoints, 0.0f);
    curve[50] = -std::numeric_limits<float>::infinity();
    curve[150] = std::numeric_limits<float>::quiet_NaN();
    curve[200] = std::numeric_limits<float>::infinity();
    graph.setCurve (curve);

    const auto image = paintOf (graph);

    EXPECT_FALSE (graph.path.getBounds().isEmpty());
    EXPECT_TRUE (std::isfinite (graph.path.getBounds().getHeight()));
    EXPECT_NEAR (columnCentroid (image, 20, 0, curveHeight), 63.0f, 0.05f);
    EXPECT_NEAR (columnCentroid (image, 250, 0, curveHeight), 63.0f, 0.05f);
}

TEST_F (FilterGraphTest, InactiveLookIsGreyAndRepaintsOnlyOnAChange)
{
    // Buffered like the window's graph: its picture is painted again only after a repaint.
    juce::Component holder;
    CountingFilterGraph counting;
    holder.setSize (graphWidth, curveHeight);
    counting.setSize (graphWidth, curveHeight);
    counting.setCurve (std::vector<float> ((size_t) responsePoints, 10.0f));
    counting.setBufferedToImage (true);
    holder.addAndMakeVisible (counting);

    const auto area = holder.getLocalBounds();
    holder.createComponentSnapshot (area);
    ASSERT_EQ (counting.paints, 1);

    counting.setActive (true);
    holder.createComponentSnapshot (area);
    EXPECT_EQ (counting.paints, 1) << "the same state repaints nothing";

    counting.setActive (false);
    const auto image = holder.createComponentSnapshot (area);
    EXPECT_EQ (counting.paints, 2);
    EXPECT_FALSE (counting.active);
    EXPECT_EQ (counting.currentColour, juce::Colour (0xff787a7c));
    expectColourNear (opaqueColourAt (image, 100, 31), juce::Colour (0xff787a7c), "inactive curve colour");

    counting.setActive (false);
    holder.createComponentSnapshot (area);
    EXPECT_EQ (counting.paints, 2);

    counting.setActive (true);
    EXPECT_EQ (counting.currentColour, juce::Colour (0xffbe5a22));
}

TEST_F (FilterGraphTest, GlowsAroundTheCurveAndWidensAfterTheFirstStateChange)
{
    setFlat (-10.0f); // stroke rows 93.875 .. 95.125; nothing else below the curve
    const auto area = graph.getLocalBounds();

    // The glow is the curve's own colour brightened, spread below the stroke where the
    // curve's paint leaves nothing.
    auto glowReach = [&]
    {
        const auto image = graph.createComponentSnapshot (area);
        int reach = 0;

        for (int y = 96; y < curveHeight && image.getPixelAt (100, y).getAlpha() > 0; ++y)
            reach = y - 95;

        return reach;
    };

    const auto narrow = glowReach();
    EXPECT_GE (narrow, 1);

    graph.setActive (false);
    graph.setActive (true);
    const auto wide = glowReach();
    EXPECT_GT (wide, narrow) << "radius 1 until the first state change, 2 after it";

    const auto image = graph.createComponentSnapshot (area);
    expectColourNear (opaqueColourAt (image, 100, 96), juce::Colour (0xffbe5a22).brighter (0.2f), "glow colour", 8);
}

class FilterGraphLinesTest : public ::testing::Test
{
protected:
    FilterGraphLinesTest() { grid.setSize (graphWidth, gridHeight); }

    juce::ScopedJuceInitialiser_GUI gui;
    FilterGraphLines grid;
};

TEST_F (FilterGraphLinesTest, LevelLinesLieAtTheirRowsWithTheirAlpha)
{
    const auto image = paintOf (grid);
    const juce::Colour gridColour (0xff515358);

    // Probe a column between two frequency lines, so that only the level lines show.
    const int x = 80;
    struct Line { int y; float alpha; };

    for (const auto line : { Line { 13, 0.32f }, Line { 31, 0.32f }, Line { 49, 0.32f }, Line { 64, 0.95f },
                             Line { 79, 0.32f }, Line { 97, 0.32f }, Line { 115, 0.32f } })
    {
        EXPECT_NEAR (columnCentroid (image, x, line.y - 3, line.y + 3), (float) line.y, 0.05f) << line.y;
        // A one-pixel line on a whole coordinate covers half of each row it touches.
        EXPECT_NEAR (alphaAt (image, x, line.y - 1), line.alpha * 0.5f, 0.01f) << line.y;
        EXPECT_NEAR (alphaAt (image, x, line.y), line.alpha * 0.5f, 0.01f) << line.y;
        expectColourNear (opaqueColourAt (image, x, line.y), gridColour, "grid colour", 6);
    }

    EXPECT_TRUE (isClear (image, { x, 0, 1, 12 }));
    EXPECT_TRUE (isClear (image, { x, 14, 1, 16 }));
    EXPECT_TRUE (isClear (image, { x, 116, 1, gridHeight - 116 }));
}

TEST_F (FilterGraphLinesTest, FrequencyLinesGrowMoreOpaqueTowardsEachDecade)
{
    EXPECT_FLOAT_EQ (FilterGraphLines::alphaOfFrequencyLine (0), 0.75f * 0.48f);
    EXPECT_NEAR (FilterGraphLines::alphaOfFrequencyLine (7), 0.75f * 0.90f, 1.0e-5f) << "100 Hz";
    EXPECT_FLOAT_EQ (FilterGraphLines::alphaOfFrequencyLine (8), 0.75f * 0.36f) << "200 Hz";
    EXPECT_NEAR (FilterGraphLines::alphaOfFrequencyLine (16), 0.75f * 0.84f, 1.0e-5f) << "1 kHz";
    EXPECT_FLOAT_EQ (FilterGraphLines::alphaOfFrequencyLine (17), 0.75f * 0.36f) << "2 kHz";
    EXPECT_NEAR (FilterGraphLines::alphaOfFrequencyLine (25), 0.75f * 0.84f, 1.0e-5f) << "10 kHz";

    const auto image = paintOf (grid);
    const int y = 5; // above every level line

    for (int i = 0; i < (int) FilterGraphLines::lineX.size(); ++i)
    {
        const int column = FilterGraphLines::lineX[(size_t) i];
        EXPECT_NEAR (rowCentroid (image, y, column - 3, column + 3), (float) column, 0.05f) << column;
        EXPECT_NEAR (rowCoverage (image, y, column - 3, column + 3), FilterGraphLines::alphaOfFrequencyLine (i), 0.02f) << column;
    }

    EXPECT_TRUE (isClear (image, { 0, 0, 15, 12 }));
    EXPECT_TRUE (isClear (image, { 243, 0, graphWidth - 243, 12 }));
    EXPECT_GT (alphaAt (image, 63, 0), 0.0f) << "lines run from the top";
    EXPECT_GT (alphaAt (image, 63, gridHeight - 1), 0.0f) << "to the bottom";
}

class FilterGraphNumbersTest : public ::testing::Test
{
protected:
    FilterGraphNumbersTest() { numbers.setSize (graphWidth, gridHeight); }

    juce::ScopedJuceInitialiser_GUI gui;
    CountingGraphNumbers numbers;
};

TEST_F (FilterGraphNumbersTest, LabelsSitInTheirBoxesAroundTheMiddle)
{
    const auto image = paintOf (numbers);
    const auto ink = inkBounds (image);

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getY(), 65);
    EXPECT_LE (ink.getBottom(), 65 + 12);
    EXPECT_GE (ink.getX(), 26);
    EXPECT_LE (ink.getRight(), 232 + 20);

    for (const auto& label : FilterGraphNumbers::labels)
    {
        const juce::Rectangle<int> box (label.x, 65, FilterGraphNumbers::labelWidth, FilterGraphNumbers::labelHeight);
        const auto labelInk = inkBounds (image.getClippedImage (box));

        ASSERT_FALSE (labelInk.isEmpty()) << label.text;
        // Centred on its grid column, to within a pixel of rounding.
        EXPECT_NEAR (box.getX() + labelInk.getCentreX(), label.x + 10, 1.5) << label.text;
    }

    // Between the boxes nothing is written.
    EXPECT_TRUE (isClear (image, { 46, 0, 7, gridHeight }));
    EXPECT_TRUE (isClear (image, { 100, 0, 15, gridHeight }));
    EXPECT_TRUE (isClear (image, { 189, 0, 16, gridHeight }));
}

TEST_F (FilterGraphNumbersTest, LabelsAreWrittenInOpenSansRegular)
{
    // JUCE would resolve a plain font to the system's face: the labels must match our face.
    juce::Image expected (juce::Image::ARGB, graphWidth, gridHeight, true);
    {
        juce::Graphics g (expected);
        g.setFont (halvex::HalvexFonts::regular (12.0f));
        g.setColour (numbers.currentColour);

        for (const auto& label : FilterGraphNumbers::labels)
            g.drawText (label.text, label.x, 65, 20, 12, juce::Justification::centred, true);
    }

    const auto image = paintOf (numbers);

    for (int y = 0; y < gridHeight; ++y)
        for (int x = 0; x < graphWidth; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (FilterGraphNumbersTest, ColourFollowsTheStateAndRepaintsOnlyOnAChange)
{
    EXPECT_EQ (numbers.activeColour, juce::Colour (0xff98999c));
    EXPECT_EQ (numbers.inactiveColour, juce::Colour (0xff6e6f73));

    juce::Component holder;
    holder.setSize (graphWidth, gridHeight);

    auto strongestInk = [&holder]
    {
        const auto image = holder.createComponentSnapshot (holder.getLocalBounds());
        juce::Colour best;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);

        return best;
    };

    numbers.setBufferedToImage (true);
    holder.addAndMakeVisible (numbers);
    expectColourNear (strongestInk(), juce::Colour (0xff98999c), "active labels");
    ASSERT_EQ (numbers.paints, 1);

    numbers.setActive (true);
    strongestInk();
    EXPECT_EQ (numbers.paints, 1);

    numbers.setActive (false);
    expectColourNear (strongestInk(), juce::Colour (0xff6e6f73), "inactive labels");
    EXPECT_EQ (numbers.paints, 2);
}
} // namespace
