/*
 * Exercises HalvexKnob, a slider drawn from a filmstrip. A fixture hosts the knob in a window that
 * uses the Halvex look-and-feel, binds it to percent, gain or choice parameters, and drives it
 * with synthetic mouse and wheel events. The filmstrip is numbered: frame i is red i, so a pixel
 * of the painted knob shows which frame was chosen. A SliderDragCounter listener counts value
 * changes and gesture starts and ends, so tests can check that each interaction is exactly one
 * gesture, or none. Tests that wait on timers, fades or asynchronously opened menus pump the
 * message loop with a timeout.
 */
#include "framework/parameters/HalvexParameterChoice.h"
#include "framework/parameters/HalvexParameterFloat.h"
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/controls/HalvexKnob.h"
#include "framework/ui/controls/HalvexKnobBubbles.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvex::HalvexKnob;
using halvex::ParameterUnit;
using juce::ModifierKeys;
using tolvane::test::makeMouseEvent;

// With 129 frames the cases in ValueChoosesTheFilmstripFrame expect frame = floor(value * 128).
// For example 0.999 * 128 = 127.87 gives 127, and only 1.0 reaches frame 128.
constexpr int frames = 129;
// With imageScale 2 a 132 px frame becomes a 66 x 66 knob, which SizeIsOneFrameAtTheImageScale
// checks.
constexpr int frameSide = 132; // stored at twice the displayed 66 px

// Frame i is filled with red = i, so a pixel of the knob tells which frame it drew.
juce::Image makeNumberedFilmstrip()
{
    // The frames are stacked in one vertical column, 132 wide and 132 * 129 high, on a transparent
    // image.
    juce::Image image (juce::Image::ARGB, frameSide, frameSide * frames, true);
    juce::Graphics g (image);

    for (int i = 0; i < frames; ++i)
    {
        // The red channel holds the frame index directly, which fits a uint8 because the largest
        // index is 128.
        g.setColour (juce::Colour ((juce::uint8) i, 0, 0));
        g.fillRect (0, i * frameSide, frameSide, frameSide);
    }

    return image;
}

// Records how many value changes and drag gestures a knob reports, so tests can tell one gesture
// from several or from a plain step.
struct SliderDragCounter : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    void sliderDragStarted (juce::Slider*) override { ++starts; }
    void sliderDragEnded (juce::Slider*) override { ++ends; }

    int changes = 0, starts = 0, ends = 0;
};

class HalvexKnobTest : public ::testing::Test
{
protected:
    // The knob takes the look-and-feel through its parent window, as a knob in the editor does.
    HalvexKnobTest()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (1030, 500);
        window.addAndMakeVisible (knob);
    }

    // Both components are detached from lookAndFeel before the members are destroyed.
    ~HalvexKnobTest() override
    {
        knob.setLookAndFeel (nullptr);
        window.setLookAndFeel (nullptr);
    }

    // The editor's set-up of a main-panel knob: bound, style 2 in the window, scale 2.
    void setUpAsInTheEditor (juce::RangedAudioParameter* parameter, int x = 100, int y = 200)
    {
        // Binds the parameter and sets the strip, the frame count and the position, with a rotary
        // drag that answers to both horizontal and vertical movement.
        knob.initKnob (parameter, filmstrip, frames, x, y, juce::Slider::RotaryHorizontalVerticalDrag);
        knob.bubbleStyle = HalvexKnob::valueBubbleStyle;
        knob.bubbleHost = &window;
        knob.bubbleArrowLength = -1;
        knob.bubblePlacement = juce::BubbleComponent::below;
        knob.imageScale = 2;
        // The knob's own caption fields are passed back in, so the bounds come out as the editor
        // computes them.
        knob.setKnobBounds (x, y, (int) knob.captionInset, (int) knob.captionOffsetX, (int) knob.captionGap);
        // The counter attaches only here, so tests that build their knob by hand count nothing
        // unless they add it themselves.
        knob.addListener (&gestures);
    }

    // The default point (30, 30) lies inside the 66 px knob.
    void press (ModifierKeys modifiers, juce::Point<float> at = { 30.0f, 30.0f })
    {
        knob.mouseDown (makeMouseEvent (knob, at, modifiers));
    }

    void drag (juce::Point<float> to, ModifierKeys modifiers = ModifierKeys::leftButtonModifier)
    {
        knob.mouseDrag (makeMouseEvent (knob, to, modifiers));
    }

    void release (juce::Point<float> at = { 30.0f, 30.0f })
    {
        knob.mouseUp (makeMouseEvent (knob, at, {}));
    }

    void wheel (float deltaX, float deltaY, bool reversed = false)
    {
        // The fields are deltaX, deltaY, isReversed, isSmooth and isInertial; the event is neither
        // smooth nor inertial.
        juce::MouseWheelDetails details { deltaX, deltaY, reversed, false, false };
        // Each wheel event needs its own time: JUCE drops a second event with the same time.
        const auto time = juce::Time::getCurrentTime() + juce::RelativeTime::milliseconds (++wheelEvents);
        // Positions are left at the origin and the click count at zero; only the event component
        // and the distinct time matter to the knob.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &knob, &knob, time, {}, time, 0, false);
        knob.mouseWheelMove (event, details);
    }

    // Declared first, so JUCE is set up before the look-and-feel and the components are built, and
    // shut down only after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    halvex::HalvexLookAndFeel lookAndFeel;
    juce::Component window;
    HalvexKnob knob;
    SliderDragCounter gestures;
    juce::Image filmstrip = makeNumberedFilmstrip();
    // Incremented by each wheel() call, so every wheel event gets a later time than the one
    // before.
    int wheelEvents = 0;

    // Percent parameter over 0..1, so normalised 0.55 shows as "55%".
    halvex::HalvexParameterFloat level { { "Drive", 1 }, {}, ParameterUnit::percent, 0.0f, 1.0f };
    halvex::HalvexParameterFloat gain { { "Wet", 1 }, {}, ParameterUnit::gain, 0.0f, 2.0f };
    // Four choices. The knob stores choice index i as normalised i / 3, which the wheel tests rely
    // on.
    halvex::HalvexParameterChoice mode { { "Mode", 1 }, 0.0f, {}, { "A", "B", "C", "D" }, true };
};

TEST_F (HalvexKnobTest, ValueChoosesTheFilmstripFrame)
{
    setUpAsInTheEditor (&level);

    struct Case { double value; int frame; };

    // These are boundary and quarter values traced through floor(value * 128): 0 gives 0, 0.25
    // gives 32, 0.5 gives 64, 0.999 gives 127 and 1.0 gives 128.
    for (const auto c : { Case { 0.0, 0 }, Case { 0.25, 32 }, Case { 0.5, 64 }, Case { 0.999, 127 }, Case { 1.0, 128 } })
    {
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.getCurrentFrame(), c.frame) << c.value;

        // The snapshot is checked as well as getCurrentFrame, so a frame that is chosen but never
        // painted fails.
        const auto snapshot = knob.createComponentSnapshot (knob.getLocalBounds());
        // Pixel (33, 33) is the centre of the 66 px knob, well inside the frame's fill.
        EXPECT_EQ ((int) snapshot.getPixelAt (33, 33).getRed(), c.frame) << "painted frame for " << c.value;
    }
}

TEST_F (HalvexKnobTest, DrawnWithoutColourShowsTheFrameOfTheValueInGrey)
{
    // Frame i is pure red i: without colour it reads i / 3 on every channel.
    setUpAsInTheEditor (&level);
    knob.setDrawnWithoutColour (true);

    // Coming back to 0.5 after 1.0 checks that the grey follows the value back rather than staying
    // on the last frame drawn.
    for (const auto& c : { std::pair { 0.5, 64 }, std::pair { 1.0, 128 }, std::pair { 0.5, 64 } })
    {
        knob.setValue (c.first, juce::dontSendNotification);
        const auto pixel = knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (33, 33);
        // Integer division gives the expected grey: 64 / 3 = 21 and 128 / 3 = 42.
        EXPECT_EQ ((int) pixel.getRed(), c.second / 3) << c.first;
        EXPECT_EQ (pixel.getGreen(), pixel.getRed());
        EXPECT_EQ (pixel.getBlue(), pixel.getRed());
    }

    // The look-and-feel changing (an editor's does as it is built) keeps it.
    knob.sendLookAndFeelChange();
    // Green 21 after the change shows the grey rendering survived the look-and-feel notification.
    EXPECT_EQ ((int) knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (33, 33).getGreen(), 64 / 3);

    knob.setDrawnWithoutColour (false);
    EXPECT_EQ ((int) knob.createComponentSnapshot (knob.getLocalBounds()).getPixelAt (33, 33).getRed(), 64);
    // Frame 64 of the shared strip still reads red 64, so drawing without colour leaves the source
    // image unchanged.
    EXPECT_EQ (filmstrip.getPixelAt (10, 64 * frameSide + 10).getRed(), 64) << "the strip itself keeps its colour";
}

TEST_F (HalvexKnobTest, SizeIsOneFrameAtTheImageScale)
{
    setUpAsInTheEditor (&level, 120, 210);

    // The bounds are one frame divided by imageScale: 132 / 2 = 66 on each side, placed at the
    // given position.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (120, 210, 66, 66));
    EXPECT_EQ (knob.frameWidth, frameSide);
    EXPECT_EQ (knob.frameHeight, frameSide);
}

TEST_F (HalvexKnobTest, InvalidFilmstripDrawsNothing)
{
    // An empty image yields no frames, and getCurrentFrame reports -1 instead of an index.
    knob.initKnob (&level, juce::Image(), frames, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);

    EXPECT_EQ (knob.numFrames, 0);
    EXPECT_EQ (knob.getCurrentFrame(), -1);
}

TEST_F (HalvexKnobTest, BindingSetsRangeValueAndOffers)
{
    // The parameter is set before binding, so the knob must read its starting value from the
    // parameter.
    level.setValueNotifyingHost (0.3f);
    setUpAsInTheEditor (&level);

    EXPECT_NEAR (knob.getValue(), level.getValue(), 1.0e-6);
    EXPECT_TRUE (knob.lockEnabled);
    EXPECT_TRUE (knob.randomLockEnabled);
    EXPECT_TRUE (knob.editValueEnabled);
    EXPECT_EQ (knob.getTitle(), "Drive");
    // The text comes from the bound parameter's percent unit.
    EXPECT_EQ (knob.getTextFromValue (0.55), "55%");
}

TEST_F (HalvexKnobTest, PlainStyleAndUnboundKnobsOfferNothing)
{
    // The style is set before initKnob, so the offers are judged with the plain style already in
    // place.
    knob.bubbleStyle = HalvexKnob::plainStyle;
    knob.initKnob (&level, filmstrip, frames, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_FALSE (knob.offersContextMenu());

    HalvexKnob unbound;
    unbound.initKnob (nullptr, filmstrip, frames, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_FALSE (unbound.offersContextMenu());
    // Without a parameter the knob shows "na", starts at 0.5 and resets to 0.5 on double-click.
    EXPECT_EQ (unbound.getTextFromValue (unbound.getValue()), "na");
    EXPECT_DOUBLE_EQ (unbound.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (unbound.getDoubleClickReturnValue(), 0.5);
}

TEST_F (HalvexKnobTest, RightPressWithoutOffersNeitherOpensAMenuNorDrags)
{
    knob.bubbleStyle = HalvexKnob::plainStyle;
    knob.initKnob (&level, filmstrip, frames, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    knob.addListener (&gestures);

    // With no menu to offer, a right press must neither start a drag nor change the value, even
    // when it moves 60 px.
    press (ModifierKeys::rightButtonModifier);
    drag ({ 90.0f, 30.0f }, ModifierKeys::rightButtonModifier);
    release();

    EXPECT_EQ (gestures.starts, 0);
    EXPECT_EQ (gestures.changes, 0);
}

TEST_F (HalvexKnobTest, MenuEntries)
{
    setUpAsInTheEditor (&level);

    knob.buildContextMenu();
    // Numbers are the item ids that come back through contextMenuResult, "---" is a separator and
    // brackets hold a submenu.
    EXPECT_EQ (tolvane::test::describeMenu (knob.contextMenu),
               "8 Edit Value | --- | Parameter Lock [ 1 Lock (icon) | --- | 3 Lock All | 4 Unlock All ]");

    // Once locked, the Lock entry turns into Unlock (id 2), and enabling MIDI learn adds its
    // submenu ahead of the lock submenu.
    knob.locked = true;
    knob.midiLearnEnabled = true;
    knob.buildContextMenu();
    EXPECT_EQ (tolvane::test::describeMenu (knob.contextMenu),
               "8 Edit Value | --- | MIDI Learn [ 5 Learn... ] | --- | "
               "Parameter Lock [ 2 Unlock (icon) | --- | 3 Lock All | 4 Unlock All ]");

    knob.lockEnabled = false;
    knob.midiLearnEnabled = false;
    knob.buildContextMenu();
    // With both lock and learn turned off, only Edit Value is left, with no separators.
    EXPECT_EQ (tolvane::test::describeMenu (knob.contextMenu), "8 Edit Value");
}

TEST_F (HalvexKnobTest, LockFromTheMenuSetsBothLocksAndSendsOneMessage)
{
    setUpAsInTheEditor (&level);
    // The icon is placed first so the lock has an icon whose visibility can be checked.
    knob.placeLockIcon();
    tolvane::test::MessageRecorder recorder;
    knob.addActionListener (&recorder);

    // One lock command sets both locks and posts a single action message.
    knob.contextMenuResult (HalvexKnob::lockItem);
    EXPECT_TRUE (knob.locked);
    EXPECT_TRUE (knob.randomLocked);
    EXPECT_TRUE (knob.lockIcon.isVisible());
    EXPECT_EQ (recorder.collect(), juce::StringArray ("LockParameterUpdate"));

    // The icon's visibility follows the knob's own, even while locked.
    knob.setVisible (false);
    EXPECT_FALSE (knob.lockIcon.isVisible());
    knob.setVisible (true);

    knob.contextMenuResult (HalvexKnob::unlockItem);
    EXPECT_FALSE (knob.locked);
    EXPECT_FALSE (knob.randomLocked);
    EXPECT_FALSE (knob.lockIcon.isVisible());
}

TEST_F (HalvexKnobTest, DragIsOneGesture)
{
    setUpAsInTheEditor (&level);
    knob.setValue (0.2, juce::dontSendNotification);

    press (ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (knob.mouseIsDown);

    // Rightward plus upward movement: 250 px sweep the whole range.
    drag ({ 55.0f, 30.0f });
    drag ({ 80.0f, 30.0f });
    // The press, both moves and the release form one start and one end.
    release();

    EXPECT_NEAR (knob.getValue(), 0.4, 1.0e-3);
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_FALSE (knob.mouseIsDown);
}

TEST_F (HalvexKnobTest, AltPressResetsInOneGestureAndShowsNoBubble)
{
    setUpAsInTheEditor (&level);
    knob.setValue (0.9, juce::dontSendNotification);
    const ModifierKeys leftWithAlt (ModifierKeys::leftButtonModifier | ModifierKeys::altModifier);

    // Alt with a left press resets to the default at once and reports it as a single start and
    // end, with no value bubble.
    press (leftWithAlt);
    // A drag after the reset must not move the knob: the slider never saw the press.
    drag ({ 120.0f, 30.0f }, leftWithAlt);
    release();

    EXPECT_DOUBLE_EQ (knob.getValue(), level.getDefaultValue());
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (knob.valueBubble, nullptr);
}

TEST_F (HalvexKnobTest, DoubleClickResetsInOneGesture)
{
    setUpAsInTheEditor (&level);
    knob.setValue (0.9, juce::dontSendNotification);

    // The last argument is a click count of 2.
    knob.mouseDoubleClick (makeMouseEvent (knob, { 30.0f, 30.0f }, {}, 2));

    EXPECT_DOUBLE_EQ (knob.getValue(), level.getDefaultValue());
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (HalvexKnobTest, LeftHandedSwapsDragAndMenu)
{
    setUpAsInTheEditor (&level);
    // Left-handed mode swaps the buttons: a right press drags and a left press opens the menu.
    knob.leftHanded = true;
    knob.setValue (0.2, juce::dontSendNotification);

    press (ModifierKeys::rightButtonModifier);
    // 25 px at 250 px per range adds 0.1, so 0.2 becomes 0.3.
    drag ({ 55.0f, 30.0f }, ModifierKeys::rightButtonModifier);
    release();
    EXPECT_NEAR (knob.getValue(), 0.3, 1.0e-3) << "a right press drags";
    EXPECT_EQ (gestures.starts, 1);

    press (ModifierKeys::leftButtonModifier);
    drag ({ 90.0f, 30.0f });
    release();
    EXPECT_NEAR (knob.getValue(), 0.3, 1.0e-3) << "a left press opens the menu instead";
    EXPECT_EQ (gestures.starts, 1);

    auto& modal = *juce::ModalComponentManager::getInstance();
    // The menu opens asynchronously, so the loop is pumped until it is modal, then dismissed and
    // pumped until gone, so no menu is left for later tests.
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([&modal] { return modal.getNumModalComponents() == 1; }, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    tolvane::test::pumpMessagesUntil ([&modal] { return modal.getNumModalComponents() == 0; }, 2000);
}

TEST_F (HalvexKnobTest, CtrlPressDragsAKnob)
{
    setUpAsInTheEditor (&level);

    // A ctrl press counts as a drag start. Pumping for 30 ms gives any asynchronous menu time to
    // appear before the check that none did.
    press (ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier));
    release();
    tolvane::test::pumpMessagesFor (30);

    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (HalvexKnobTest, WheelStepsDiscreteParametersWithWrap)
{
    struct Case
    {
        const char* name;
        int startIndex;
        float deltaX, deltaY;
        bool reversed;
        int index;
    };

    // Upward deltas step up, downward deltas step down and a reversed wheel swaps the two. A
    // horizontal-only turn steps down. Steps wrap at both ends: 3 goes to 0 and 0 goes to 3.
    const Case cases[] = {
        { "up", 1, 0.0f, 0.5f, false, 2 },
        { "down", 2, 0.0f, -0.5f, false, 1 },
        { "up from the top wraps", 3, 0.0f, 0.5f, false, 0 },
        { "down from the bottom wraps", 0, 0.0f, -0.5f, false, 3 },
        { "reversed up steps down", 2, 0.0f, 0.5f, true, 1 },
        { "horizontal only steps down", 2, 0.7f, 0.0f, false, 1 },
    };

    setUpAsInTheEditor (&mode);

    for (const auto& c : cases)
    {
        // Index i is stored as normalised i / 3, so index 3 is 1.0.
        knob.setValue (c.startIndex / 3.0, juce::dontSendNotification);
        // Counters are reset per case because the knob and listener are shared across the loop.
        gestures.starts = gestures.changes = 0;

        wheel (c.deltaX, c.deltaY, c.reversed);

        EXPECT_NEAR (knob.getValue(), c.index / 3.0, 1.0e-9) << c.name;
        EXPECT_EQ (gestures.changes, 1) << c.name;
        // A discrete step is reported as one value change with no gesture.
        EXPECT_EQ (gestures.starts, 0) << c.name << ": a wheel step is no drag";
    }
}

TEST_F (HalvexKnobTest, WheelOnAContinuousParameterIsOneGesture)
{
    setUpAsInTheEditor (&level);
    knob.setValue (0.5, juce::dontSendNotification);

    // On a continuous parameter the step is wrapped in its own begin and end, so a host can record
    // it.
    wheel (0.0f, 0.2f);

    EXPECT_GT (knob.getValue(), 0.5);
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (HalvexKnobTest, FirstWheelTurnLeavesItsBubbleUntilTheMouseLeaves)
{
    setUpAsInTheEditor (&mode);

    // The first turn's bubble runs no timer, so it stays until the mouse leaves.
    wheel (0.0f, 0.5f);
    ASSERT_NE (knob.valueBubble, nullptr);
    EXPECT_FALSE (knob.valueBubble->isTimerRunning());

    wheel (0.0f, 0.5f);
    // A second turn arms a 600 ms hide timer, and leaving the knob rearms it at 500 ms.
    EXPECT_EQ (knob.valueBubble->getTimerInterval(), 600);

    knob.mouseExit (makeMouseEvent (knob, {}, {}));
    EXPECT_EQ (knob.valueBubble->getTimerInterval(), 500);
}

TEST_F (HalvexKnobTest, ValueBubbleSitsCentredBelowTheKnob)
{
    setUpAsInTheEditor (&level, 100, 200);
    level.setValueNotifyingHost (0.55f);
    knob.setValue (0.55, juce::dontSendNotification);

    press (ModifierKeys::leftButtonModifier);

    ASSERT_NE (knob.valueBubble, nullptr);
    auto& bubble = *knob.valueBubble;
    // The expected box is centred on the knob and 5 px below it, 20 px wider than the text plus 1.
    // For example, text 30 px wide gives width 51 at x = 100 + (66 - 50) / 2 = 108, y = 271,
    // height font * 1.6 + 3.
    const int textWidth = bubble.font.getStringWidth ("55%");

    EXPECT_EQ (bubble.text, "55%");
    EXPECT_EQ (bubble.getParentComponent(), &window);
    EXPECT_EQ (bubble.getBounds(), juce::Rectangle<int> (100 + (66 - (textWidth + 20)) / 2, 200 + 66 + 5, textWidth + 21,
                                                         (int) (bubble.font.getHeight() * 1.6f) + 3));
    EXPECT_TRUE (bubble.isVisible());

    release();
    // Release arms a 500 ms hide, and the loop is pumped until the bubble is hidden.
    EXPECT_EQ (bubble.getTimerInterval(), 500);
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([&bubble] { return ! bubble.isVisible(); }, 3000));
}

TEST_F (HalvexKnobTest, APressThatMovesALinearSliderShowsTheNewValue)
{
    // The editor's filter sliders: a press jumps the handle to the pressed position.
    setUpAsInTheEditor (&level);
    // A linear slider jumps to the pressed position, so the press itself changes the value.
    knob.setSliderStyle (juce::Slider::LinearHorizontal);
    knob.setValue (0.0, juce::dontSendNotification);

    // Pressing one pixel from the right end puts the value well above 0.5.
    press (ModifierKeys::leftButtonModifier, { (float) knob.getWidth() - 1.0f, 30.0f });

    ASSERT_GT (knob.getValue(), 0.5);
    ASSERT_NE (knob.valueBubble, nullptr);
    // The bubble shows the value after the jump, not the one from before the press.
    EXPECT_EQ (knob.valueBubble->text, knob.getTextFromValue (knob.getValue()));
    release();
}

TEST_F (HalvexKnobTest, EditBubbleOpensUnderTheKnob)
{
    struct Case { const char* name; int editWidth, x, width; };

    // An editWidth of -1 uses the knob width, 66 at x 100. A width of 50 is centred: 100 + (66 -
    // 50) / 2 = 108. Both sit at y 271 = 200 + 66 + 5 and are 28 high.
    for (const auto c : { Case { "knob width", -1, 100, 66 }, Case { "narrow entry is centred", 50, 108, 50 } })
    {
        HalvexKnob entryKnob;
        window.addAndMakeVisible (entryKnob);
        entryKnob.initKnob (&level, filmstrip, frames, 100, 200, juce::Slider::RotaryHorizontalVerticalDrag);
        entryKnob.bubbleStyle = HalvexKnob::valueBubbleStyle;
        entryKnob.bubbleHost = &window;
        entryKnob.imageScale = 2;
        entryKnob.editBubbleWidth = c.editWidth;
        entryKnob.setKnobBounds (100, 200, 0, 0, 0);

        level.setValueNotifyingHost (0.25f);
        // Shift with a left press opens the entry instead of dragging.
        entryKnob.mouseDown (makeMouseEvent (entryKnob, { 30.0f, 30.0f },
                                             ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier)));

        ASSERT_NE (entryKnob.editBubble, nullptr) << c.name;
        auto& bubble = *entryKnob.editBubble;
        EXPECT_EQ (bubble.getBounds(), juce::Rectangle<int> (c.x, 271, c.width, 28)) << c.name;
        EXPECT_EQ (bubble.editor.getText(), "25%") << c.name;
        // All three characters of "25%" are selected, so typing replaces the value.
        EXPECT_EQ (bubble.editor.getHighlightedRegion().getLength(), 3) << c.name << ": all text selected";
        EXPECT_EQ (bubble.getParentComponent(), &window) << c.name;
        EXPECT_FALSE (entryKnob.mouseIsDown && entryKnob.valueBubble != nullptr) << c.name << ": the slider saw no press";
        // The press is finished, so the knob is not left holding a pressed state when it goes out
        // of scope.
        entryKnob.mouseUp (makeMouseEvent (entryKnob, {}, {}));
    }
}

TEST_F (HalvexKnobTest, TextsUseTheEmbeddedFace)
{
    setUpAsInTheEditor (&level);
    press (ModifierKeys::leftButtonModifier);
    release();
    // The press and release make the value bubble and showEditBubble makes the entry, so both
    // fonts can be read.
    knob.showEditBubble();

    // A plain font would resolve to the system's default face on Linux.
    EXPECT_EQ (knob.valueBubble->font.getTypefacePtr()->getName(), "Open Sans");
    EXPECT_EQ (knob.editBubble->editor.getFont().getTypefacePtr()->getName(), "Open Sans");
    EXPECT_EQ (knob.captionFont.getTypefacePtr()->getName(), "Open Sans");
}

TEST_F (HalvexKnobTest, EditValueFromTheMenuOpensTheEntry)
{
    setUpAsInTheEditor (&level);
    knob.contextMenuResult (HalvexKnob::editValueItem);

    ASSERT_NE (knob.editBubble, nullptr);
    EXPECT_TRUE (knob.editBubble->isVisible());
}

TEST_F (HalvexKnobTest, TypedValues)
{
    struct Case
    {
        const char* name;
        halvex::HalvexParameterFloat* parameter;
        float before;
        const char* typed;
        float after;
        const char* shown;
    };

    // Text that parses as a value sets it. Anything else, including empty or blank text, keeps the
    // old value and shows it again in the parameter's format. On the gain parameter, "-inf" is a
    // word the parameter itself parses, to 0.
    const Case cases[] = {
        { "a number", &level, 0.3f, "42", 0.42f, "42%" },
        { "a number with its unit", &level, 0.3f, "64 %", 0.64f, "64%" },
        { "no number at all", &level, 0.3f, "abc", 0.3f, "30%" },
        { "empty", &level, 0.3f, "", 0.3f, "30%" },
        { "blanks", &level, 0.3f, "   ", 0.3f, "30%" },
        { "the parameter's own word", &gain, 0.5f, "-inf", 0.0f, "-inf" },
        { "a word of no meaning on a gain", &gain, 0.5f, "loud", 0.5f, "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        HalvexKnob entryKnob;
        window.addAndMakeVisible (entryKnob);
        entryKnob.initKnob (c.parameter, filmstrip, frames, 100, 200, juce::Slider::RotaryHorizontalVerticalDrag);
        entryKnob.bubbleHost = &window;
        // Set before the entry opens, so "before" is what the entry starts from.
        c.parameter->setValueNotifyingHost (c.before);

        entryKnob.showEditBubble();
        auto& bubble = *entryKnob.editBubble;
        bubble.editor.setText (c.typed, false);
        // Return is simulated on the editor. The entry stays open and shows the value as the
        // parameter formats it.
        bubble.textEditorReturnKeyPressed (bubble.editor);

        EXPECT_NEAR (c.parameter->getValue(), c.after, 1.0e-4) << c.name;
        EXPECT_EQ (bubble.editor.getText(), juce::String (c.shown)) << c.name;
        EXPECT_TRUE (bubble.isVisible()) << c.name << ": the entry stays open";
    }
}

TEST_F (HalvexKnobTest, EscapeHidesTheEntryAfterItsDelay)
{
    setUpAsInTheEditor (&level);
    knob.showEditBubble();
    auto& bubble = *knob.editBubble;

    // Escape does not hide the entry at once but arms a 250 ms timer.
    bubble.textEditorEscapeKeyPressed (bubble.editor);
    EXPECT_EQ (bubble.getTimerInterval(), 250);
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([&bubble] { return ! bubble.isVisible(); }, 3000));
}

TEST_F (HalvexKnobTest, DraggingFadesAnOpenEntryAtOnce)
{
    setUpAsInTheEditor (&level);
    knob.showEditBubble();
    // Waits for the fade-in to pass 0.9 alpha, so the check below starts from a fully shown entry.
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return knob.editBubble->getAlpha() > 0.9f; }, 3000));

    press (ModifierKeys::leftButtonModifier);
    drag ({ 40.0f, 30.0f });

    // Dragging hides the entry immediately and stops its timer rather than starting a fade.
    EXPECT_FALSE (knob.editBubble->isVisible());
    EXPECT_FALSE (knob.editBubble->isTimerRunning());
    release();
}

TEST_F (HalvexKnobTest, CaptionStyleShowsTheValueWhileTurned)
{
    knob.bubbleStyle = HalvexKnob::captionStyle;
    knob.initKnob (&level, filmstrip, frames, 10, 20, juce::Slider::RotaryHorizontalVerticalDrag);
    knob.imageScale = 2;
    // Gap 10 gives height (10 + 132) / 2 + 16 = 87, with the 16 px caption at y 69, 66 wide.
    knob.setKnobBounds (10, 20, 0, 0, 10);

    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (10, 20, 66, (int) ((10.0f + 132.0f) / 2.0f + 16.0f)));
    EXPECT_EQ (knob.caption.getBounds(), juce::Rectangle<int> (0, 69, 66, 16));
    // At rest the caption shows the parameter's name.
    EXPECT_EQ (knob.caption.getText(), "Drive");

    press (ModifierKeys::leftButtonModifier);
    drag ({ 55.0f, 30.0f });
    release();
    // After turning, the caption shows the formatted value in place of the name.
    EXPECT_EQ (knob.caption.getText(), knob.getTextFromValue (knob.getValue()));
}

TEST_F (HalvexKnobTest, TypedCaptionWithoutNumberKeepsTheValue)
{
    knob.bubbleStyle = HalvexKnob::captionStyle;
    knob.initKnob (&level, filmstrip, frames, 10, 20, juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setValue (0.3, juce::dontSendNotification);

    // Text with no number leaves the value at 0.3 and puts "30%" back in the caption.
    knob.caption.setText ("nothing", juce::sendNotificationSync);
    EXPECT_NEAR (knob.getValue(), 0.3, 1.0e-6);
    EXPECT_EQ (knob.caption.getText(), "30%");

    knob.caption.setText ("70", juce::sendNotificationSync);
    // A number typed into the caption sets the value like the edit entry does.
    EXPECT_NEAR (knob.getValue(), 0.7, 1.0e-6);
}

TEST_F (HalvexKnobTest, DestroyingTheKnobRemovesItsBubblesFromTheHost)
{
    // Counted first, so the check holds whatever the fixture has already put in the window.
    const int childrenBefore = window.getNumChildComponents();
    {
        HalvexKnob temporary;
        window.addAndMakeVisible (temporary);
        temporary.initKnob (&level, filmstrip, frames, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
        temporary.bubbleStyle = HalvexKnob::valueBubbleStyle;
        temporary.bubbleHost = &window;
        temporary.placeLockIcon();
        temporary.mouseDown (makeMouseEvent (temporary, {}, ModifierKeys::leftButtonModifier));
        temporary.mouseUp (makeMouseEvent (temporary, {}, {}));
        temporary.showEditBubble();
        // The four new children are the knob itself, its lock icon, its value bubble and its edit
        // entry.
        EXPECT_EQ (window.getNumChildComponents(), childrenBefore + 4);
    }
    // Leaving the scope destroys the knob, which must take all its bubbles out of the host window.
    EXPECT_EQ (window.getNumChildComponents(), childrenBefore);
}
} // namespace
