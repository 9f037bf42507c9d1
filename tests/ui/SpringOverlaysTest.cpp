// The spring edit and spring info overlays on their own: their fill, the enable switch and its
// parameter, the fades in and out, the info text and the clicks that close the info overlay.

#include "framework/ui/HalvexFonts.h"
#include "plugin/editor/SpringEditWindow.h"
#include "plugin/editor/SpringInfoWindow.h"
#include "plugin/processor/TolvaneAudioProcessor.h"
#include "resources/EmbeddedData.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PanelTestSupport.h"
#include "ui/PixelProbe.h"

#include <gtest/gtest.h>

namespace
{
using tolvane::test::generousWaitMs;
using tolvane::test::makeMouseEvent;
using tolvane::test::pumpMessagesFor;
using tolvane::test::pumpMessagesUntil;

const juce::Colour overlayFill { 0xed131414 };

bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

void click (juce::Component& component, juce::Point<float> at)
{
    component.mouseDown (makeMouseEvent (component, at, juce::ModifierKeys::leftButtonModifier));
    component.mouseUp (makeMouseEvent (component, at, {}));
}

//==============================================================================
class SpringEditOverlay : public ::testing::Test
{
protected:
    SpringEditOverlay()
    {
        static_cast<juce::AudioProcessor&> (processor).addListener (&host);
        processor.irEditorEnable->setValueNotifyingHost (0.0f);
        // The window gives the overlay the picture box's place less 3 px, which lays it out.
        overlay.setBounds (288, 103, 375, 167);
        host.events.clear();
    }

    ~SpringEditOverlay() override { static_cast<juce::AudioProcessor&> (processor).removeListener (&host); }

    bool fadesShown() { return overlay.waveformView->getShowFades(); }

    juce::ScopedJuceInitialiser_GUI gui;
    TolvaneAudioProcessor processor;
    tolvane::test::HostRecorder host;
    SpringEditWindow overlay { processor };
};

TEST_F (SpringEditOverlay, FillsItsAreaAndPutsTheSwitchInItsTopRightCorner)
{
    EXPECT_TRUE (sameColour (SpringEditWindow::fillColour(), overlayFill, 0));
    const auto picture = tolvane::test::paintOf (overlay);
    EXPECT_TRUE (sameColour (picture.getPixelAt (3, 3), overlayFill, 1));
    EXPECT_TRUE (sameColour (picture.getPixelAt (370, 160), overlayFill, 1));

    EXPECT_EQ (overlay.waveformView->getBounds(), overlay.getLocalBounds());
    EXPECT_TRUE (overlay.waveformView->isVisible());

    auto& enable = overlay.enableSwitch;
    EXPECT_EQ (enable.getBounds().translated (288, 103), juce::Rectangle<int> (637, 108, 19, 19)) << "on the canvas";
    EXPECT_EQ (enable.imageScale, 2);
    EXPECT_EQ (enable.parameter, processor.irEditorEnable);
    EXPECT_TRUE (enable.getClickingTogglesState());
    EXPECT_TRUE (enable.getTriggeredOnMouseDown());
    EXPECT_EQ (enable.lockIcon.getParentComponent(), &overlay);
    EXPECT_EQ (enable.lockIcon.getPosition(), enable.getPosition() + juce::Point<int> (2, 2));

    // The artwork from the embedded files, stored at twice the displayed size.
    const auto onPicture = juce::ImageFileFormat::loadFrom (EmbeddedData::editbypass_on_png, (size_t) EmbeddedData::editbypass_on_pngSize);
    ASSERT_TRUE (overlay.switchOffImage.isValid());
    EXPECT_EQ (overlay.switchOffImage.getBounds(), juce::Rectangle<int> (0, 0, 38, 38));
    EXPECT_EQ (overlay.switchOnImage.getPixelAt (19, 19), onPicture.getPixelAt (19, 19));
    EXPECT_EQ (enable.getNormalImage(), overlay.switchOffImage);
    EXPECT_EQ (enable.getDownImage(), overlay.switchOnImage);

    // With the edits off, the switch shows off and the waveform carries no curves.
    EXPECT_FALSE (enable.getToggleState());
    EXPECT_EQ (enable.getToggleStateImage(), overlay.switchOffImage);
    EXPECT_FALSE (fadesShown());
}

TEST_F (SpringEditOverlay, TheSwitchWritesOneGesturePerClickAndDrawsTheCurvesAtOnce)
{
    auto& enable = overlay.enableSwitch;

    click (enable, { 9.0f, 9.0f });
    EXPECT_EQ (host.text(), "begin IR Editor Enable, set IR Editor Enable 1.0000, end IR Editor Enable");
    EXPECT_TRUE (enable.getToggleState());
    EXPECT_TRUE (fadesShown()) << "without waiting for a timer";

    host.events.clear();
    click (enable, { 9.0f, 9.0f });
    EXPECT_EQ (host.text(), "begin IR Editor Enable, set IR Editor Enable 0.0000, end IR Editor Enable");
    EXPECT_FALSE (fadesShown());

    // Only its own switch concerns the overlay.
    host.events.clear();
    halvex::HalvexButton stranger;
    stranger.setToggleState (true, juce::dontSendNotification);
    overlay.buttonClicked (&stranger);
    EXPECT_TRUE (host.events.isEmpty());
}

TEST_F (SpringEditOverlay, AutomationReachesTheSwitchAndTheCurvesWithoutWritingBack)
{
    auto& enable = overlay.enableSwitch;

    for (const float value : { 1.0f, 0.0f, 0.7f, 0.3f })
    {
        SCOPED_TRACE (value);
        processor.irEditorEnable->setValueNotifyingHost (value);
        host.events.clear();

        overlay.syncWithParameter();

        EXPECT_EQ (enable.getToggleState(), value >= 0.5f);
        EXPECT_EQ (fadesShown(), value >= 0.5f);
        EXPECT_TRUE (host.events.isEmpty()) << host.text();
    }

    // A sync that finds them in step changes nothing.
    overlay.syncWithParameter();
    EXPECT_FALSE (enable.getToggleState());
    EXPECT_TRUE (host.events.isEmpty());
}

TEST_F (SpringEditOverlay, FadesInAndOutAndKeepsTheSwitchAcrossShowings)
{
    ASSERT_FALSE (overlay.isVisible());
    overlay.showWindow (1);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.animator.isAnimating());
    EXPECT_LT (overlay.getAlpha(), 1.0f) << "it starts transparent";
    ASSERT_TRUE (pumpMessagesUntil ([this] { return overlay.getAlpha() == 1.0f && ! overlay.animator.isAnimating(); }, generousWaitMs));

    // A second showing lays it out again; the switch keeps its state.
    click (overlay.enableSwitch, { 9.0f, 9.0f });
    overlay.showWindow (1);
    EXPECT_TRUE (overlay.enableSwitch.getToggleState());
    EXPECT_TRUE (fadesShown());
    EXPECT_EQ (overlay.enableSwitch.getBounds(), juce::Rectangle<int> (349, 5, 19, 19));

    overlay.hideWindow();
    EXPECT_FALSE (overlay.isVisible());

    // A press on the overlay itself (not on its view) hides it too.
    overlay.showWindow (1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! overlay.animator.isAnimating(); }, generousWaitMs));
    overlay.mouseDown (makeMouseEvent (overlay, { 100.0f, 100.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (overlay.isVisible());

    // An overlay that is already transparent has nothing to fade.
    overlay.setVisible (true);
    overlay.setAlpha (0.0f);
    overlay.hideWindow();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (overlay.animator.isAnimating());
}

/** The info overlay over a stand-in for the picture it covers, laid out as in the window. */
struct ClickableScene
{
    struct Picture : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++clicks; }
        int clicks = 0;
    };

    explicit ClickableScene (juce::Component& overlay)
    {
        window.setSize (1030, 500);
        window.setVisible (true);
        picture.setBounds (overlay.getBounds());
        window.addAndMakeVisible (picture);
        window.addChildComponent (overlay);
    }

    /** Clicks where JUCE's hit test sends a user's click: to the topmost component there that
        takes clicks. */
    void clickAt (juce::Point<int> where)
    {
        if (auto* target = window.getComponentAt (where); target != nullptr && target != &window)
            click (*target, target->getLocalPoint (&window, where).toFloat());
    }

    Picture picture;
    juce::Component window;
};

//==============================================================================
class SpringInfoOverlay : public ::testing::Test
{
protected:
    SpringInfoOverlay()
    {
        overlay.setBounds (288, 103, 375, 167);
        overlay.addChangeListener (&changes);
        overlay.setInfoText (3, "A long steel tank.");
    }

    ~SpringInfoOverlay() override { overlay.removeChangeListener (&changes); }

    void open (int clicks)
    {
        overlay.showWindow (clicks);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return overlay.getAlpha() == 1.0f && ! overlay.animator.isAnimating(); },
                                        generousWaitMs));
    }

    void clickOverlay() { overlay.mouseDown (makeMouseEvent (overlay, { 180.0f, 80.0f }, juce::ModifierKeys::leftButtonModifier)); }

    /** Lets the change messages arrive. */
    int messagesDelivered()
    {
        pumpMessagesFor (50);
        return changes.messages;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    SpringInfoWindow overlay;
    tolvane::test::ChangeMessageCounter changes;
};

TEST_F (SpringInfoOverlay, ShowsTheTextCentredInItsPlaceWhateverItsSize)
{
    open (1);
    auto& label = overlay.infoLabel;
    EXPECT_EQ (overlay.modelIndex, 3);
    EXPECT_EQ (label.getText(), "A long steel tank.");
    EXPECT_EQ (label.getParentComponent(), &overlay);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 15, 359, 150));
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (label.getFont().getTypefacePtr(), halvex::HalvexFonts::regularTypeface());
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffd2d2d2));
    bool takesClicks = true, childrenTakeClicks = true;
    label.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_EQ (overlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (sameColour (tolvane::test::paintOf (overlay).getPixelAt (2, 2), overlayFill, 1));

    overlay.setSize (500, 300);
    overlay.showWindow (1);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 15, 359, 150));
}

TEST_F (SpringInfoOverlay, ClosesAfterItsClicksWithOneChangeMessage)
{
    struct Case
    {
        int clicksToClose;
    };

    for (const Case c : { Case { 1 }, Case { 3 } })
    {
        SCOPED_TRACE (c.clicksToClose);
        changes.messages = 0;
        open (c.clicksToClose);

        for (int i = 1; i < c.clicksToClose; ++i)
        {
            clickOverlay();
            EXPECT_TRUE (overlay.isVisible()) << "click " << i;
            EXPECT_EQ (overlay.getAlpha(), 1.0f);
        }

        EXPECT_EQ (messagesDelivered(), 0);
        clickOverlay();
        EXPECT_FALSE (overlay.isVisible()) << "fading out";
        EXPECT_EQ (messagesDelivered(), 1);
    }

    // Hiding it from outside sends nothing.
    open (1);
    changes.messages = 0;
    overlay.hideWindow();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (messagesDelivered(), 0);
}

TEST_F (SpringInfoOverlay, AnEmptyTextMakesItTransparentAndClicksPassThroughToThePicture)
{
    ClickableScene scene (overlay);
    const juce::Point<int> inside = overlay.getBounds().getCentre();
    open (1);

    overlay.setInfoText (29, {});
    EXPECT_EQ (overlay.modelIndex, 29);
    EXPECT_TRUE (overlay.isVisible()) << "still open, to show the next description";
    EXPECT_EQ (overlay.getAlpha(), 0.0f);

    scene.clickAt (inside);
    EXPECT_EQ (scene.picture.clicks, 1) << "the click belongs to the picture the user sees";
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (messagesDelivered(), 0);

    overlay.setInfoText (4, "Two springs in a pan.");
    EXPECT_EQ (overlay.getAlpha(), 1.0f) << "opaque again";
    scene.clickAt (inside);
    EXPECT_EQ (scene.picture.clicks, 1) << "a description takes the click that closes it";
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (messagesDelivered(), 1);

    // Closed from outside while transparent: nothing to fade, and nothing left over the picture.
    open (1);
    overlay.setInfoText (29, {});
    overlay.hideWindow();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.animator.isAnimating());
    scene.clickAt (inside);
    EXPECT_EQ (scene.picture.clicks, 2);
    EXPECT_EQ (messagesDelivered(), 1) << "only the click closed it with a message";

    // Hidden and transparent: hiding has nothing to do.
    overlay.hideWindow();
    EXPECT_FALSE (overlay.animator.isAnimating());
}

TEST_F (SpringInfoOverlay, AnEmptyTextDuringTheFadeInLeavesItTransparent)
{
    struct Case
    {
        const char* when;
        float alphaReached;
    };

    // The alpha the fade has reached when the text arrives, set here so that no timing decides
    // it. As the fade starts it is still 0: the text asks for the alpha the overlay already has.
    for (const Case c : { Case { "as it starts", 0.0f }, Case { "half way", 0.5f } })
    {
        SCOPED_TRACE (c.when);
        overlay.setInfoText (3, "A long steel tank.");
        overlay.setVisible (false);
        ClickableScene scene (overlay);
        const juce::Point<int> inside = overlay.getBounds().getCentre();

        overlay.showWindow (1);
        ASSERT_TRUE (overlay.animator.isAnimating());
        overlay.setAlpha (c.alphaReached);
        overlay.setInfoText (29, {});
        pumpMessagesFor (4 * SpringInfoWindow::fadeMs);

        EXPECT_FALSE (overlay.animator.isAnimating());
        EXPECT_EQ (overlay.getAlpha(), 0.0f);
        EXPECT_TRUE (overlay.isVisible());
        scene.clickAt (inside);
        EXPECT_EQ (scene.picture.clicks, 1);
    }
}
} // namespace
