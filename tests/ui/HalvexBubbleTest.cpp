/*
 * Tests HalvexBubble inside a 300x100 parent that carries the framework's look and feel, with a 14
 * px regular font and a counter of the bubble's change messages. The cases check the bubble's
 * start state and how it handles clicks, both while it is transparent and after it has faded in.
 * They also check what it paints: the panel colour, the transparent rounded corner, text centred
 * on one line, and the body and tip geometry for each arrow side. The painted checks find text
 * through darkRows, which reports the rows that hold any dark pixel.
 */
#include "framework/ui/HalvexFonts.h"
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/bubble/HalvexBubble.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PixelProbe.h"

#include <gtest/gtest.h>

namespace
{
using halvex::HalvexBubble;

// A pixel counts as text only when it is more than half opaque (alpha above 128 of 255) and darker
// than mid brightness, so neither the light panel nor the transparent corners qualify.
bool isDark (juce::Colour colour)
{
    return colour.getAlpha() > 128 && colour.getBrightness() < 0.5f;
}

/** Rows of the image that hold at least one dark (text) pixel. */
juce::Range<int> darkRows (const juce::Image& image)
{
    // -1 means no dark row has been seen yet; it stays -1 for an image without text, which gives
    // the empty range below.
    int first = -1, last = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isDark (image.getPixelAt (x, y)))
            {
                if (first < 0)
                    first = y;

                last = y;
                // One dark pixel settles the row, so the rest of it is skipped.
                break;
            }

    // The range's end is exclusive, hence last + 1: dark rows 14 to 25 give Range (14, 26), whose
    // length is 12.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

class HalvexBubbleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, 300, 100);
        // addChildComponent leaves the bubble hidden, as a fresh bubble starts.
        parent.addChildComponent (bubble);
        bubble.setBounds (20, 20, 200, 40);
        bubble.setFont (halvex::HalvexFonts::regular (14.0f));
        bubble.addChangeListener (&counter);
    }

    // Detaches the parent from the fixture's look and feel before the members are destroyed.
    void TearDown() override { parent.setLookAndFeel (nullptr); }

    void click()
    {
        // A left press at (10, 10), well inside the 200x40 bubble, is passed straight to
        // mouseDown, so no desktop peer is needed.
        bubble.mouseDown (tolvane::test::makeMouseEvent (bubble, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    }

    juce::Image snapshot() { return tolvane::test::paintOf (bubble); }

    // Declared first, so GUI support is set up before the other members and torn down after them.
    juce::ScopedJuceInitialiser_GUI gui;
    halvex::HalvexLookAndFeel lookAndFeel;
    juce::Component parent;
    HalvexBubble bubble;
    tolvane::test::ChangeMessageCounter counter;
};

TEST_F (HalvexBubbleTest, StartsHiddenAndTransparentOnTop)
{
    HalvexBubble fresh;
    EXPECT_FALSE (fresh.isVisible());
    EXPECT_EQ (fresh.getAlpha(), 0.0f);
    EXPECT_TRUE (fresh.isAlwaysOnTop());
}

// The bubble is visible but still has alpha 0, having never faded in. The 30 ms pump lets any
// asynchronous change message arrive before the count is read.
TEST_F (HalvexBubbleTest, ClickOnATransparentBubbleDoesNothing)
{
    bubble.setVisible (true);
    click();
    tolvane::test::pumpMessagesFor (30);

    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (counter.messages, 0);
}

TEST_F (HalvexBubbleTest, ClickFadesTheBubbleOutAndAnnouncesOnce)
{
    // The parent is put on the desktop and shown before the fade-in, which then has to bring alpha
    // above 0.99 within 3 s.
    parent.addToDesktop (0);
    parent.setVisible (true);
    bubble.animator.fadeIn (&bubble, 0);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return bubble.getAlpha() > 0.99f; }, 3000));

    click();

    // The bubble is hidden at once, while its animator is still running the fade-out. Exactly one
    // change message arrives once the fade has ended.
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return ! bubble.animator.isAnimating(); }, 3000));
    tolvane::test::pumpMessagesFor (30);
    EXPECT_EQ (counter.messages, 1);
}

TEST_F (HalvexBubbleTest, PlainPanelDrawsTheTextOnTheBubbleColours)
{
    bubble.setText ("Hello");
    const auto image = snapshot();

    // (3, 20) lies at the left edge, halfway down the 40 px bubble, clear of the text. Each
    // channel may differ by 2 to allow for blending, and green is not compared.
    const auto panel = image.getPixelAt (3, 20);
    const juce::Colour expected (0xf2d2d2d2);
    EXPECT_NEAR (panel.getAlpha(), expected.getAlpha(), 2) << "panel";
    EXPECT_NEAR (panel.getRed(), expected.getRed(), 2) << "panel";
    EXPECT_NEAR (panel.getBlue(), expected.getBlue(), 2) << "panel";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    const auto rows = darkRows (image);
    EXPECT_FALSE (rows.isEmpty()) << "text in the framework's dark colour";
    // The bubble is 40 px tall, so the midpoint of the text rows should sit within 3 px of row 20;
    // rows 14 to 26 give (14 + 26) / 2 = 20.
    EXPECT_LT (std::abs ((rows.getStart() + rows.getEnd()) / 2 - 20), 3) << "centred vertically";
}

TEST_F (HalvexBubbleTest, LongTextStaysOnOneLine)
{
    bubble.setSize (80, 60);
    bubble.setText ("a text much longer than the bubble is wide, which must never wrap onto more lines");
    const auto rows = darkRows (snapshot());

    ASSERT_FALSE (rows.isEmpty());
    // One line of a 14 px font covers at most 16 dark rows, and any wrapped second line would go
    // past that.
    EXPECT_LE (rows.getLength(), 16) << "one line of a 14 px font";
}

TEST_F (HalvexBubbleTest, ArrowShapeFollowsItsSide)
{
    struct Case
    {
        int side;
        juce::Rectangle<float> body;
        juce::Point<float> tip;
    };

    // With the fixture's 200x40 bubble, side 1 pushes the body down by 10 px with its tip at y 0,
    // and side 2 keeps the body at the top with its tip at y 30. Side 3 gives an empty body and a
    // zero tip.
    const Case cases[] = {
        { 1, { 0.5f, 10.5f, 100.0f, 20.0f }, { 12.5f, 0.0f } },
        { 2, { 0.5f, 0.5f, 100.0f, 20.0f }, { 12.5f, 30.0f } },
        { 3, {}, {} },
    };

    for (const auto& c : cases)
    {
        bubble.arrowSide = c.side;
        bubble.updateArrowShape();
        EXPECT_EQ (bubble.bodyArea, c.body) << c.side;
        EXPECT_EQ (bubble.arrowTip, c.tip) << c.side;
    }

    // The painted check uses a 120x40 bubble with the arrow shown on side 1. Pixel (12, 5) lies
    // under the tip's column, and (60, 3) lies beside the arrow yet above the body.
    bubble.setSize (120, 40);
    bubble.showArrow = true;
    bubble.arrowSide = 1;
    bubble.updateArrowShape();
    const auto image = snapshot();

    EXPECT_GT (image.getPixelAt (12, 5).getAlpha(), 200) << "inside the arrow";
    EXPECT_EQ (image.getPixelAt (60, 3).getAlpha(), 0) << "beside the arrow, above the body";
    EXPECT_GT (image.getPixelAt (60, 20).getAlpha(), 200) << "inside the body";
}
} // namespace
