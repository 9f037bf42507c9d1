/*
 * Tests a combo box tied to a choice parameter. The tests cover stepping with wrap-around and
 * disabled-item skipping, and a step limit that applies the first step at once and holds later
 * ones as a pending step. They also cover sync holds that keep a parameter refresh from undoing a
 * user's change, wheel turns, arrow click zones, the lock and MIDI-learn context menu, per-item
 * pictures, and arrow placement and fading. makeBox builds an unattached box and attach binds it
 * to the fixture's parameter, which also places it and turns on picture mode when pictures exist.
 * Most tests call the box's handlers directly and read its timers and fields. HalvexBoxOnDesktop
 * puts the box in a desktop window for the fades, the list and the menu.
 */
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/controls/HalvexBox.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvex::HalvexBox;
using juce::ModifierKeys;
using tolvane::test::generousWaitMs;
using tolvane::test::makeMouseEvent;
using tolvane::test::numberOfOpenMenus;
using tolvane::test::pumpMessagesFor;
using tolvane::test::pumpMessagesUntil;

// Alpha comparisons use this as their tolerance: 0.42 is stored as 107/255, about 0.4196, which is
// within one step of 0.42.
constexpr float alphaStep = 1.0f / 255.0f; // components keep their alpha in eight bits

// These six texts are also the parameter's choices, so index 5 ("off") is id 6 in a six-item box;
// makeBox repeats the names by modulo for longer boxes.
const juce::StringArray choiceTexts { "Alpha", "Bravo", "Charlie", "Delta", "Echo", "off" };

// The hue index/8 gives each index up to 7 its own colour (index 1 has hue 0.125), so reading one
// pixel of the picture tells which item it shows.
juce::Colour pictureColour (int index)
{
    return juce::Colour::fromHSV ((float) index / 8.0f, 0.8f, 0.8f, 1.0f);
}

// A solid 8 by 8 fill, so pixel (0, 0) alone identifies the item; the image is not cleared on
// creation because the next line paints all of it.
juce::Image makePicture (int index)
{
    juce::Image image (juce::Image::RGB, 8, 8, false);
    image.clear (image.getBounds(), pictureColour (index));
    return image;
}

// Counts change notifications so tests can tell whether listeners heard of a step at once or only
// after the message loop ran.
class ComboBoxChangeCounter : public juce::ComboBox::Listener
{
public:
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};

class HalvexBoxTest : public ::testing::Test
{
protected:
    // Closes any menu or list a test left open, so the next test starts with no modal component.
    void TearDown() override { tolvane::test::closeOpenMenus(); }

    /** A box with the given number of items (ids 1..n); pictures for the first `pictures`. */
    std::unique_ptr<HalvexBox> makeBox (int items, int pictures = 0)
    {
        // The last argument to addItemWithText sets skipLastItem (the last call decides), so false
        // here leaves it off and tests set it directly; items past `pictures` get an invalid
        // image, which the box does not keep.
        auto box = std::make_unique<HalvexBox>();

        for (int i = 0; i < items; ++i)
            box->addItemWithText (choiceTexts[i % choiceTexts.size()], i + 1, i < pictures ? makePicture (i) : juce::Image(), false);

        return box;
    }

    // The default 375 width makes the three click zones fifths of 75; two tests pass 200 by 25 for
    // the arrow sizes and halves.
    void attach (HalvexBox& box, int width = 375, int height = 120)
    {
        box.attachToParameter (&parameter, 10, 20, width, height);
    }

    // Sends a mouse-down straight to the box at height 10, without a window, so the press handling
    // runs synchronously.
    static void press (HalvexBox& box, int x, ModifierKeys buttons = ModifierKeys::leftButtonModifier)
    {
        box.mouseDown (makeMouseEvent (box, { (float) x, 10.0f }, buttons));
    }

    static void waitForStepLimit (HalvexBox& box)
    {
        // Both timers must stop: the pending timer applies a waiting step and restarts the limit,
        // so only when both are off will the next step apply at once.
        ASSERT_TRUE (pumpMessagesUntil ([&box] { return ! box.isTimerRunning (HalvexBox::stepLimitTimer)
                                                        && ! box.isTimerRunning (HalvexBox::pendingStepTimer); },
                                        generousWaitMs));
    }

    static void waitForHolds (HalvexBox& box)
    {
        // Until all three timers stop, a non-forced updateFromParameter may leave the on-screen
        // selection alone; afterwards the parameter's value wins again.
        ASSERT_TRUE (pumpMessagesUntil ([&box] { return ! box.isTimerRunning (HalvexBox::syncHoldTimer)
                                                        && ! box.isTimerRunning (HalvexBox::listOpenTimer)
                                                        && ! box.isTimerRunning (HalvexBox::arrowFlashTimer); },
                                        generousWaitMs));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // A choice parameter over choiceTexts with default index 0, so an attached six-item box starts
    // on id 1.
    halvex::HalvexParameterChoice parameter { { "SpringType", 1 }, 0.0f, nullptr, choiceTexts, true };
};

TEST_F (HalvexBoxTest, StepsWrapAroundAndSkipDisabledItems)
{
    struct Case
    {
        const char* name;
        int items;
        bool skipLast;
        int disabledIndex; // -1: none
        int selectedIndex; // -1: nothing selected
        bool forward;
        int expected;
    };

    // With skipLast on, the last of four items is out of reach: next from index 2 wraps to 0 and
    // previous from 0 wraps to 2, never 3.
    const Case cases[] = {
        { "next from the last wraps to the first", 3, false, -1, 2, true, 0 },
        { "previous from the first wraps to the last", 3, false, -1, 0, false, 2 },
        { "plain next", 5, false, -1, 1, true, 2 },
        { "skip last: next from the third", 4, true, -1, 2, true, 0 },
        { "skip last: previous from the first", 4, true, -1, 0, false, 2 },
        { "one item stays selected", 1, false, -1, 0, true, 0 },
        { "one item, backwards", 1, false, -1, 0, false, 0 },
        { "next jumps over a disabled item", 5, false, 1, 0, true, 2 },
        { "previous jumps over a disabled item", 5, false, 1, 2, false, 0 },
        { "wrapping onto a disabled first item", 4, false, 0, 3, true, 1 },
        { "wrapping back onto a disabled last item", 4, false, 3, 0, false, 2 },
        { "nothing selected: next is the first", 4, false, -1, -1, true, 0 },
        { "nothing selected: previous is the last", 4, false, -1, -1, false, 3 },
    };

    // A fresh box per case, so no timer or pending step from an earlier case carries over.
    for (const auto& c : cases)
    {
        auto box = makeBox (c.items);
        box->skipLastItem = c.skipLast;

        if (c.disabledIndex >= 0)
            box->setItemEnabled (c.disabledIndex + 1, false);

        box->setSelectedItemIndex (c.selectedIndex, juce::dontSendNotification);

        c.forward ? box->selectNextItem() : box->selectPreviousItem();

        EXPECT_EQ (box->getSelectedItemIndex(), c.expected) << c.name;
        // pendingIndex records the step's target even when it applies at once, so it matches the
        // selection here.
        EXPECT_EQ (box->pendingIndex, c.expected) << c.name;
        // Each step holds the sync for 1000 ms and starts the step limit, whichever branch the
        // case takes.
        EXPECT_TRUE (box->isTimerRunning (HalvexBox::syncHoldTimer)) << c.name << ": every step holds the sync";
        EXPECT_EQ (box->getTimerInterval (HalvexBox::syncHoldTimer), 1000) << c.name;
        EXPECT_TRUE (box->isTimerRunning (HalvexBox::stepLimitTimer)) << c.name;
        // A step must never open the list, also when it wraps.
        EXPECT_FALSE (box->isPopupActive()) << c.name << ": a step does not open the list";
    }
}

TEST_F (HalvexBoxTest, AllDisabledItemsEndTheSearch)
{
    // With every item disabled, the search for the next enabled item must stop; the test only asks
    // that it returns and leaves a valid index.
    auto box = makeBox (3);
    box->setSelectedItemIndex (0, juce::dontSendNotification);

    for (int id = 1; id <= 3; ++id)
        box->setItemEnabled (id, false);

    box->selectNextItem();
    EXPECT_GE (box->getSelectedItemIndex(), 0);
    EXPECT_LT (box->getSelectedItemIndex(), 3);
}

TEST_F (HalvexBoxTest, StepsWithinTheLimitWaitAndTheLastOneWins)
{
    auto box = makeBox (5);
    ComboBoxChangeCounter listener;
    box->addListeners (&listener, nullptr);
    box->setSelectedItemIndex (0, juce::dontSendNotification);

    // Back to back, well within 100 ms of each other.
    box->selectNextItem();
    EXPECT_EQ (box->getSelectedItemIndex(), 1) << "the first step applies at once";

    // Within the limit neither step moves the selection: each is worked out from index 1, so the
    // pending target is 2, not 3; steps inside the limit do not add up.
    box->selectNextItem();
    box->selectNextItem();
    EXPECT_EQ (box->getSelectedItemIndex(), 1) << "later steps wait";
    EXPECT_EQ (box->pendingIndex, 2) << "both computed from the selection the first one left";
    EXPECT_TRUE (box->isTimerRunning (HalvexBox::pendingStepTimer));

    // The pending timer applies the waiting step once the limit runs out, then starts a new limit
    // of its own.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box->getSelectedItemIndex() == 2; }, generousWaitMs));
    EXPECT_FALSE (box->isTimerRunning (HalvexBox::pendingStepTimer));
    EXPECT_TRUE (box->isTimerRunning (HalvexBox::stepLimitTimer)) << "the waiting step starts a new limit";

    waitForStepLimit (*box);
    EXPECT_EQ (box->getSelectedItemIndex(), 2) << "two items in all";
    // Two changes, the immediate step to 1 and the delayed one to 2; the third call only overwrote
    // the pending target.
    EXPECT_EQ (listener.changes, 2) << "listeners hear of each applied step, asynchronously";

    box->selectPreviousItem();
    EXPECT_EQ (box->getSelectedItemIndex(), 1) << "once the limit has passed a step applies at once again";
}

TEST_F (HalvexBoxTest, ListenersHearOfAStepOnlyAsynchronously)
{
    auto box = makeBox (3);
    ComboBoxChangeCounter listener;
    box->addListeners (&listener, nullptr);

    box->selectNextItem();
    // Nothing has run the message loop yet, so the notification posted by the step is still
    // queued.
    EXPECT_EQ (listener.changes, 0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.changes == 1; }, generousWaitMs));
}

TEST_F (HalvexBoxTest, TakesTheParametersChoiceOver)
{
    auto box = makeBox (6);
    // Unattached, the box has no parameter to read, so even a forced update leaves it without a
    // selection.
    box->updateFromParameter (true);
    EXPECT_EQ (box->getSelectedId(), 0) << "without a parameter nothing happens";
    EXPECT_FLOAT_EQ (box->getNormalisedSelection(), 0.0f);

    parameter.setValueNotifyingHost (parameter.convertTo0to1 (3.0f));
    attach (*box);

    EXPECT_EQ (box->getSelectedId(), 4) << "index 3 is id 4";
    EXPECT_EQ (box->lastSetId, 4);
    // The normalised selection divides the index by the last index: 3 / (6 - 1) = 0.6.
    EXPECT_FLOAT_EQ (box->getNormalisedSelection(), 3.0f / 5.0f);

    parameter.setValueNotifyingHost (parameter.convertTo0to1 (5.0f));
    box->updateFromParameter (false);
    EXPECT_EQ (box->getSelectedId(), 6);
    EXPECT_EQ (box->getText(), "off");
    EXPECT_FLOAT_EQ (box->getNormalisedSelection(), 1.0f);
}

TEST_F (HalvexBoxTest, AChoiceWithoutItemShowsNothingAndReadsAsTheFirst)
{
    // Three items with pictures, ids 1 to 3, while the parameter's choices run to index 5.
    auto box = makeBox (3, 3); // "off" and the others have no item here
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (5.0f));
    attach (*box);

    // Index 5 matches no item, so the box shows no selection and no picture and reads as 0 rather
    // than failing.
    EXPECT_EQ (box->getSelectedId(), 0);
    EXPECT_EQ (box->getSelectedItemIndex(), -1);
    EXPECT_FALSE (box->picture.getImage().isValid()) << "no item, no picture";
    EXPECT_FLOAT_EQ (box->getNormalisedSelection(), 0.0f);

    box->selectNextItem();
    EXPECT_EQ (box->getSelectedItemIndex(), 0) << "from nothing a step selects the first item";
}

TEST_F (HalvexBoxTest, StepsHoldTheSyncOffForASecond)
{
    auto box = makeBox (6);
    attach (*box);
    ASSERT_EQ (box->getSelectedId(), 1);

    // This first step applies at once and starts the one-second hold.
    box->selectNextItem();
    ASSERT_EQ (box->getSelectedId(), 2);

    // The window has not written the step yet: the parameter still says index 0.
    box->updateFromParameter (false);
    EXPECT_EQ (box->getSelectedId(), 2) << "the step stays on screen";

    // Waiting out the hold leaves the parameter, still at index 0, free to win.
    waitForHolds (*box);
    box->updateFromParameter (false);
    EXPECT_EQ (box->getSelectedId(), 1) << "after the hold the parameter wins again";

    box->selectNextItem();
    // The forced update takes the parameter's index 0 over the step just made, although the hold
    // is running.
    box->updateFromParameter (true);
    EXPECT_EQ (box->getSelectedId(), 1) << "a forced update ignores the hold";
}

TEST_F (HalvexBoxTest, AWheelTurnStepsAndHoldsTheSync)
{
    auto box = makeBox (3, 3);
    attach (*box);
    ASSERT_EQ (box->getSelectedItemIndex(), 0);

    juce::MouseWheelDetails down {};
    down.deltaY = -0.25f; // one notch: the combo box steps once per 0.2
    juce::MouseWheelDetails up {};
    up.deltaY = 0.3f; // enough to make up for what the turn down left over

    // Wheel turns go through the combo box's own handling, yet the box must still start a sync
    // hold and update the picture as for a step.
    box->mouseWheelMove (makeMouseEvent (*box, { 50.0f, 50.0f }, {}), down);
    EXPECT_EQ (box->getSelectedItemIndex(), 1);
    EXPECT_TRUE (box->isTimerRunning (HalvexBox::syncHoldTimer)) << "a turn must hold the sync like a step";
    EXPECT_EQ (box->picture.getImage().getPixelAt (0, 0), pictureColour (1)) << "the picture follows";

    box->updateFromParameter (false);
    EXPECT_EQ (box->getSelectedItemIndex(), 1) << "the refresh does not undo the turn";

    // 0.3 up covers the 0.05 left over from the turn down plus one 0.2 step, moving back to index
    // 0.
    box->mouseWheelMove (makeMouseEvent (*box, { 50.0f, 50.0f }, {}), up);
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_EQ (box->picture.getImage().getPixelAt (0, 0), pictureColour (0));
}

TEST_F (HalvexBoxTest, TheWheelStopsAtEitherEnd)
{
    // The combo box's own wheel handling does not wrap, unlike the steps.
    auto box = makeBox (3);
    attach (*box);
    juce::MouseWheelDetails down {};
    down.deltaY = -0.3f;

    // At the last item a turn down stays put: wheel turns do not wrap as steps do.
    box->setSelectedItemIndex (2, juce::dontSendNotification);
    box->mouseWheelMove (makeMouseEvent (*box, { 50.0f, 50.0f }, {}), down);
    EXPECT_EQ (box->getSelectedItemIndex(), 2);

    // A second box starts on the parameter's index 0, the first item, to check the other end.
    auto other = makeBox (3);
    attach (*other);
    juce::MouseWheelDetails up {};
    up.deltaY = 0.3f;
    other->mouseWheelMove (makeMouseEvent (*other, { 50.0f, 50.0f }, {}), up);
    EXPECT_EQ (other->getSelectedItemIndex(), 0);
}

TEST_F (HalvexBoxTest, AWheelTurnOverTheTextLabelStepsOnceAndStaysInTheBox)
{
    struct WheelCounter : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++turns; }
        int turns = 0;
    };

    // The parent counts any wheel event passed up to it; the box must keep the turn to itself.
    WheelCounter parent;
    auto box = makeBox (4);
    parent.addAndMakeVisible (*box);
    attach (*box);

    juce::Label* label = nullptr;
    // Keeps the last label child found; the combo box's own text label is the one the turn lands
    // on.
    for (auto* child : box->getChildren())
        if (auto* found = dynamic_cast<juce::Label*> (child))
            label = found;

    ASSERT_NE (label, nullptr);

    // What JUCE does with a turn over the label: the label passes it up to the box, then hands
    // it to its mouse listeners, among them the box.
    juce::MouseWheelDetails down {};
    down.deltaY = -0.25f;
    const auto overLabel = makeMouseEvent (*label, { 20.0f, 10.0f }, {});
    // Two deliveries of one turn, as JUCE makes them; the expectations require a single step in
    // all.
    label->mouseWheelMove (overLabel, down);
    box->mouseWheelMove (overLabel, down);

    EXPECT_EQ (box->getSelectedItemIndex(), 1);
    EXPECT_EQ (parent.turns, 0);
}

TEST_F (HalvexBoxTest, AWheelTurnThatChangesNothingHoldsNothing)
{
    auto box = makeBox (3);
    attach (*box);

    juce::MouseWheelDetails up {};
    up.deltaY = 0.25f;
    // Already on the first item, so the turn up moves nothing and must not start a hold.
    box->mouseWheelMove (makeMouseEvent (*box, { 50.0f, 50.0f }, {}), up); // already on the first

    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_FALSE (box->isTimerRunning (HalvexBox::syncHoldTimer));
}

TEST_F (HalvexBoxTest, ThreeClickZonesStepOrOpenTheList)
{
    struct Case { int x; int expectedIndex; bool opensList; };

    // 375 wide: fifths of 75.
    for (const auto c : { Case { 0, 5, false }, Case { 75, 5, false }, Case { 76, 0, true }, Case { 200, 0, true },
                          Case { 299, 0, true }, Case { 300, 1, false }, Case { 374, 1, false } })
    {
        auto box = makeBox (6, 6);
        attach (*box, 375);
        // Arrows on both sides, with the middle zone (second flag on) and an arrow size of 20.
        box->setHoverArrows (true, true, 20);

        press (*box, c.x);

        EXPECT_EQ (box->getSelectedItemIndex(), c.expectedIndex) << c.x;
        EXPECT_EQ (box->isPopupActive(), c.opensList) << c.x;
        // The list-open timer runs exactly when the press opened the list; it watches for the list
        // closing.
        EXPECT_EQ (box->isTimerRunning (HalvexBox::listOpenTimer), c.opensList) << c.x;
        // The box goes before its list could open: nothing is left to pump.
    }
}

TEST_F (HalvexBoxTest, TwoClickZonesStepEitherWay)
{
    // With the second flag off there is no middle zone: the left half (0 to 99) steps back from 0
    // to 3, the right half (100 to 199) forward to 1.
    for (const auto& [x, expected] : { std::pair { 0, 3 }, std::pair { 99, 3 }, std::pair { 100, 1 }, std::pair { 199, 1 } })
    {
        auto box = makeBox (4);
        attach (*box, 200, 25);
        box->setHoverArrows (true, false, -1);

        press (*box, x);
        EXPECT_EQ (box->getSelectedItemIndex(), expected) << x;
        EXPECT_FALSE (box->isPopupActive()) << x;
    }
}

TEST_F (HalvexBoxTest, WithoutArrowsAPressOpensTheList)
{
    auto box = makeBox (4);
    attach (*box, 200, 25);

    // With no hover arrows set up there are no step zones, so a press even at the far left opens
    // the list.
    press (*box, 5);
    EXPECT_TRUE (box->isPopupActive());
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_TRUE (box->isTimerRunning (HalvexBox::listOpenTimer));
}

// A box whose list stays "open" until the test closes it, without a window of its own.
struct BoxWithHeldList : HalvexBox
{
    // No popup window is made, yet the box counts its list as open until hidePopup, which lets the
    // test decide when the list closes.
    void showPopup() override {}
};

TEST_F (HalvexBoxTest, TheOpenListHoldsTheSyncUntilShortlyAfterItCloses)
{
    BoxWithHeldList box;
    for (int i = 0; i < 6; ++i)
        box.addItemWithText (choiceTexts[i], i + 1, {}, false);

    attach (box);
    box.setHoverArrows (true, true, 20);
    // x 180 is in the middle zone, so the press opens the list and starts the list-open timer.
    press (box, 180);
    ASSERT_TRUE (box.isPopupActive());

    parameter.setValueNotifyingHost (parameter.convertTo0to1 (4.0f));
    // While the list is open a refresh must not move the selection under the user.
    box.updateFromParameter (false);
    EXPECT_EQ (box.getSelectedItemIndex(), 0) << "the list is open";

    pumpMessagesFor (250);
    EXPECT_TRUE (box.isTimerRunning (HalvexBox::listOpenTimer)) << "it keeps watching while the list is open";
    box.updateFromParameter (false);
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    box.hidePopup();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! box.isTimerRunning (HalvexBox::listOpenTimer); }, generousWaitMs));
    // Once the list-open timer sees the list shut, it leaves a 50 ms hold, much shorter than a
    // step's second.
    EXPECT_EQ (box.getTimerInterval (HalvexBox::syncHoldTimer), 50) << "a short hold after the list closed";

    waitForHolds (box);
    box.updateFromParameter (false);
    // After the holds the parameter's index 4 is shown.
    EXPECT_EQ (box.getSelectedItemIndex(), 4);
}

TEST_F (HalvexBoxTest, ARightPressWithoutTheLockDoesNothingAtAll)
{
    auto box = makeBox (4);
    attach (*box, 200, 25);
    // With the lock off there is no menu, and a right press must not fall back to opening the list
    // or stepping.
    box->lockEnabled = false; // as the editor's model list box

    press (*box, 5, ModifierKeys::rightButtonModifier);
    pumpMessagesFor (50);

    EXPECT_FALSE (box->isPopupActive());
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_EQ (numberOfOpenMenus(), 0);
}

TEST_F (HalvexBoxTest, ModifiersComeFromTheEventAndTheLeftHandSwapsTheButtons)
{
    struct Case
    {
        const char* name;
        int eventModifiers;
        bool leftHanded;
        bool steps;
    };

    // Zone presses only step for a left press; a menu trigger neither steps nor opens the list.
    const Case cases[] = {
        { "left press", ModifierKeys::leftButtonModifier, false, true },
        { "right press", ModifierKeys::rightButtonModifier, false, false },
        { "ctrl held: the menu", ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier, false, false },
        { "left-handed left press: the menu", ModifierKeys::leftButtonModifier, true, false },
        { "left-handed right press: a step", ModifierKeys::rightButtonModifier, true, true },
    };

    for (const auto& c : cases)
    {
        auto box = makeBox (4);
        attach (*box, 200, 25);
        // With the lock off, a press that counts as a menu trigger shows nothing, which separates
        // it cleanly from a step.
        box->lockEnabled = false; // no menu to open: a trigger does nothing
        box->leftHanded = c.leftHanded;
        box->setHoverArrows (true, false, -1);

        press (*box, 150, ModifierKeys (c.eventModifiers));

        EXPECT_EQ (box->getSelectedItemIndex(), c.steps ? 1 : 0) << c.name;
        EXPECT_FALSE (box->isPopupActive()) << c.name;
    }
}

TEST_F (HalvexBoxTest, MenuOffersTheFlatLockItemsWithTheBoxIds)
{
    auto box = makeBox (3);
    attach (*box);

    box->buildContextMenu();
    // When only locking is offered the items are flat; the lock item switches between id 5 and 6
    // with the locked flag.
    EXPECT_EQ (tolvane::test::describeMenu (box->contextMenu), "5 Lock (icon) | --- | 7 Lock All | 8 Unlock All");

    box->locked = true;
    box->buildContextMenu();
    EXPECT_EQ (tolvane::test::describeMenu (box->contextMenu), "6 Unlock (icon) | --- | 7 Lock All | 8 Unlock All");

    // With MIDI learn on, the lock items move into a Parameter Lock submenu and a MIDI Learn
    // submenu follows; in learn state 2 it offers id 11 with the learned CC number.
    box->midiLearnEnabled = true;
    box->learnedCc = 74;
    box->midiLearnState = 2;
    box->buildContextMenu();
    EXPECT_EQ (tolvane::test::describeMenu (box->contextMenu),
               "Parameter Lock [ 6 Unlock (icon) | --- | 7 Lock All | 8 Unlock All ] | --- | "
               "MIDI Learn [ 11 Remove CC(74) ] | ---");
}

TEST_F (HalvexBoxTest, MenuResultsChangeTheFlagsAndSendOneMessage)
{
    struct Case
    {
        int result;
        bool locked, randomLocked;
        int learnState;
        bool removedCc;
        const char* message;
    };

    // Results 0 and 12 change nothing and send nothing; 5 sets both lock flags and shows the icon;
    // 9 starts learning (state 1); 11 flags the learned CC for removal. Each result sends at most
    // one message.
    const Case cases[] = {
        { 0, false, false, 0, false, "" },
        { 1, false, true, 0, false, "LockRandomUpdate" },
        { 2, false, false, 0, false, "LockRandomUpdate" },
        { 3, false, false, 0, false, "LockRandomAll" },
        { 4, false, false, 0, false, "unLockRandomAll" },
        { 5, true, true, 0, false, "LockParameterUpdate" },
        { 6, false, false, 0, false, "LockParameterUpdate" },
        { 7, false, false, 0, false, "LockParameterAll" },
        { 8, false, false, 0, false, "unLockParameterAll" },
        { 9, false, false, 1, false, "midiLearning" },
        { 10, false, false, 0, false, "midiLearnCancel" },
        { 11, false, false, 0, true, "removeMidiLearned" },
        { 12, false, false, 0, false, "" },
    };

    for (const auto& c : cases)
    {
        auto box = makeBox (3);
        attach (*box);
        // The lock icon shows only while the box itself is visible, so the box is made visible for
        // the icon expectation to track the locked flag.
        box->setVisible (true);
        tolvane::test::MessageRecorder recorder;
        box->addActionListener (&recorder);

        box->contextMenuResult (c.result);

        EXPECT_EQ (box->locked, c.locked) << c.result;
        EXPECT_EQ (box->randomLocked, c.randomLocked) << c.result;
        EXPECT_EQ (box->midiLearnState, c.learnState) << c.result;
        EXPECT_EQ (box->removeLearnedCc, c.removedCc) << c.result;
        EXPECT_EQ (box->lockIcon.isVisible(), c.locked) << c.result;
        EXPECT_EQ (recorder.collect().joinIntoString (","), c.message) << c.result;
        // The recorder is local to the loop body, so it is removed before it goes out of scope.
        box->removeActionListener (&recorder);
    }
}

TEST_F (HalvexBoxTest, LockIconLivesInsideTheBox)
{
    auto box = makeBox (3);

    // The icon is a child of the box at a fixed 13 by 13 square near the top-left corner, hidden
    // until a lock.
    EXPECT_EQ (box->lockIcon.getParentComponent(), box.get());
    EXPECT_EQ (box->lockIcon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
    EXPECT_FALSE (box->lockIcon.isVisible());
    EXPECT_TRUE (box->lockImage.isValid());

    attach (*box);
    // attach turns on both kinds of lock.
    EXPECT_TRUE (box->lockEnabled);
    EXPECT_TRUE (box->randomLockEnabled);

    box->setVisible (true);
    // Result 5 locks, which shows the icon; its visibility then follows the box's.
    box->contextMenuResult (5);
    EXPECT_TRUE (box->lockIcon.isVisible());
    box->setVisible (false);
    EXPECT_FALSE (box->lockIcon.isVisible()) << "hidden with the box";
    box->setVisible (true);
    EXPECT_TRUE (box->lockIcon.isVisible());
}

TEST_F (HalvexBoxTest, PicturesFollowTheSelection)
{
    auto box = makeBox (4, 3); // the fourth item has no picture
    // Only the three valid images are kept.
    ASSERT_EQ (box->images.size(), 3);
    // The picture joins the box only on attach, which also turns on picture mode.
    EXPECT_EQ (box->picture.getParentComponent(), nullptr) << "not added before the box is attached";

    attach (*box, 375, 120);
    EXPECT_TRUE (box->pictureMode);
    EXPECT_EQ (box->picture.getParentComponent(), box.get());
    EXPECT_TRUE (box->picture.isVisible());
    EXPECT_EQ (box->picture.getBounds(), juce::Rectangle<int> (0, 0, 375, 120));
    EXPECT_EQ (box->picture.getImage().getPixelAt (0, 0), pictureColour (0));

    bool selfClicks = true, childClicks = true;
    box->picture.getInterceptsMouseClicks (selfClicks, childClicks);
    // The picture ignores clicks itself, so presses on it reach the box's zones.
    EXPECT_FALSE (selfClicks) << "presses reach the box";

    box->selectNextItem();
    EXPECT_EQ (box->picture.getImage().getPixelAt (0, 0), pictureColour (1));

    box->selectNextItem(); // waits for the limit; the picture keeps showing the selection
    EXPECT_EQ (box->picture.getImage().getPixelAt (0, 0), pictureColour (1));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box->getSelectedItemIndex() == 2; }, generousWaitMs));
    EXPECT_EQ (box->picture.getImage().getPixelAt (0, 0), pictureColour (2)) << "and follows when the step applies";

    // Waiting out the limit makes the next step apply at once, to the fourth item, which has no
    // picture.
    waitForStepLimit (*box);
    box->selectNextItem();
    ASSERT_EQ (box->getSelectedItemIndex(), 3);
    EXPECT_FALSE (box->picture.getImage().isValid()) << "an item without a picture shows none";

    parameter.setValueNotifyingHost (parameter.convertTo0to1 (2.0f));
    // A forced update from the parameter also brings the matching picture back.
    box->updateFromParameter (true);
    EXPECT_EQ (box->picture.getImage().getPixelAt (0, 0), pictureColour (2));

    box->setSize (300, 100);
    EXPECT_EQ (box->picture.getBounds(), juce::Rectangle<int> (0, 0, 300, 100)) << "the picture fills the box";
}

TEST_F (HalvexBoxTest, PictureStaysOverTheTextWhenTheLookChanges)
{
    halvex::HalvexLookAndFeel lookAndFeel;
    auto box = makeBox (3, 3);
    attach (*box);
    box->setHoverArrows (true, true, 20);

    // A new look-and-feel makes the combo box build a new text label, added last.
    box->setLookAndFeel (&lookAndFeel);

    int labelIndex = -1;
    for (int i = 0; i < box->getNumChildComponents(); ++i)
        if (dynamic_cast<juce::Label*> (box->getChildComponent (i)) != nullptr)
            labelIndex = i;

    ASSERT_GE (labelIndex, 0);
    // Children later in the list are drawn over earlier ones: the picture over the label, the
    // arrows over the picture.
    EXPECT_GT (box->getIndexOfChildComponent (&box->picture), labelIndex);
    EXPECT_GT (box->getIndexOfChildComponent (box->leftArrow.get()), box->getIndexOfChildComponent (&box->picture));
    EXPECT_GT (box->getIndexOfChildComponent (box->rightArrow.get()), box->getIndexOfChildComponent (&box->picture));

    // Clears the look-and-feel before the local one is destroyed at the end of the test.
    box->setLookAndFeel (nullptr);
}

TEST_F (HalvexBoxTest, ClearingDropsPicturesAndItems)
{
    auto box = makeBox (4, 4);
    box->clearItems (juce::dontSendNotification);

    EXPECT_EQ (box->getNumItems(), 0);
    EXPECT_TRUE (box->images.isEmpty());

    box->addItemWithText ("One", 1, {}, true);
    EXPECT_TRUE (box->skipLastItem) << "the last call decides";
    EXPECT_TRUE (box->images.isEmpty()) << "an invalid image is not kept";

    attach (*box);
    EXPECT_FALSE (box->pictureMode) << "no pictures, no picture mode";
}

TEST_F (HalvexBoxTest, ArrowAreasFollowSizeAndInset)
{
    halvex::HalvexLookAndFeel lookAndFeel;
    auto box = makeBox (3);
    box->setLookAndFeel (&lookAndFeel);
    attach (*box, 200, 25);

    // The drawable's bounds are allowed a pixel around the area's centre and two on its size, and
    // must lie inside the area grown by one.
    auto expectFitted = [] (juce::Drawable& arrow, juce::Rectangle<int> area, const char* what)
    {
        const auto bounds = arrow.getBoundsInParent();
        EXPECT_NEAR (bounds.getCentreX(), area.getCentreX(), 1) << what;
        EXPECT_NEAR (bounds.getCentreY(), area.getCentreY(), 1) << what;
        // The component bounds of a drawable enclose its outline with a pixel to spare.
        EXPECT_NEAR (juce::jmax (bounds.getWidth(), bounds.getHeight()), area.getWidth(), 2) << what;
        EXPECT_TRUE (area.expanded (1).contains (bounds)) << what;
    };

    box->setHoverArrows (true, false, -1);
    ASSERT_NE (box->leftArrow, nullptr);
    ASSERT_NE (box->rightArrow, nullptr);
    // Size -1 makes the arrow square as high as the box less 8 (25 - 8 = 17) at top 4; the right
    // one sits at 200 - 17 = 183.
    expectFitted (*box->leftArrow, { 0, 4, 17, 17 }, "size -1: height - 8 at top 4");
    expectFitted (*box->rightArrow, { 183, 4, 17, 17 }, "right arrow");
    EXPECT_FALSE (box->leftArrow->isVisible());
    // Arrows are built hidden and fully transparent; only hovering fades them in.
    EXPECT_EQ (box->leftArrow->getAlpha(), 0.0f);

    box->setHoverArrowInset (-6);
    // A negative inset moves both arrows outward by the same 6 pixels: 0 to -6 and 183 to 189.
    expectFitted (*box->leftArrow, { -6, 4, 17, 17 }, "inset moves the left arrow out");
    expectFitted (*box->rightArrow, { 189, 4, 17, 17 }, "and the right one");

    box->setHoverArrows (true, true, 20);
    // A 20-pixel arrow in a 25-pixel box is centred at top (25 - 20) / 2, rounded down to 2.
    expectFitted (*box->leftArrow, { -6, 2, 20, 20 }, "size 20, vertically centred");

    auto* before = box->leftArrow.get();
    box->setHoverArrows (false, false, 20);
    // Turning the arrows off keeps the same drawables, only the flag changes.
    EXPECT_EQ (box->leftArrow.get(), before) << "switching off keeps the arrows";
    EXPECT_FALSE (box->hoverArrows);

    // The chevrons are drawn in the look-and-feel's arrow colour.
    const auto image = box->rightArrow->createComponentSnapshot (box->rightArrow->getLocalBounds());
    // Starts fully transparent and keeps the most opaque pixel, so the anti-aliased edges do not
    // decide the colour.
    juce::Colour strongest;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);

    EXPECT_EQ (strongest.getAlpha(), 255);
    EXPECT_EQ (strongest.withAlpha (1.0f), juce::Colour (0xffd2d2d2));

    box->setLookAndFeel (nullptr);
}

TEST_F (HalvexBoxTest, CursorIsAlwaysThePointingHand)
{
    auto box = makeBox (2);
    // The pointing hand is set on construction and does not depend on attaching.
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// Fades, the list and the menu need a window on the (virtual) screen.
class HalvexBoxOnDesktop : public HalvexBoxTest
{
protected:
    // The box is added to the window before attach, so it is sized and shown inside a window on
    // the desktop.
    void SetUp() override
    {
        HalvexBoxTest::SetUp();
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (100, 100, 500, 300);
        parent.addToDesktop (0);
        parent.setVisible (true);
        parent.addAndMakeVisible (*box);
        attach (*box, 375, 120);
        box->addActionListener (&recorder);
    }

    // The base TearDown closes menus first; the box goes next while its window and look-and-feel
    // still exist, then the window lets go of the look-and-feel.
    void TearDown() override
    {
        HalvexBoxTest::TearDown();
        box.reset();
        parent.setLookAndFeel (nullptr);
    }

    halvex::HalvexLookAndFeel lookAndFeel;
    juce::Component parent;
    // Built with six pictured items while the fixture is constructed; a test may reset it and put
    // a new one in place.
    std::unique_ptr<HalvexBox> box = makeBox (6, 6);
    tolvane::test::MessageRecorder recorder;
};

TEST_F (HalvexBoxOnDesktop, ArrowsFadeInOnHoverAndOutOnExit)
{
    box->setHoverArrows (true, true, 20);
    auto& left = *box->leftArrow;
    auto& right = *box->rightArrow;

    // Entering the box starts the fade in.
    box->mouseEnter (makeMouseEvent (*box, { 100.0f, 50.0f }, {}));
    EXPECT_TRUE (box->arrowAnimator.isAnimating());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! box->arrowAnimator.isAnimating(); }, generousWaitMs));
    EXPECT_TRUE (left.isVisible());
    EXPECT_TRUE (right.isVisible());
    // Hover shows the arrows at 0.42 alpha.
    EXPECT_NEAR (left.getAlpha(), 0.42f, alphaStep);
    EXPECT_NEAR (right.getAlpha(), 0.42f, alphaStep);

    // Moving over a box whose arrows show starts nothing new.
    box->mouseMove (makeMouseEvent (*box, { 110.0f, 50.0f }, {}));
    EXPECT_FALSE (box->arrowAnimator.isAnimating());

    // A step flashes its arrow, which falls back to the hover alpha after 250 ms.
    press (*box, 370);
    EXPECT_NEAR (right.getAlpha(), 0.9f, alphaStep);
    EXPECT_NEAR (left.getAlpha(), 0.42f, alphaStep);
    EXPECT_TRUE (box->isTimerRunning (HalvexBox::arrowFlashTimer));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! box->isTimerRunning (HalvexBox::arrowFlashTimer); }, generousWaitMs));
    EXPECT_NEAR (right.getAlpha(), 0.42f, alphaStep);

    // x 5 is in the left zone, flashing the left arrow instead.
    press (*box, 5);
    EXPECT_NEAR (left.getAlpha(), 0.9f, alphaStep);

    // Leaving fades both arrows to 0 and hides them once the fade ends.
    box->mouseExit (makeMouseEvent (*box, { -5.0f, 50.0f }, {}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! box->arrowAnimator.isAnimating(); }, generousWaitMs));
    EXPECT_FALSE (left.isVisible());
    EXPECT_FALSE (right.isVisible());
    EXPECT_NEAR (left.getAlpha(), 0.0f, alphaStep);
}

TEST_F (HalvexBoxOnDesktop, ARightPressOpensTheLockMenuWhoseAnswerReachesTheBox)
{
    // With the lock on, a right press in the middle zone opens the menu, not the list.
    press (*box, 180, ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, generousWaitMs));
    EXPECT_FALSE (box->isPopupActive()) << "the list stays shut";

    // The menu is the only modal component, so ending it with 5 answers as if Lock had been
    // chosen.
    juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (5);

    // The answer reaches the box only through the message loop, so the test pumps until the box is
    // locked.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return box->locked; }, generousWaitMs));
    EXPECT_TRUE (box->randomLocked);
    EXPECT_EQ (recorder.collect(), juce::StringArray ("LockParameterUpdate"));
}

TEST_F (HalvexBoxOnDesktop, ClosingTheMenuWithoutAChoiceSendsNothing)
{
    press (*box, 180, ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, generousWaitMs));

    // A result of 0 is a menu closed without a choice.
    juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (0);
    pumpMessagesFor (50);

    EXPECT_FALSE (box->locked);
    EXPECT_TRUE (recorder.collect().isEmpty());
}

TEST_F (HalvexBoxOnDesktop, ABoxDestroyedWhileItsMenuOrListIsOpenIsLeftAlone)
{
    press (*box, 180, ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, generousWaitMs));

    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    // The recorder is removed first, so any message after the box is gone can only come from the
    // menu's answer.
    box->removeActionListener (&recorder);
    box.reset();
    // The menu answers after its box is destroyed; no message must come of it.
    menu->exitModalState (5);
    pumpMessagesFor (50);
    EXPECT_TRUE (recorder.collect().isEmpty());

    box = makeBox (6, 6);
    parent.addAndMakeVisible (*box);
    attach (*box, 375, 120);
    // No hover arrows yet, so this left press at 180 opens the list, which the menu counter also
    // sees.
    press (*box, 180);
    ASSERT_TRUE (pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, generousWaitMs));
    box->setHoverArrows (true, true, 20);
    box->mouseEnter (makeMouseEvent (*box, { 100.0f, 50.0f }, {}));
    box->selectNextItem(); // its timers and the arrows' fade are running too
    ASSERT_TRUE (box->arrowAnimator.isAnimating());
    // The box goes with its list open, its fade running and its step and hold timers pending; the
    // pump afterwards only has to finish.
    box.reset();
    pumpMessagesFor (150);
}
} // namespace
