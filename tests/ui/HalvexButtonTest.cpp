/*
 * Tests HalvexButton in its two roles: a plain button set up with initButton, and a switch bound
 * to a HalvexParameterBool through initParameterToggle. The fixture shows the button in a 1030x500
 * window that counts the wheel events passed on to it, with 84x48 blue off and orange on images, a
 * click counter and a message recorder. The cases cover image scaling and sizing, following the
 * parameter, wheel turns, presses with either hand, the context menu's items and results, the lock
 * icon and trigger pulses. Menus left open by any case are closed when the fixture is destroyed.
 */
#include "framework/parameters/HalvexParameterBool.h"
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/controls/HalvexButton.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvex::HalvexButton;
using juce::ModifierKeys;
using tolvane::test::makeMouseEvent;
using tolvane::test::numberOfOpenMenus;

juce::Image makeImage (int width, int height, juce::Colour colour)
{
    // The true flag clears the new image to transparent before it is filled with the single
    // colour.
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Counts buttonClicked calls, meaning the notifications the button sends to its listeners.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

struct ParameterGestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    // The flag picks which counter to increment: a start bumps starts and an end bumps ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? starts : ends); }

    std::vector<float> values;
    int starts = 0, ends = 0;
};

// The window: counts the wheel events that its controls pass on.
struct WheelCatcher : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

class HalvexButtonTest : public ::testing::Test
{
protected:
    HalvexButtonTest()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setBounds (0, 0, 1030, 500);
        window.addAndMakeVisible (button);
    }

    // Closes any popup menu a case left open before the look and feel is detached from the window.
    ~HalvexButtonTest() override
    {
        tolvane::test::closeOpenMenus();
        window.setLookAndFeel (nullptr);
    }

    void makeSwitch()
    {
        // imageScale is set before initParameterToggle because the button's size comes from the
        // scale at init: 84x48 at scale 2 gives 42x24.
        button.imageScale = 2;
        button.initParameterToggle (&parameter, offImage, onImage, 40, 60);
        button.addListeners (&clicks, &recorder);
    }

    void makePlainButton()
    {
        button.initButton (offImage, onImage, 40, 60, &clicks);
    }

    void press (int buttonFlags)
    {
        // The flags may combine mouse buttons with keys such as ctrl, as the menu cases pass them.
        button.mouseDown (makeMouseEvent (button, { 5.0f, 5.0f }, ModifierKeys (buttonFlags)));
    }

    void release (int buttonFlags)
    {
        button.mouseUp (makeMouseEvent (button, { 5.0f, 5.0f }, ModifierKeys (buttonFlags)));
    }

    void wheel (float deltaX, float deltaY)
    {
        // The fields are deltaX, deltaY and then not reversed, not smooth and not inertial.
        const juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        button.mouseWheelMove (makeMouseEvent (button, { 5.0f, 5.0f }, {}), details);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    halvex::HalvexLookAndFeel lookAndFeel;
    WheelCatcher window;
    HalvexButton button;
    ClickCounter clicks;
    tolvane::test::MessageRecorder recorder;
    juce::Image offImage = makeImage (84, 48, juce::Colours::blue);
    juce::Image onImage = makeImage (84, 48, juce::Colours::orange);
    halvex::HalvexParameterBool parameter { { "HQ", 1 }, false, {}, { "off", "on" } };
};

TEST_F (HalvexButtonTest, ImageScaleOutsideItsRangeCountsAsOne)
{
    struct Case { int scale, width, height, storedScale; };

    // Scales 1 to 3 divide the 84x48 image, for example 84 / 3 = 28 and 48 / 3 = 16. Scales 0 and
    // 4 fall back to 1 and are stored as 1.
    for (const auto c : { Case { 0, 84, 48, 1 }, Case { 1, 84, 48, 1 }, Case { 2, 42, 24, 2 },
                          Case { 3, 28, 16, 3 }, Case { 4, 84, 48, 1 } })
    {
        HalvexButton sized;
        sized.imageScale = c.scale;
        sized.initParameterToggle (&parameter, offImage, onImage, 10, 20);

        EXPECT_EQ (sized.getBounds(), juce::Rectangle<int> (10, 20, c.width, c.height)) << c.scale;
        EXPECT_EQ (sized.imageScale, c.storedScale) << c.scale;
    }
}

// With no image, a plain button falls back to 50x50, while a switch ends up 0x0 with imageWidth 0.
TEST_F (HalvexButtonTest, MissingImageLeavesPlainButtonsAtFiftyAndSwitchesEmpty)
{
    HalvexButton plain;
    plain.initButton ({}, {}, 5, 6, nullptr);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (5, 6, 50, 50));

    HalvexButton toggle;
    toggle.initParameterToggle (&parameter, {}, {}, 5, 6);
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (5, 6, 0, 0));
    EXPECT_EQ (toggle.imageWidth, 0);
}

TEST_F (HalvexButtonTest, PlainButtonKeepsItsSizeAndOffersNoLock)
{
    makePlainButton();

    // The plain button takes its image's unscaled 84x48 size at (40, 60).
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (40, 60, 84, 48));
    EXPECT_FALSE (button.lockEnabled);
    EXPECT_FALSE (button.offersContextMenu());
}

TEST_F (HalvexButtonTest, SwitchFollowsTheParametersOwnRule)
{
    makeSwitch();

    struct Case { float value; bool on; };

    // Values below 0.5 are off, and 0.5 and above are on. The button follows only when
    // updateFromParameter is called.
    for (const auto c : { Case { 0.0f, false }, Case { 0.49f, false }, Case { 0.5f, true }, Case { 0.7f, true }, Case { 1.0f, true } })
    {
        parameter.setValueNotifyingHost (c.value);
        button.updateFromParameter();
        EXPECT_EQ (button.getToggleState(), c.on) << c.value;
    }

    EXPECT_EQ (clicks.clicks, 0) << "updates never notify";
    EXPECT_TRUE (button.lockEnabled);
    EXPECT_EQ (button.getTitle(), "HQ");
}

TEST_F (HalvexButtonTest, SwitchBoundAtHalfStartsOn)
{
    // The parameter is set before binding, so the switch reads it at init and starts on.
    parameter.setValueNotifyingHost (0.5f);
    makeSwitch();

    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getToggleStateImage().getPixelAt (1, 1), onImage.getPixelAt (1, 1));
}

TEST_F (HalvexButtonTest, WheelTurnsSwitchesOnAndOff)
{
    struct Case
    {
        const char* name;
        bool before;
        float deltaX, deltaY;
        bool after;
        int clicks;
    };

    // Up (positive deltaY) or left (negative deltaX) turns the switch on, and down or right turns
    // it off. When left and down come together, left wins. A delta of 0.005 changes nothing, and a
    // turn toward the state the switch already has fires no click.
    const Case cases[] = {
        { "up", false, 0.0f, 0.5f, true, 1 },
        { "left", false, -0.5f, 0.0f, true, 1 },
        { "down", true, 0.0f, -0.5f, false, 1 },
        { "right", true, 0.5f, 0.0f, false, 1 },
        { "left beats down", false, -0.5f, -0.5f, true, 1 },
        { "too small", false, 0.0f, 0.005f, false, 0 },
        { "up when on already", true, 0.0f, 0.5f, true, 0 },
    };

    makeSwitch();

    for (const auto& c : cases)
    {
        // The state is reset without notification, so each case starts from its own before value
        // with a zero click count.
        button.setToggleState (c.before, juce::dontSendNotification);
        clicks.clicks = 0;

        wheel (c.deltaX, c.deltaY);

        EXPECT_EQ (button.getToggleState(), c.after) << c.name;
        EXPECT_EQ (clicks.clicks, c.clicks) << c.name;
    }

    // A bound switch consumes every wheel event, including those that change nothing.
    EXPECT_EQ (window.wheels, 0);
}

TEST_F (HalvexButtonTest, WheelOverAPlainButtonScrollsTheParent)
{
    makePlainButton();

    wheel (0.0f, 0.5f);
    wheel (0.0f, -0.5f);

    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks.clicks, 0);
    // Both wheel events reach the window, and neither changes the button.
    EXPECT_EQ (window.wheels, 2);
}

TEST_F (HalvexButtonTest, WheelOverAnUnboundToggleScrollsTheParent)
{
    // A toggle with no parameter treats the wheel like a plain button and passes it on.
    button.initParameterToggle (nullptr, offImage, onImage, 0, 0);
    button.addListener (&clicks);

    wheel (0.0f, 0.5f);

    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_EQ (window.wheels, 1);
}

TEST_F (HalvexButtonTest, PlainButtonShowsItsOnImageUntilShortlyAfterTheRelease)
{
    makePlainButton();

    // A plain button fires on the press and shows its on image (toggle state true) through the
    // release. It drops back within 2 s without any further notification.
    press (ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks.clicks, 1) << "fires on the press";
    EXPECT_TRUE (button.getToggleState());

    release (ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return ! button.getToggleState(); }, 2000));
    EXPECT_EQ (clicks.clicks, 1) << "the return to the off image notifies no one";
}

TEST_F (HalvexButtonTest, LeftHandedReleaseEndsThePressItBelongsTo)
{
    makePlainButton();
    button.leftHanded = true;

    // For a left-handed user the right button is the main one: its release must clear the on
    // image like any other click's.
    press (ModifierKeys::rightButtonModifier);
    release (ModifierKeys::rightButtonModifier);

    EXPECT_EQ (clicks.clicks, 1);
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return ! button.getToggleState(); }, 2000));
}

TEST_F (HalvexButtonTest, RightClickOnAPlainButtonDoesNothing)
{
    makePlainButton();

    press (ModifierKeys::rightButtonModifier);
    release (ModifierKeys::rightButtonModifier);
    tolvane::test::pumpMessagesFor (30);

    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (numberOfOpenMenus(), 0);
}

// The default hand toggles with a left press, and a right press or ctrl with left opens the menu.
// Left-handed mode swaps the left and right buttons, so its left and middle presses open the menu,
// and ctrl still opens it.
TEST_F (HalvexButtonTest, PressesOpenTheMenuOrToggle)
{
    struct Case
    {
        const char* name;
        bool leftHanded;
        int buttons, keys;
        bool menu;
    };

    const Case cases[] = {
        { "left press toggles", false, ModifierKeys::leftButtonModifier, 0, false },
        { "right press opens the menu", false, ModifierKeys::rightButtonModifier, 0, true },
        { "ctrl with left opens the menu", false, ModifierKeys::leftButtonModifier, ModifierKeys::ctrlModifier, true },
        { "left-handed left press opens the menu", true, ModifierKeys::leftButtonModifier, 0, true },
        { "left-handed right press toggles", true, ModifierKeys::rightButtonModifier, 0, false },
        { "left-handed middle press opens the menu", true, ModifierKeys::middleButtonModifier, 0, true },
        { "left-handed ctrl with right opens the menu", true, ModifierKeys::rightButtonModifier, ModifierKeys::ctrlModifier, true },
    };

    makeSwitch();

    for (const auto& c : cases)
    {
        button.setToggleState (false, juce::dontSendNotification);
        button.leftHanded = c.leftHanded;
        clicks.clicks = 0;

        press (c.buttons | c.keys);
        release (c.buttons | c.keys);

        // The menu opens asynchronously. The case waits for it, dismisses it and waits for it to
        // close, so the next case starts with none open.
        if (c.menu)
        {
            EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([] { return numberOfOpenMenus() == 1; }, 2000)) << c.name;
            juce::PopupMenu::dismissAllActiveMenus();
            EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([] { return numberOfOpenMenus() == 0; }, 2000)) << c.name;
        }

        EXPECT_EQ (clicks.clicks, c.menu ? 0 : 1) << c.name;
        // Every case starts off, so a toggle leaves the switch on and a menu leaves it off.
        EXPECT_EQ (button.getToggleState(), ! c.menu) << c.name;
    }

    EXPECT_TRUE (recorder.collect().isEmpty()) << "a dismissed menu sends nothing";
}

TEST_F (HalvexButtonTest, MenuOnAMissingGrandparentOpensOnTheLastAncestor)
{
    makeSwitch();
    // The button's parent, the window, has no parent of its own, yet the menu still opens.
    button.menuOnGrandparent = 1;

    press (ModifierKeys::rightButtonModifier);

    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([] { return numberOfOpenMenus() == 1; }, 2000));
}

TEST_F (HalvexButtonTest, MenuEntries)
{
    makeSwitch();

    button.buildContextMenu();
    EXPECT_EQ (tolvane::test::describeMenu (button.contextMenu), "1 Lock (icon) | --- | 3 Lock All | 4 Unlock All");

    button.locked = true;
    button.buildContextMenu();
    EXPECT_EQ (tolvane::test::describeMenu (button.contextMenu), "2 Unlock (icon) | --- | 3 Lock All | 4 Unlock All");

    // With MIDI learn on and state 2, the lock items move into a Parameter Lock submenu, and a
    // MIDI Learn submenu offers item 7 to remove the learned CC 74.
    button.midiLearnEnabled = true;
    button.midiLearnState = 2;
    button.learnedCc = 74;
    button.buildContextMenu();
    EXPECT_EQ (tolvane::test::describeMenu (button.contextMenu),
               "Parameter Lock [ 2 Unlock (icon) | --- | 3 Lock All | 4 Unlock All ] | --- | MIDI Learn [ 7 Remove CC(74) ] | ---");
}

TEST_F (HalvexButtonTest, MenuResults)
{
    struct Case
    {
        const char* name;
        bool lockEnabled, lockedBefore;
        int result;
        bool locked, iconShown;
        const char* message;
    };

    // Results 1 to 4 are lock, unlock, lock all and unlock all, and 0 is a dismissed menu. Without
    // the lock offer, unlock leaves the button locked and the icon stays hidden. Lock all and
    // unlock all send their message but leave this button's own lock as it was.
    const Case cases[] = {
        { "lock", true, false, 1, true, true, "LockParameterUpdate" },
        { "unlock", true, true, 2, false, false, "LockParameterUpdate" },
        { "unlock when unlocked still sends", true, false, 2, false, false, "LockParameterUpdate" },
        { "lock without the offer", false, false, 1, true, false, "LockParameterUpdate" },
        { "unlock without the offer counts as locked", false, false, 2, true, false, "LockParameterUpdate" },
        { "lock all", true, false, 3, false, false, "LockParameterAll" },
        { "unlock all", true, true, 4, true, true, "unLockParameterAll" },
        { "dismissed", true, false, 0, false, false, "" },
    };

    makeSwitch();
    button.setButtonImages (offImage, onImage, true, 1.0f);

    for (const auto& c : cases)
    {
        button.lockEnabled = c.lockEnabled;
        button.locked = c.lockedBefore;
        // The icon is synced to the starting lock state, and old messages are dropped, so only the
        // result's effects are compared.
        button.updateLockIcon();
        recorder.messages.clear();

        button.contextMenuResult (c.result);

        EXPECT_EQ (button.locked, c.locked) << c.name;
        EXPECT_EQ (button.lockIcon.isVisible(), c.iconShown) << c.name;
        EXPECT_EQ (recorder.collect().joinIntoString (","), juce::String (c.message)) << c.name;
    }
}

TEST_F (HalvexButtonTest, LockIconSitsOverTheCornerAndFollowsVisibility)
{
    makeSwitch();
    button.setButtonImages (offImage, onImage, true, 1.0f);

    EXPECT_EQ (button.lockIcon.getParentComponent(), &window);
    // The icon belongs to the window rather than to the button, and sits at 2 px inside the
    // button's corner at (40, 60).
    EXPECT_EQ (button.lockIcon.getBounds(), juce::Rectangle<int> (42, 62, 13, 13));

    button.setVisible (false);
    button.contextMenuResult (HalvexButton::lockItem);
    EXPECT_FALSE (button.lockIcon.isVisible()) << "a hidden switch keeps its icon hidden";

    button.setVisible (true);
    EXPECT_TRUE (button.lockIcon.isVisible());

    button.contextMenuResult (HalvexButton::unlockItem);
    EXPECT_FALSE (button.lockIcon.isVisible());
}

// A trigger sets the parameter to 1 on the press and returns it to 0 by itself after the release.
// Each edge runs in its own gesture, giving two starts and two ends.
TEST_F (HalvexButtonTest, TriggerPulsesTheParameterInTwoGestures)
{
    makeSwitch();
    button.isTrigger = true;
    ParameterGestureCounter gestures;
    parameter.addListener (&gestures);

    press (ModifierKeys::leftButtonModifier);
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
    release (ModifierKeys::leftButtonModifier);

    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return parameter.getValue() == 0.0f; }, 2000));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (gestures.starts, 2);
    EXPECT_EQ (gestures.ends, 2);
    parameter.removeListener (&gestures);
}

TEST_F (HalvexButtonTest, TriggerReleaseAfterTheButtonIsGoneDoesNothing)
{
    auto trigger = std::make_unique<HalvexButton>();
    trigger->initParameterToggle (&parameter, offImage, onImage, 0, 0);
    trigger->isTrigger = true;

    trigger->mouseDown (makeMouseEvent (*trigger, {}, ModifierKeys::leftButtonModifier));
    trigger->mouseUp (makeMouseEvent (*trigger, {}, ModifierKeys::leftButtonModifier));
    // The button is destroyed after the release, before the value's return to 0 has come due.
    // After 250 ms the parameter still holds 1.
    trigger.reset();
    tolvane::test::pumpMessagesFor (250);

    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
}

TEST_F (HalvexButtonTest, KeysPassToTheParent)
{
    makeSwitch();
    // Return and space are both left unconsumed, so they pass on to the parent.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (' ')));
}
} // namespace
