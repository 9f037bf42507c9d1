#include "framework/ui/controls/HalvexKnobBubbles.h"
#include "ui/ControlTestSupport.h"
#include "ui/PanelTestSupport.h"

namespace
{
using tolvane::test::PanelTest;

class ParameterLockList : public PanelTest
{
protected:
    ParameterLockList()
    {
        // The top bar's power switch, as the top bar binds it: no lock offer, always locked,
        // first in the switch list.
        auto& w = window();
        auto& power = w.topBarButtons[8];

        if (! w.switchList.contains (&power))
        {
            power.initParameterToggle (processor.bypass, juce::Image(), juce::Image(), 958, 16);
            power.lockEnabled = false;
            power.locked = true;
            w.switchList.insert (0, &power);
        }
    }

    /** Sends a control message as the control's menu does and lets it arrive. */
    void send (halvex::HalvexParameterControl& control, const char* message)
    {
        control.sendActionMessage (message);
        tolvane::test::pumpMessagesFor (30);
    }

    juce::StringArray lockableNames()
    {
        juce::StringArray names;

        for (auto* knob : window().knobList)
            names.add (knob->parameter->getName (50));

        names.add ("Bypass");

        for (const char* name : { "Decay", "HQ", "Phase Invert", "Noise Envelope", "EQ Enable", "EQ Mode", "Soft Clip" })
            names.add (name);

        names.add ("Spring Type");
        return names;
    }

    static juce::MemoryBlock stateWithLocks (TolvaneAudioProcessor& source, const juce::String& locks)
    {
        juce::MemoryBlock state;
        source.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        xml->setAttribute ("ParameterLock", locks);
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*xml, changed);
        return changed;
    }

    void loadState (const juce::String& locks)
    {
        const auto state = stateWithLocks (processor, locks);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
};

TEST_F (ParameterLockList, ControlMessagesRebuildTheList)
{
    auto& w = window();
    const auto all = lockableNames();
    auto& drive = w.knobs[3];

    struct Case
    {
        const char* name;
        std::function<void()> act;
        juce::String expected;
    };

    const Case cases[] {
        { "lock Drive", [&] { drive.contextMenuResult (halvex::HalvexParameterControl::lockItem); }, "Drive|Bypass" },
        { "Lock All", [&] { send (drive, "LockParameterAll"); }, all.joinIntoString ("|") },
        { "random lock all changes nothing", [&] { send (w.pictureBox, "LockRandomAll"); }, all.joinIntoString ("|") },
        { "Unlock All", [&] { send (w.buttons[0], "unLockParameterAll"); }, "Bypass" },
        { "lock HQ and the picture box", [&]
          {
              w.buttons[0].contextMenuResult (halvex::HalvexParameterControl::lockItem);
              w.pictureBox.contextMenuResult (w.pictureBox.getMenuId (halvex::HalvexParameterControl::lockItem));
          }, "Bypass|HQ|Spring Type" },
        { "unlock HQ", [&] { w.buttons[0].contextMenuResult (halvex::HalvexParameterControl::unlockItem); }, "Bypass|Spring Type" },
    };

    for (const auto& c : cases)
    {
        c.act();
        tolvane::test::pumpMessagesFor (30);
        EXPECT_EQ (processor.lockedParametersText, c.expected) << c.name;
        EXPECT_EQ (processor.lockedParameters.joinIntoString ("|"), c.expected) << c.name;
    }

    // And the host state carries it.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->getStringAttribute ("ParameterLock"),
               "Bypass|Spring Type");
}

TEST_F (ParameterLockList, LockAllAndUnlockAllTakeTheRandomLockWithThem)
{
    auto& w = window();
    auto& pitch = w.knobs[18];
    ASSERT_TRUE (pitch.randomLocked) << "the edit knobs start out of the randomizer's reach";

    send (w.knobs[0], "unLockParameterAll");
    EXPECT_FALSE (pitch.randomLocked);
    EXPECT_FALSE (w.knobs[0].randomLocked);
    EXPECT_FALSE (w.pictureBox.randomLocked);
    EXPECT_TRUE (w.modelListBox.randomLocked) << "the list box is never in the randomizer's reach";
    EXPECT_TRUE (w.topBarButtons[8].locked) << "power stays locked";

    send (w.knobs[0], "LockParameterAll");
    EXPECT_TRUE (pitch.randomLocked);
    EXPECT_TRUE (pitch.locked);
    EXPECT_TRUE (w.pictureBox.locked);
    EXPECT_FALSE (w.modelListBox.locked);
}

TEST_F (ParameterLockList, TheSavedListLocksTheControlsAfterTheRestoreAndFollowsLaterLoads)
{
    if (! showOnDesktop())
        GTEST_SKIP() << "the timers act only on a showing window, which needs a display";

    auto& w = window();
    auto& drive = w.knobs[3];
    auto& midQ = w.knobs[13];
    auto& hq = w.buttons[0];

    loadState ("Drive|HQ|Spring Type|Bypass");
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_FALSE (drive.locked) << "the restore waits for its own timer";

    tick (TolvanePluginWindow::lockRestoreTimer);
    EXPECT_TRUE (drive.locked);
    EXPECT_TRUE (drive.randomLocked);
    EXPECT_TRUE (drive.lockIcon.isVisible());
    EXPECT_TRUE (hq.locked);
    EXPECT_TRUE (hq.lockIcon.isVisible());
    EXPECT_TRUE (w.pictureBox.locked);
    EXPECT_TRUE (w.pictureBox.lockIcon.isVisible());
    EXPECT_FALSE (midQ.locked);
    EXPECT_FALSE (w.isTimerRunning (TolvanePluginWindow::lockRestoreTimer));

    // A host loads another state with the editor open: the controls follow its list.
    loadState ("Mid Q|Bypass");
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_FALSE (drive.locked);
    EXPECT_FALSE (drive.lockIcon.isVisible());
    EXPECT_FALSE (hq.locked);
    EXPECT_FALSE (w.pictureBox.locked);
    EXPECT_TRUE (midQ.locked);
    EXPECT_TRUE (w.topBarButtons[8].locked);

    // The next lock action starts from the loaded list, not from stale flags.
    w.knobs[0].contextMenuResult (halvex::HalvexParameterControl::lockItem);
    tolvane::test::pumpMessagesFor (30);
    EXPECT_EQ (processor.lockedParametersText, "Input|Mid Q|Bypass");
}

TEST_F (ParameterLockList, AHiddenEditorAppliesTheListOnceItShows)
{
    loadState ("Drive|Bypass");
    tick (TolvanePluginWindow::lockRestoreTimer);
    EXPECT_FALSE (window().knobs[3].locked);

    if (! showOnDesktop())
        GTEST_SKIP() << "needs a display";

    tick (TolvanePluginWindow::lockRestoreTimer);
    EXPECT_TRUE (window().knobs[3].locked);
}

//==============================================================================
class CaseKnock : public PanelTest
{
protected:
    void click (int x, int y = 250)
    {
        window().mouseDown (tolvane::test::makeMouseEvent (window(), { (float) x, (float) y }, juce::ModifierKeys::leftButtonModifier));
    }
};

TEST_F (CaseKnock, OnlyTheSideEdgesKnock)
{
    struct Case { int x; bool enabled; bool knocks; };

    for (const auto c : { Case { 0, true, true }, Case { 10, true, true }, Case { 21, true, true }, Case { 22, true, false },
                          Case { 500, true, false }, Case { 1008, true, false }, Case { 1009, true, true },
                          Case { 1020, true, true }, Case { 1029, true, true }, Case { 10, false, false }, Case { 1020, false, false } })
    {
        processor.caseSoundEnabled = c.enabled;
        const auto before = processor.caseSoundTriggers.load();
        click (c.x);
        EXPECT_EQ (processor.caseSoundTriggers.load() - before, c.knocks ? 1u : 0u) << "x " << c.x << (c.enabled ? "" : ", sound off");
    }
}

TEST_F (CaseKnock, KnocksTakeTheSamplesInTurnWithARandomTerm)
{
    processor.caseSoundIndex = 0;
    std::vector<int> indices;

    for (int i = 0; i < 7; ++i)
    {
        click (10);
        indices.push_back (processor.caseSoundIndex.load());
        EXPECT_GE (processor.caseSoundRandom.load(), 0.0);
        EXPECT_LE (processor.caseSoundRandom.load(), 0.5);
    }

    EXPECT_EQ (indices, (std::vector<int> { 1, 2, 3, 4, 5, 0, 1 }));
}

TEST_F (CaseKnock, AClickClosesAnOpenValueEntry)
{
    auto& drive = window().knobs[3];
    drive.showEditBubble();
    ASSERT_NE (drive.editBubble, nullptr);
    drive.editBubble->stopTimer();

    click (500);
    EXPECT_TRUE (drive.editBubble->isTimerRunning());
    EXPECT_EQ (drive.editBubble->getTimerInterval(), 100);
}
} // namespace
