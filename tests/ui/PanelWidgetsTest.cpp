#include "framework/ui/HalvexFonts.h"
#include "framework/ui/widgets/HalvexTopBox.h"
#include "framework/ui/widgets/HalvexTopNotificationAmount.h"
#include "framework/ui/widgets/LoadingOverlay.h"
#include "plugin/editor/widgets/Connectors.h"
#include "plugin/editor/widgets/DisabledOverlay.h"
#include "plugin/editor/widgets/HalvexLabel.h"
#include "plugin/editor/widgets/LoadingProgress.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

using namespace tolvane::test;

namespace
{
juce::MouseEvent pressOn (juce::Component& component, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, { 2.0f, 2.0f }, now, 1, false };
}

class PanelWidgetsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (PanelWidgetsTest, ConnectorColourIsTheBrightenedGrey)
{
    EXPECT_EQ (connector::colour(), juce::Colour (0xff858c92));
    EXPECT_FLOAT_EQ (connector::stroke().getStrokeThickness(), 1.25f);
}

TEST_F (PanelWidgetsTest, InputBandwidthLinkRisesFromItsDotAndTurnsRight)
{
    InputBandwidthLink link;
    link.setSize (25, 21);
    const auto image = paintOf (link);

    EXPECT_NEAR (rowCentroid (image, 9, 0, 10), 4.0f, 0.05f) << "the rising part at x 4";
    EXPECT_NEAR (rowCoverage (image, 9, 0, 10), 1.25f, 0.05f);
    EXPECT_NEAR (columnCentroid (image, 15, 0, 8), 2.0f, 0.05f) << "the top part at y 2";
    expectColourNear (opaqueColourAt (image, 4, 9), juce::Colour (0xff858c92), "stroke colour", 8);

    // The dot, centre (4, 18), radius 2.
    for (const auto p : { juce::Point<int> (3, 17), juce::Point<int> (4, 17), juce::Point<int> (3, 18), juce::Point<int> (4, 18) })
        EXPECT_NEAR (alphaAt (image, p.x, p.y), 1.0f, 0.02f) << p.toString();

    expectColourNear (opaqueColourAt (image, 3, 18), juce::Colour (0xff858c92), "dot colour");
    EXPECT_TRUE (isClear (image, { 0, 0, 25, 1 }));
    EXPECT_TRUE (isClear (image, { 23, 0, 2, 21 })) << "the top part ends 2 px before the right edge";
    EXPECT_TRUE (isClear (image, { 0, 20, 25, 1 }));
    EXPECT_TRUE (isClear (image, { 7, 4, 18, 17 }));
}

TEST_F (PanelWidgetsTest, StraightLinkRunsFromItsDotToTheRight)
{
    StraightLink link;
    link.setSize (40, 9);
    const auto image = paintOf (link);

    EXPECT_NEAR (columnCentroid (image, 20, 0, 9), 4.0f, 0.05f);
    EXPECT_NEAR (columnCoverage (image, 20, 0, 9), 1.25f, 0.05f);
    EXPECT_NEAR (alphaAt (image, 3, 3), 1.0f, 0.02f) << "dot centred on (4, 4)";
    EXPECT_NEAR (alphaAt (image, 4, 4), 1.0f, 0.02f);
    EXPECT_TRUE (isClear (image, { 38, 0, 2, 9 }));
    EXPECT_TRUE (isClear (image, { 0, 0, 40, 2 }));
    EXPECT_TRUE (isClear (image, { 0, 7, 40, 2 }));
}

TEST_F (PanelWidgetsTest, StraightLineIsVerticalWithoutADot)
{
    StraightLine line;
    line.setSize (7, 50);
    const auto image = paintOf (line);

    EXPECT_NEAR (rowCentroid (image, 25, 0, 7), 3.0f, 0.05f);
    EXPECT_NEAR (rowCoverage (image, 25, 0, 7), 1.25f, 0.05f);
    EXPECT_NEAR (rowCoverage (image, 4, 0, 7), 1.25f, 0.05f) << "no dot at the top end";
    EXPECT_TRUE (isClear (image, { 0, 0, 7, 3 }));
    EXPECT_TRUE (isClear (image, { 0, 47, 7, 3 }));
}

TEST_F (PanelWidgetsTest, DisabledOverlayVeilsEverythingAndTakesTheClicks)
{
    DisabledOverlay veil;
    veil.setSize (30, 20);
    const auto image = paintOf (veil);

    for (const auto p : { juce::Point<int> (0, 0), juce::Point<int> (15, 10), juce::Point<int> (29, 19) })
    {
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), juce::Colour (0xff191b1c).withAlpha (0.6f).getAlpha());
        expectColourNear (opaqueColourAt (image, p.x, p.y), juce::Colour (0xff191b1c), "veil");
    }

    bool selfClicks = false, childClicks = false;
    veil.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_TRUE (selfClicks);
}

TEST_F (PanelWidgetsTest, LoadingProgressFillsItsDonePart)
{
    LoadingProgress bar;
    bar.setSize (100, 10);

    bool selfClicks = true, childClicks = true;
    bar.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);

    struct Case { double progress; int filledUpTo; }; // last filled column, -1: none

    for (const auto c : { Case { 0.0, -1 }, Case { -0.5, -1 }, Case { 0.5, 49 }, Case { 0.25, 24 } })
    {
        bar.progress = c.progress;
        const auto image = paintOf (bar);

        expectColourNear (opaqueColourAt (image, 50, 1), juce::Colour (0xff88898b), "outline");
        EXPECT_NEAR (alphaAt (image, 50, 0), 0.5f, 0.02f) << "the outline is one pixel on a whole coordinate";

        if (c.filledUpTo > 0)
        {
            EXPECT_NEAR (alphaAt (image, c.filledUpTo - 3, 5), 1.0f, 0.01f) << c.progress;
            expectColourNear (opaqueColourAt (image, c.filledUpTo - 3, 5), juce::Colour (0xff905230), "fill");
        }

        const int emptyFrom = juce::jmax (3, c.filledUpTo + 2);
        EXPECT_TRUE (isClear (image, { emptyFrom, 3, 97 - emptyFrom, 4 })) << c.progress << ": the rest stays empty";
    }

    bar.progress = 1.0;
    EXPECT_TRUE (isClear (paintOf (bar), bar.getLocalBounds())) << "done: nothing at all";
    bar.progress = 1.5;
    EXPECT_TRUE (isClear (paintOf (bar), bar.getLocalBounds()));
}

class LoadingOverlayTest : public PanelWidgetsTest
{
protected:
    LoadingOverlayTest() { overlay.setSize (400, 200); }

    // Pixels where the caption darkens the veil: the veil alone has alpha 0.55.
    juce::Rectangle<int> captionInk (juce::Rectangle<int> area)
    {
        const auto image = paintOf (overlay);
        juce::Image ink (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getFloatAlpha() > 0.6f)
                    ink.setPixelAt (x, y, juce::Colours::black);

        return inkBounds (ink);
    }

    halvex::LoadingOverlay overlay;
};

TEST_F (LoadingOverlayTest, VeilsTheWindowInsideADashedFrame)
{
    const auto image = paintOf (overlay);
    const auto veil = juce::Colour (0xffd2d2d2).darker (0.04f);
    const auto frame = juce::Colour (0xff202020).brighter (0.15f);

    EXPECT_EQ (veil, juce::Colour (0xffc9c9c9));
    EXPECT_EQ (frame, juce::Colour (0xff3d3d3d));

    EXPECT_NEAR (alphaAt (image, 30, 30), 0.55f, 0.01f);
    expectColourNear (opaqueColourAt (image, 30, 30), veil, "veil");

    // The top edge from x 7: dashes of 12 on and 12 off, 5 thick about y 7.
    for (const int x : { 10, 17, 34, 41 })
    {
        EXPECT_NEAR (alphaAt (image, x, 7), 1.0f, 0.01f) << x;
        expectColourNear (opaqueColourAt (image, x, 7), frame, "dash");
    }

    for (const int x : { 22, 28, 46 })
        EXPECT_NEAR (alphaAt (image, x, 7), 0.55f, 0.01f) << x << ": a gap";

    EXPECT_NEAR (alphaAt (image, 108, 5), 1.0f, 0.01f) << "5 px thick about y 7: rows 5 to 8 whole";
    EXPECT_NEAR (alphaAt (image, 108, 8), 1.0f, 0.01f);
    EXPECT_NEAR (alphaAt (image, 108, 10), 0.55f, 0.01f);

    // The other three edges.
    EXPECT_NEAR (alphaAt (image, 392, 10), 1.0f, 0.01f);
    EXPECT_NEAR (alphaAt (image, 390, 192), 1.0f, 0.01f);
    EXPECT_NEAR (alphaAt (image, 7, 190), 1.0f, 0.01f);
}

TEST_F (LoadingOverlayTest, CaptionEndsRightOfTheCentreAndTheDotsFollow)
{
    const juce::Rectangle<int> textRows (12, 75, 376, 50);

    const auto word = captionInk (textRows);
    ASSERT_FALSE (word.isEmpty());
    EXPECT_LE (word.getRight(), 250);
    EXPECT_GE (word.getRight(), 240) << "right-justified against x 250";

    // Written in Open Sans at 50 px: the system's face would be markedly wider.
    const auto width = halvex::HalvexFonts::regular (50.0f).getStringWidthFloat (halvex::LoadingOverlay::caption());
    EXPECT_NEAR ((float) word.getX(), 250.0f - width, 4.0f);

    for (const juce::String expected : { ".", "..", "...", "", "." })
    {
        overlay.timerCallback();
        EXPECT_EQ (overlay.dots, expected);
    }

    overlay.timerCallback(); // ".."
    const auto dots = captionInk (textRows.withLeft (250));
    ASSERT_FALSE (dots.isEmpty());
    EXPECT_LE (dots.getX(), 256) << "left-justified from x 250";
    EXPECT_TRUE (captionInk (textRows.withLeft (300)).isEmpty());

    overlay.timerCallback();
    overlay.timerCallback(); // ""
    EXPECT_TRUE (captionInk (textRows.withLeft (250)).isEmpty());
}

TEST_F (PanelWidgetsTest, TopBoxFillsWithAnEdgeUnderneath)
{
    halvex::HalvexTopBox box;
    box.setSize (100, 30);

    EXPECT_EQ (box.bottomEdgeColour, juce::Colour (0xff1f2122));
    bool selfClicks = true, childClicks = true;
    box.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);

    box.fillColour = juce::Colour (0xff405060);
    box.bottomEdgeColour = juce::Colour (0xff00ff00);
    box.outlineColour = juce::Colour (0xffff0000);
    const auto image = paintOf (box);

    EXPECT_EQ (image.getPixelAt (50, 15), juce::Colour (0xff405060));
    EXPECT_NEAR (alphaAt (image, 50, 29), 0.5f, 0.02f) << "the edge line is one pixel below the outline";
    expectColourNear (opaqueColourAt (image, 50, 29), juce::Colour (0xff00ff00), "bottom edge");

    // Without the fill, the outline's bottom shows in row 27, above the edge line.
    box.fillColour = juce::Colours::transparentBlack;
    const auto outline = paintOf (box);
    EXPECT_NEAR (alphaAt (outline, 50, 27), 0.5f, 0.02f);
    expectColourNear (opaqueColourAt (outline, 50, 27), juce::Colour (0xffff0000), "outline");
    EXPECT_TRUE (isClear (outline, { 3, 3, 94, 23 })) << "inside the outline";
}

TEST_F (PanelWidgetsTest, NotificationBadgeShowsTheCount)
{
    halvex::HalvexTopNotificationAmount badge;
    badge.setSize (20, 16);

    EXPECT_EQ (badge.textColour, juce::Colour (0xfff2f2f2));
    bool selfClicks = true, childClicks = true;
    badge.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);

    for (const int none : { 0, -2 })
    {
        badge.count = none;
        EXPECT_TRUE (isClear (paintOf (badge), badge.getLocalBounds())) << none;
    }

    // Light pixels are the digits; everything else inside is the red badge.
    auto digitInk = [&badge]
    {
        const auto image = paintOf (badge);
        juce::Image ink (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getGreen() > 0x90)
                    ink.setPixelAt (x, y, juce::Colours::black);

        return inkBounds (ink);
    };

    badge.count = 3;
    const auto image = paintOf (badge);
    EXPECT_EQ (image.getPixelAt (2, 8), juce::Colour (0xffe74f47));
    EXPECT_TRUE (isClear (image, { 0, 0, 20, 1 })) << "the badge leaves a one-pixel margin";
    EXPECT_TRUE (isClear (image, { 19, 0, 1, 16 }));

    const auto three = digitInk();
    ASSERT_FALSE (three.isEmpty());
    EXPECT_NEAR (three.getCentreX(), 10, 1);
    EXPECT_TRUE (juce::Rectangle<int> (2, 2, 16, 12).contains (three));

    badge.count = 1234567;
    const auto many = digitInk();
    EXPECT_TRUE (juce::Rectangle<int> (2, 2, 16, 12).contains (many)) << "a long number is cut to the text box";
}

TEST_F (PanelWidgetsTest, LabelWithAClickFunctionActsOnEveryPress)
{
    HalvexLabel label ("caption", "Mode");
    label.setSize (60, 20);

    label.mouseEnter (pressOn (label, {}));
    EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor)) << "no function: default cursor";
    label.mouseDown (pressOn (label, juce::ModifierKeys::leftButtonModifier)); // nothing to run

    int clicks = 0;
    label.onClick = [&clicks] { ++clicks; };
    label.mouseEnter (pressOn (label, {}));
    EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    label.mouseDown (pressOn (label, juce::ModifierKeys::leftButtonModifier));
    label.mouseDown (pressOn (label, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (clicks, 2);
}

TEST_F (PanelWidgetsTest, LabelMayBeDeletedByItsOwnClickFunction)
{
    auto label = std::make_unique<HalvexLabel> ("caption", "Reset");
    bool ran = false;
    label->onClick = [&label, &ran]
    {
        label.reset();
        ran = true;
    };

    auto* raw = label.get();
    raw->mouseDown (pressOn (*raw, juce::ModifierKeys::leftButtonModifier));

    EXPECT_TRUE (ran);
    EXPECT_EQ (label, nullptr);
}
} // namespace
