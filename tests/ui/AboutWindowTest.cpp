#include "framework/ui/HalvexLookAndFeel.h"
#include "plugin/editor/AboutWindow.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PixelProbe.h"
#include "ui/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using tolvane::test::generousWaitMs;
using tolvane::test::makeMouseEvent;
using tolvane::test::pumpMessagesUntil;


class AboutWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        about.setLookAndFeel (&lookAndFeel);
        about.setSize (1030, 500);
        about.showWindow (1);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return about.getAlpha() == 1.0f; }, generousWaitMs));
    }

    void TearDown() override { about.setLookAndFeel (nullptr); }

    void clickAt (int x, int y)
    {
        about.mouseDown (makeMouseEvent (about, juce::Point<int> (x, y).toFloat(), juce::ModifierKeys::leftButtonModifier));
    }

    void clickLogo (int times)
    {
        for (int i = 0; i < times; ++i)
            clickAt (about.boxX + 120, about.boxY + 30);
    }

    void clickBubble()
    {
        // The bubble takes the press itself, and the box hears it as the bubble's mouse listener.
        const auto event = makeMouseEvent (about.curiousBubble, { 20.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier);
        about.curiousBubble.mouseDown (event);
        about.mouseDown (event);
    }

    bool bubbleShown() const { return about.curiousBubble.isVisible() && about.curiousBubble.getAlpha() > 0.0f; }

    bool waitUntilBubbleSettles (bool shown)
    {
        return pumpMessagesUntil ([&] { return shown ? about.curiousBubble.getAlpha() == 1.0f : ! about.curiousBubble.isVisible(); },
                                  generousWaitMs);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    halvex::HalvexLookAndFeel lookAndFeel;
    AboutWindow about;
};

TEST_F (AboutWindowTest, ThePanelIsCentredWithItsContent)
{
    EXPECT_EQ (about.boxX, 395);
    EXPECT_EQ (about.boxY, 73);
    EXPECT_TRUE (about.isAlwaysOnTop());

    const auto image = tolvane::test::paintOf (about);
    EXPECT_EQ (image.getPixelAt (394, 250).getAlpha(), 0) << "the editor stays visible around the panel";
    EXPECT_EQ (image.getPixelAt (636, 250).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (515, 72).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (515, 428).getAlpha(), 0);
    EXPECT_NEAR (image.getPixelAt (400, 250).withAlpha (1.0f).getRed(), 0xd2, 1) << "fill just inside the left edge";
    EXPECT_NEAR (image.getPixelAt (400, 250).getFloatAlpha(), 0.95f, 0.01f);
    EXPECT_GT (image.getPixelAt (396, 250).getAlpha(), 0) << "outline from x 396";
    EXPECT_GT (image.getPixelAt (633, 250).getAlpha(), 0) << "to x 634";
    EXPECT_GT (image.getPixelAt (515, 74).getAlpha(), 0) << "from y 74";
    EXPECT_GT (image.getPixelAt (515, 425).getAlpha(), 0) << "to y 426";

    EXPECT_EQ (about.nameLabel.getText(), "Tolvane");
    EXPECT_EQ (about.nameLabel.getBounds(), juce::Rectangle<int> (395, 146, 240, 20));
    EXPECT_EQ (about.versionLabel.getText(), "Version 1.3.5 (Linux CLAP)");
    EXPECT_EQ (about.versionLabel.getBounds(), juce::Rectangle<int> (395, 166, 240, 20));

    for (int r = 0; r < AboutWindow::numRows; ++r)
    {
        EXPECT_EQ (about.rowCaptions[(size_t) r].getY(), 73 + 125 + 45 * r);
        EXPECT_EQ (about.rowTexts[(size_t) r].getY(), 73 + 141 + 45 * r);
        EXPECT_TRUE (about.rowCaptions[(size_t) r].getText().isNotEmpty());
        EXPECT_TRUE (about.rowTexts[(size_t) r].getText().isNotEmpty());
    }

    ASSERT_NE (about.logo, nullptr);
    EXPECT_EQ (about.logo->getParentComponent(), &about);
    EXPECT_EQ (about.curiousBubble.getBounds(), juce::Rectangle<int> (410, 151, 210, 38));
    EXPECT_FALSE (about.curiousBubble.isVisible());
}

TEST_F (AboutWindowTest, TheFourthLogoClickShowsTheBubbleAndSomeLaterOnesChangeIt)
{
    juce::String lastText;

    for (int click = 1; click <= 45; ++click)
    {
        SCOPED_TRACE (click);
        clickLogo (1);

        if (click < 4)
        {
            EXPECT_FALSE (bubbleShown());
            continue;
        }

        if (click == 4)
        {
            EXPECT_TRUE (about.curiousBubble.isVisible()) << "fading in";
            ASSERT_TRUE (waitUntilBubbleSettles (true));
            EXPECT_EQ (about.curiousBubble.text, "You are uncommonly curious!");
        }
        else
        {
            const bool changes = click == 6 || click == 8 || click == 10 || click == 38 || click == 42;
            EXPECT_EQ (about.curiousBubble.text != lastText, changes);
        }

        lastText = about.curiousBubble.text;
        EXPECT_TRUE (bubbleShown());
    }

    EXPECT_TRUE (about.isVisible()) << "logo clicks never close the box";
    EXPECT_EQ (about.closeClickCount, 0);
}

TEST_F (AboutWindowTest, AClickOnTheBubbleHidesItAndKeepsTheBox)
{
    clickLogo (4);
    ASSERT_TRUE (waitUntilBubbleSettles (true));

    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    } listener;

    about.curiousBubble.addChangeListener (&listener);
    clickBubble();
    ASSERT_TRUE (waitUntilBubbleSettles (false));
    tolvane::test::pumpMessagesFor (50); // the change message is posted
    about.curiousBubble.removeChangeListener (&listener);

    EXPECT_EQ (listener.messages, 1);
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getAlpha(), 1.0f);
    EXPECT_EQ (about.closeClickCount, 0);
}

TEST_F (AboutWindowTest, AClickOutsideTheLogoClosesTheBoxEvenWithTheBubbleShown)
{
    clickLogo (4);
    ASSERT_TRUE (waitUntilBubbleSettles (true));

    clickAt (100, 100);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! about.isVisible(); }, generousWaitMs));
}

TEST_F (AboutWindowTest, TheLogoBandIncludesItsEdges)
{
    struct Case
    {
        int dx, dy;
        bool countsAsLogo;
    };

    const Case cases[] = {
        { 0, 11, true }, { 240, 59, true }, { 120, 59, true }, { 120, 10, false }, { 120, 60, false }, { -1, 30, false }, { 241, 30, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        about.showWindow (100); // so that no click closes it
        clickAt (about.boxX + c.dx, about.boxY + c.dy);
        EXPECT_EQ (about.logoClickCount, c.countsAsLogo ? 1 : 0);
        EXPECT_EQ (about.closeClickCount, c.countsAsLogo ? 0 : 1);
    }
}

TEST_F (AboutWindowTest, ReopeningStartsCountingAfreshAndHidesTheOldBubble)
{
    clickLogo (4);
    ASSERT_TRUE (waitUntilBubbleSettles (true));

    about.showWindow (2);
    ASSERT_TRUE (waitUntilBubbleSettles (false));
    EXPECT_EQ (about.logoClickCount, 0);

    clickLogo (3);
    EXPECT_FALSE (bubbleShown()) << "four new logo clicks are needed";

    clickAt (100, 100);
    tolvane::test::pumpMessagesFor (100);
    EXPECT_TRUE (about.isVisible()) << "this time it takes two clicks";

    clickAt (100, 100);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! about.isVisible(); }, generousWaitMs));
}

class AboutInTheWindowTest : public tolvane::test::OpenEditorTest
{
};

TEST_F (AboutInTheWindowTest, TheWindowHoldsTheBoxHiddenOverTheWholeCanvasBelowTheLoadingOverlay)
{
    EXPECT_EQ (window.aboutWindow.getParentComponent(), &window);
    EXPECT_FALSE (window.aboutWindow.isVisible());
    EXPECT_EQ (window.aboutWindow.getBounds(), window.getLocalBounds());
    EXPECT_LT (window.getIndexOfChildComponent (&window.aboutWindow), window.getIndexOfChildComponent (&window.loadingOverlay));

    window.aboutWindow.showWindow (1);
    EXPECT_EQ (window.aboutWindow.boxX, 395);
    EXPECT_EQ (window.getComponentAt (100, 300), &window.aboutWindow) << "it takes every click on the editor";
}
} // namespace
