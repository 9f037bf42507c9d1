/*
 * Tests the shared parameter-control protocol. One group builds the context menu from the lock and
 * MIDI-learn flags, and another turns menu results into flag changes plus at most one action
 * message. Others cover the lock icon's placement and visibility, the mouse modifiers taken from
 * an event, which presses open the menu, and the ancestor walk. The last fixture opens a real menu
 * through the look-and-feel, inside the control's parent, and checks how its answer reaches the
 * control or is dropped once the control is gone.
 */
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/controls/ControlMessages.h"
#include "framework/ui/controls/ControlModifiers.h"
#include "framework/ui/controls/HalvexParameterControl.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvex::HalvexParameterControl;
using juce::ModifierKeys;
using tolvane::test::numberOfOpenMenus;

// The smallest controls that carry the protocol: one with the knob's and switch's ids, one with
// the box's shifted ids and the random lock.
struct PlainControl : juce::Component, HalvexParameterControl
{
    // The cast selects the Component base of this same object as the control's component, and 0
    // keeps the item ids unshifted.
    PlainControl() : HalvexParameterControl (static_cast<juce::Component&> (*this), 0) {}
};

// With 4 the lock and learn item ids move up by four, so Lock becomes 5 and Learn 9, while the
// random-lock items keep ids 1 to 4.
struct ShiftedControl : juce::Component, halvex::HalvexRandomLockControl
{
    ShiftedControl() : HalvexRandomLockControl (static_cast<juce::Component&> (*this), 4) {}
};

// The knob's ids with the random lock.
struct KnobLikeControl : juce::Component, halvex::HalvexRandomLockControl
{
    KnobLikeControl() : HalvexRandomLockControl (static_cast<juce::Component&> (*this), 0) {}
};

// Every test here gets a JUCE GUI context and a fresh look-and-feel.
class HalvexParameterControlTest : public ::testing::Test
{
protected:
    // Clears the faked real-time modifiers so a value set by one case cannot leak into a later
    // test.
    void TearDown() override { tolvane::test::setRealtimeModifiers ({}); }

    // Declared before the look-and-feel, so JUCE's GUI is initialised before it is built and torn
    // down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::LookAndFeel_V4 lookAndFeel;
};

// Checks the menu text for each flag combination; describeMenu writes "id label" items, "---"
// separators and bracketed submenus.
TEST_F (HalvexParameterControlTest, MenuFollowsTheFlags)
{
    struct Case
    {
        const char* name;
        bool lockEnabled, locked, midiLearn;
        int learnState, learnedCc;
        bool shifted;
        const char* menu;
    };

    // Submenu headers appear only when both lock and learn are offered. With learnState 1 the
    // learn part shows a disabled "Learning..." and Stop Learning (6). Learned CC 74 on box ids
    // gives Remove CC(74) as 7 + 4 = 11.
    const Case cases[] = {
        { "nothing offered", false, false, false, 0, -1, false, "" },
        { "lock, unlocked", true, false, false, 0, -1, false, "1 Lock (icon) | --- | 3 Lock All | 4 Unlock All" },
        { "lock, locked", true, true, false, 0, -1, false, "2 Unlock (icon) | --- | 3 Lock All | 4 Unlock All" },
        { "box ids", true, true, false, 0, -1, true, "6 Unlock (icon) | --- | 7 Lock All | 8 Unlock All" },
        { "learn only", false, false, true, 0, -1, false, "MIDI Learn [ 5 Learn... ] | ---" },
        { "lock and learn", true, false, true, 1, -1, false,
          "Parameter Lock [ 1 Lock (icon) | --- | 3 Lock All | 4 Unlock All ] | --- | "
          "MIDI Learn [ 5 Learning... (disabled) | 6 Stop Learning ] | ---" },
        { "learned, box ids", false, false, true, 2, 74, true, "MIDI Learn [ 11 Remove CC(74) ] | ---" },
    };

    for (const auto& c : cases)
    {
        // owner keeps the object alive and deletes it through Component, while control reaches the
        // same object through its protocol base.
        std::unique_ptr<juce::Component> owner;
        HalvexParameterControl* control = nullptr;

        if (c.shifted)
        {
            auto shifted = std::make_unique<ShiftedControl>();
            control = shifted.get();
            owner = std::move (shifted);
        }
        else
        {
            auto plain = std::make_unique<PlainControl>();
            control = plain.get();
            owner = std::move (plain);
        }

        control->lockEnabled = c.lockEnabled;
        control->locked = c.locked;
        control->midiLearnEnabled = c.midiLearn;
        control->midiLearnState = c.learnState;
        control->learnedCc = c.learnedCc;
        // The menu reflects the flags at build time, so all flags are set first.
        control->buildContextMenu();

        EXPECT_EQ (tolvane::test::describeMenu (control->contextMenu), juce::String (c.menu)) << c.name;
        // The menu is expected exactly when lock or learn is offered; locked and the learn state
        // do not matter.
        EXPECT_EQ (control->offersContextMenu(), c.lockEnabled || c.midiLearn) << c.name;
    }
}

// A second build after locking must leave only the Unlock variant, not both item sets.
TEST_F (HalvexParameterControlTest, RebuildingTheMenuReplacesItsItems)
{
    PlainControl control;
    control.lockEnabled = true;
    control.buildContextMenu();
    control.locked = true;
    control.buildContextMenu();

    EXPECT_EQ (tolvane::test::describeMenu (control.contextMenu), "2 Unlock (icon) | --- | 3 Lock All | 4 Unlock All");
}

// Feeds one menu result into contextMenuResult and checks the flags afterwards plus the joined
// message list, so a single name means exactly one message and "" means none.
TEST_F (HalvexParameterControlTest, MenuResultsChangeTheFlagsAndSendOneMessage)
{
    struct Case
    {
        const char* name;
        bool shifted, lockEnabled, randomLockEnabled, lockedBefore;
        int result;
        bool locked, randomLocked;
        int learnState;
        bool removeLearned;
        const char* message;
    };

    // Result 0 and the unknown id 42 change nothing and send nothing. On knob ids the Lock item
    // (1) sets randomLocked even when the lock offer is off, and it sends its message while
    // leaving locked untouched. Lock All and Unlock All send messages but keep the flags as they
    // were. On box ids 1 to 4 drive the random lock and 5 to 8 the parameter lock.
    const Case cases[] = {
        { "dismissed", false, true, true, false, 0, false, false, 0, false, "" },
        { "unknown id", false, true, true, false, 42, false, false, 0, false, "" },
        { "lock", false, true, true, false, 1, true, true, 0, false, "LockParameterUpdate" },
        { "unlock", false, true, true, true, 2, false, false, 0, false, "LockParameterUpdate" },
        { "lock without offer", false, false, false, false, 1, false, false, 0, false, "LockParameterUpdate" },
        { "random lock follows alone", false, false, true, false, 1, false, true, 0, false, "LockParameterUpdate" },
        { "lock all changes no flag", false, true, true, false, 3, false, false, 0, false, "LockParameterAll" },
        { "unlock all changes no flag", false, true, true, true, 4, true, true, 0, false, "unLockParameterAll" },
        { "learn", false, false, false, false, 5, false, false, 1, false, "midiLearning" },
        { "stop learning", false, false, false, false, 6, false, false, 0, false, "midiLearnCancel" },
        { "remove learned", false, false, false, false, 7, false, false, 0, true, "removeMidiLearned" },
        { "box lock", true, true, false, false, 5, true, true, 0, false, "LockParameterUpdate" },
        { "box unlock", true, true, false, true, 6, false, false, 0, false, "LockParameterUpdate" },
        { "box lock all", true, true, false, false, 7, false, false, 0, false, "LockParameterAll" },
        { "box random lock", true, false, true, false, 1, false, true, 0, false, "LockRandomUpdate" },
        { "box random lock not offered", true, false, false, false, 1, false, false, 0, false, "LockRandomUpdate" },
        { "box random unlock", true, false, true, false, 2, false, false, 0, false, "LockRandomUpdate" },
        { "box random lock all", true, false, true, false, 3, false, false, 0, false, "LockRandomAll" },
        { "box random unlock all", true, false, true, false, 4, false, false, 0, false, "unLockRandomAll" },
        { "box learn", true, false, false, false, 9, false, false, 1, false, "midiLearning" },
        { "box remove learned", true, false, false, false, 11, false, false, 0, true, "removeMidiLearned" },
    };

    for (const auto& c : cases)
    {
        // Both shapes are built each time and only the one picked by shifted is used.
        ShiftedControl box;
        KnobLikeControl knob;
        halvex::HalvexRandomLockControl* randomControl = c.shifted ? static_cast<halvex::HalvexRandomLockControl*> (&box)
                                                                   : &knob;

        randomControl->lockEnabled = c.lockEnabled;
        randomControl->randomLockEnabled = c.randomLockEnabled;
        randomControl->locked = c.lockedBefore;
        // Both flags start equal to lockedBefore, so the unlock cases can show them being cleared.
        randomControl->randomLocked = c.lockedBefore;
        // The learn ids that leave learning start from it.
        const int stopId = c.shifted ? 10 : 6;
        // On box ids stopId is 10 and Remove is 11, so those two results start with midiLearnState
        // 1 and every other result starts with 0.
        randomControl->midiLearnState = c.result == stopId || c.result == stopId + 1 ? 1 : 0;

        tolvane::test::MessageRecorder recorder;
        // The recorder listens before the result is handled, so every message that result sends is
        // collected.
        randomControl->addActionListener (&recorder);
        randomControl->contextMenuResult (c.result);
        const auto messages = recorder.collect();

        EXPECT_EQ (randomControl->locked, c.locked) << c.name;
        EXPECT_EQ (randomControl->randomLocked, c.randomLocked) << c.name;
        EXPECT_EQ (randomControl->midiLearnState, c.learnState) << c.name;
        EXPECT_EQ (randomControl->removeLearnedCc, c.removeLearned) << c.name;
        EXPECT_EQ (messages.joinIntoString (","), juce::String (c.message)) << c.name;
    }
}

// The icon sits in the control's parent at the control's corner plus 2, so bounds (40, 30) give
// (42, 32) with a 13 by 13 size. It lets clicks pass through and shows only while the lock is
// offered, the parameter is locked and the control is visible.
TEST_F (HalvexParameterControlTest, LockIconFollowsVisibilityAndLock)
{
    juce::Component parent;
    PlainControl control;
    parent.addAndMakeVisible (control);
    control.setBounds (40, 30, 60, 60);
    control.placeLockIcon();

    EXPECT_EQ (control.lockIcon.getParentComponent(), &parent);
    EXPECT_EQ (control.lockIcon.getBounds(), juce::Rectangle<int> (42, 32, 13, 13));
    EXPECT_FALSE (control.lockIcon.isVisible());
    bool clicks = true, childClicks = true;
    control.lockIcon.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    control.lockEnabled = true;
    control.setParameterLock (true);
    EXPECT_TRUE (control.lockIcon.isVisible());

    control.setVisible (false);
    EXPECT_FALSE (control.lockIcon.isVisible()) << "hiding the control hides an icon that lives in its parent";

    control.setVisible (true);
    // Showing the control again is checked only after updateLockIcon, which recomputes the
    // visibility.
    control.updateLockIcon();
    EXPECT_TRUE (control.lockIcon.isVisible());

    control.lockEnabled = false;
    control.updateLockIcon();
    EXPECT_FALSE (control.lockIcon.isVisible()) << "a control without the offer never shows its icon";
}

// With no parent the icon becomes the control's own child, so the same offset gives local (2, 2).
TEST_F (HalvexParameterControlTest, LockIconOfAControlWithoutParentLivesInTheControl)
{
    PlainControl control;
    control.setBounds (40, 30, 60, 60);
    control.placeLockIcon();

    EXPECT_EQ (control.lockIcon.getParentComponent(), &control);
    EXPECT_EQ (control.lockIcon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
}

// getControlModifiers reads the flags carried by the event and ignores what a real-time read would
// give now.
TEST_F (HalvexParameterControlTest, ModifiersAreTheEventsOwnAndNothingIsReadInRealTime)
{
    struct Case
    {
        const char* name;
        int eventFlags, currentFlags;
        bool leftHanded;
        int expected;
    };

    // The cases below mix these button and key flags. A left-handed swap trades left and right,
    // turns a middle press into middle plus right, and keeps keys such as ctrl.
    constexpr int left = ModifierKeys::leftButtonModifier;
    constexpr int right = ModifierKeys::rightButtonModifier;
    constexpr int middle = ModifierKeys::middleButtonModifier;
    constexpr int alt = ModifierKeys::altModifier;
    constexpr int shift = ModifierKeys::shiftModifier;
    constexpr int ctrl = ModifierKeys::ctrlModifier;

    // `currentFlags` is what a real-time read would return now.
    const Case cases[] = {
        { "left press", left, 0, false, left },
        { "quick right-click, released by now", right, left, false, right },
        { "keys come with the event", left | shift, 0, false, left | shift },
        { "keys held now but not with the event do not count", left, alt, false, left },
        { "left-handed left press", left, 0, true, right },
        { "left-handed right press", right, 0, true, left },
        { "left-handed middle press", middle, 0, true, middle | right },
        { "left-handed right press with ctrl", right | ctrl, 0, true, left | ctrl },
    };

    juce::Component component;

    for (const auto& c : cases)
    {
        // Fakes the current real-time modifiers so that any read of them would differ from the
        // event's flags and fail the case.
        tolvane::test::setRealtimeModifiers (ModifierKeys (c.currentFlags));
        const auto event = tolvane::test::makeMouseEvent (component, {}, ModifierKeys (c.eventFlags));

        EXPECT_EQ (halvex::getControlModifiers (event, c.leftHanded).getRawFlags(), c.expected) << c.name;
    }
}

// A right press opens the menu, and so does a left press with ctrl; a left press alone or middle
// with shift does not.
TEST_F (HalvexParameterControlTest, MenuPressIsTheRightButtonOrCtrl)
{
    EXPECT_TRUE (halvex::isContextMenuPress (ModifierKeys (ModifierKeys::rightButtonModifier)));
    EXPECT_TRUE (halvex::isContextMenuPress (ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (halvex::isContextMenuPress (ModifierKeys (ModifierKeys::leftButtonModifier)));
    EXPECT_FALSE (halvex::isContextMenuPress (ModifierKeys (ModifierKeys::middleButtonModifier | ModifierKeys::shiftModifier)));
}

// Level 0 is the component itself and each level climbs one parent. Asking past the top, as 4 does
// with two ancestors, returns the topmost, and a component without a parent returns itself.
TEST_F (HalvexParameterControlTest, AncestorWalkStopsAtTheLastAncestor)
{
    juce::Component top, middle, bottom;
    top.addChildComponent (middle);
    middle.addChildComponent (bottom);

    EXPECT_EQ (&halvex::getAncestorOrLast (bottom, 0), &bottom);
    EXPECT_EQ (&halvex::getAncestorOrLast (bottom, 1), &middle);
    EXPECT_EQ (&halvex::getAncestorOrLast (bottom, 2), &top);
    EXPECT_EQ (&halvex::getAncestorOrLast (bottom, 4), &top);

    juce::Component alone;
    EXPECT_EQ (&halvex::getAncestorOrLast (alone, 2), &alone);
}

// The look-and-feel opens a control's menu inside the control's parent, so no desktop window
// (and no X display) is needed.
class ControlWithMenu : public HalvexParameterControlTest
{
protected:
    // The parent gets the look-and-feel before the control joins it, and the listener is attached
    // before any menu opens.
    void SetUp() override
    {
        HalvexParameterControlTest::SetUp();
        parent.setLookAndFeel (&menuLookAndFeel);
        parent.setBounds (0, 0, 200, 200);
        parent.addAndMakeVisible (*control);
        control->setBounds (10, 10, 50, 50);
        control->lockEnabled = true;
        control->addActionListener (&recorder);
    }

    // Open menus are closed before the control they answer to is destroyed, and then the parent's
    // look-and-feel is cleared.
    void TearDown() override
    {
        tolvane::test::closeOpenMenus();
        control.reset();
        parent.setLookAndFeel (nullptr);
    }

    halvex::HalvexLookAndFeel menuLookAndFeel;
    juce::Component parent;
    // Held by pointer so a test can destroy the control while its menu is still open.
    std::unique_ptr<PlainControl> control = std::make_unique<PlainControl>();
    tolvane::test::MessageRecorder recorder;
};

TEST_F (ControlWithMenu, MenuAnswerReachesTheControl)
{
    // The menu opens asynchronously, so messages are pumped until one is open, and the test fails
    // if none appears.
    control->showContextMenu (*control, 24);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, 2000));

    // Ending the modal menu with lockItem as its result acts like choosing Lock, and the answer
    // then arrives through the message loop.
    juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (HalvexParameterControl::lockItem);

    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return control->locked; }, 2000));
    EXPECT_EQ (recorder.collect(), juce::StringArray ("LockParameterUpdate"));
}

TEST_F (ControlWithMenu, MenuAnswerAfterTheControlIsGoneIsDropped)
{
    control->showContextMenu (*control, 24);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, 2000));

    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    // The control is destroyed before the menu answers, so the late answer must send nothing.
    control.reset();
    menu->exitModalState (HalvexParameterControl::lockItem);

    // The short pump gives any pending menu callback a chance to run before the check.
    tolvane::test::pumpMessagesFor (50);
    EXPECT_TRUE (recorder.collect().isEmpty());
}

TEST_F (ControlWithMenu, MenuOpensInsideTheControlsParent)
{
    // The control joined the parent after the parent got its look-and-feel.
    control->showContextMenu (*control, 24);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, 2000));

    const auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    // The menu is a child of the control's parent rather than a desktop window.
    EXPECT_EQ (menu->getParentComponent(), &parent);
    EXPECT_FALSE (menu->isOnDesktop());
}

TEST_F (ControlWithMenu, EmptyMenuDoesNotOpen)
{
    // With no lock or learn offered the menu has no items, so showContextMenu opens nothing.
    control->lockEnabled = false;
    control->showContextMenu (*control, 24);
    tolvane::test::pumpMessagesFor (50);

    EXPECT_EQ (numberOfOpenMenus(), 0);
}
} // namespace
