/*
 * Tests the plug-in window's timers, which copy the processor's state onto the window each tick:
 * knobs, switches, model selection, power look, equaliser curve, length text, loading bar and
 * output meter. Each test first sets parameters through automate, or writes engine fields
 * directly. It then calls tick with a timer id and checks the window's members against values
 * taken from its own setup. The fixture skips every test when the window cannot be put on a
 * desktop.
 */
#include "plugin/dsp/EnvelopeFollower.h"
#include "ui/PanelTestSupport.h"
#include "ui/PixelProbe.h"

namespace
{
using tolvane::test::PanelTest;

class WindowTimers : public PanelTest
{
protected:
    // Runs before each test, and GTEST_SKIP ends the test there, so no test body runs without a
    // window on a desktop.
    void SetUp() override
    {
        if (! showOnDesktop())
            GTEST_SKIP() << "the timers act only on a showing window, which needs a display";
    }

    /** Moves every knob's parameter and every switch and the model away from where the
        controls show them, as a host's automation would. */
    void automateEverything()
    {
        // Each knob is pushed to the far side of the middle: a normalised value under 0.5 goes to
        // 0.8 and anything else goes to 0.2, so every knob's parameter now differs from what the
        // knob shows.
        for (auto* knob : window().knobList)
            automate (knob->parameter, knob->parameter->getValue() < 0.5f ? 0.8f : 0.2f);

        // Each switch gets the opposite of its current boolean.
        for (auto* button : window().switchList)
            automate (button->parameter, button->parameter->get() ? 0.0f : 1.0f);

        // Sets the model through its range to index 5; the next test expects both selection boxes
        // at id 6 after this.
        automate (processor.springType, processor.springType->getNormalisableRange().convertTo0to1 (5.0f));
    }
};

TEST_F (WindowTimers, NothingHappensWhileTheWindowIsNotShowing)
{
    // Taken off the desktop, the window no longer shows, and that is the condition the timers are
    // checked against here.
    editor->removeFromDesktop();
    ASSERT_FALSE (window().isShowing());
    automate (processor.drive, 0.9f);
    // Started by hand so the test can see, after the ticks, that this timer is still running.
    window().startTimer (TolvanePluginWindow::impulseViewTimer, 15);

    // Ticks timer ids 0 through 3; after all of them, knob 3 must still differ from the automated
    // drive value.
    for (int id = 0; id < 4; ++id)
        tick (id);

    EXPECT_NE (window().knobs[3].getValue(), 0.9);
    EXPECT_TRUE (window().isTimerRunning (TolvanePluginWindow::impulseViewTimer)) << "a one-shot keeps trying until it shows";
}

TEST_F (WindowTimers, OneTickBringsEveryControlToTheAutomationButAHeldKnob)
{
    auto& w = window();
    auto& held = w.knobs[11]; // Mid Gain
    const double heldValue = held.getValue();
    // A knob under the mouse is the one case the controls timer must leave alone.
    held.mouseIsDown = true;

    automateEverything();
    // Events from the automation calls above are cleared, so the check below sees only what the
    // tick itself sends to the host.
    host.events.clear();
    tick (TolvanePluginWindow::controlsTimer);

    for (auto* knob : w.knobList)
    {
        // The held knob must keep its earlier value exactly; every other knob must match its
        // parameter's normalised value within 1e-6.
        if (knob == &held)
            EXPECT_EQ (knob->getValue(), heldValue) << "the user holds it";
        else
            EXPECT_NEAR (knob->getValue(), knob->parameter->getValue(), 1.0e-6) << knob->parameter->getName (50);
    }

    for (auto* button : w.switchList)
        EXPECT_EQ (button->getToggleState(), button->parameter->get()) << button->parameter->getName (50);

    EXPECT_EQ (w.pictureBox.getSelectedId(), 6);
    EXPECT_EQ (w.modelListBox.getSelectedId(), 6);
    EXPECT_TRUE (host.events.isEmpty()) << "reading never writes back: " << host.events.joinIntoString (", ");

    // Releasing the mouse and ticking again shows that the hold lasts only while the button is
    // down.
    held.mouseIsDown = false;
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_NEAR (held.getValue(), processor.midGain->getValue(), 1.0e-6) << "released, it follows again";
}

TEST_F (WindowTimers, TheEqualiserCurveFollowsItsKnobs)
{
    auto& w = window();
    // A first tick gives the baseline curve at default settings, which the test expects to have
    // 270 points.
    tick (TolvanePluginWindow::equaliserTimer);
    const auto flat = w.filterGraph.curve;
    ASSERT_EQ (flat.size(), 270u);

    // Full mid gain at a middle frequency; the test then requires the curve's peak to rise more
    // than 3 above the baseline's peak.
    automate (processor.midGain, 1.0f);
    automate (processor.midFrequency, 0.5f);
    tick (TolvanePluginWindow::equaliserTimer);

    const auto boosted = w.filterGraph.curve;
    ASSERT_EQ (boosted.size(), 270u);
    EXPECT_EQ (w.eqDisplayValues[2], processor.midGain->getValue());
    EXPECT_GT (*std::max_element (boosted.begin(), boosted.end()), *std::max_element (flat.begin(), flat.end()) + 3.0f);

    // Nothing changed: the same curve stays.
    w.filterGraph.curve.clear();
    // With the curve emptied and no parameter moved, the tick must leave it empty, which shows it
    // did not compute the curve again.
    tick (TolvanePluginWindow::equaliserTimer);
    EXPECT_TRUE (w.filterGraph.curve.empty()) << "an unchanged equaliser is not computed again";
}

TEST_F (WindowTimers, PowerSwitchesTheVeilTheMeterAndTheGraph)
{
    auto& w = window();
    const auto& images = processor.sharedData->uiImages;

    // Here a bypass value of 0 is the off state: the test expects lastPowerState false and the
    // overlay shown.
    automate (processor.bypass, 0.0f);
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_FALSE (w.lastPowerState);
    EXPECT_TRUE (w.disabledOverlay.isVisible());
    // Knob 25 is the meter; the test expects the same filmstrip, images[1], in both states, and
    // only the coloured pixel count differs.
    EXPECT_EQ (w.knobs[25].filmstrip, images[1]);
    EXPECT_EQ (tolvane::test::countColouredPixels (w.knobs[25].createComponentSnapshot (w.knobs[25].getLocalBounds())), 0)
        << "switched off, the meter is drawn without colour";
    EXPECT_DOUBLE_EQ (w.knobs[25].getValue(), 0.0) << "the needle keeps the silent reading through the new look";
    EXPECT_FALSE (w.filterGraph.active);
    EXPECT_FALSE (w.filterGraphNumbers.active);

    automate (processor.bypass, 1.0f);
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_TRUE (w.lastPowerState);
    EXPECT_FALSE (w.disabledOverlay.isVisible());
    EXPECT_EQ (w.knobs[25].filmstrip, images[1]);
    EXPECT_GT (tolvane::test::countColouredPixels (w.knobs[25].createComponentSnapshot (w.knobs[25].getLocalBounds())), 0);
    EXPECT_TRUE (w.filterGraph.active);
}

TEST_F (WindowTimers, OptionLabelsShowTheStateOfTheirSwitch)
{
    auto& w = window();
    // The two text colours a label may take: selected for the option that matches its switch,
    // other for the option that does not.
    const auto selected = juce::Colour (0xffba6b36);
    const auto other = juce::Colour (0xffd2d2d2);
    // The order here must match switchStates and the label pairs, since index i pairs with labels
    // 2i and 2i+1.
    const std::array<halvex::HalvexParameterBool*, 7> switches { processor.decay, processor.hq, processor.phaseInvert,
                                                                 processor.noiseEnvelopeSwitch, processor.eqEnable,
                                                                 processor.eqMode, processor.softClip };

    // On, off, on: the last step checks that each label comes back after being switched off, not
    // only on its first change.
    for (const bool on : { true, false, true })
    {
        for (auto* parameter : switches)
            automate (parameter, on ? 1.0f : 0.0f);

        tick (TolvanePluginWindow::controlsTimer);

        for (size_t i = 0; i < switches.size(); ++i)
        {
            SCOPED_TRACE (switches[i]->getName (50) + (on ? " on" : " off"));
            EXPECT_EQ (w.switchStates[i], on ? 1 : 0);
            // Label 2i names the off option and 2i+1 the on option, so a switch that is on gives
            // the second label the selected colour and the first the other.
            EXPECT_EQ (w.switchOptionLabels[2 * i]->findColour (juce::Label::textColourId), on ? other : selected);
            EXPECT_EQ (w.switchOptionLabels[2 * i + 1]->findColour (juce::Label::textColourId), on ? selected : other);
        }
    }
}

TEST_F (WindowTimers, TheLengthTextShowsThePlayingSlotWithTwoDecimals)
{
    auto& w = window();
    auto& engine = processor.springEngines[(size_t) processor.activeSlot.load()];
    // raw and prepared are written straight into the active slot's engine; text is the exact
    // string getLengthText must return for them.
    struct Case { double raw, prepared; const char* text; };

    // Seconds show with two decimals, e.g. 3.14159 gives 3.14 and 0.005 gives 0.01; for the 42.42
    // case the expected text reads 0.00 on both sides.
    for (const auto c : { Case { 2.5, 1.25, "Total Length: 2.50 sec  |  Edit Length: 1.25 sec" },
                          Case { 42.42, 42.42, "Total Length: 0.00 sec  |  Edit Length: 0.00 sec" },
                          Case { 3.14159, 0.005, "Total Length: 3.14 sec  |  Edit Length: 0.01 sec" } })
    {
        engine.rawSeconds = c.raw;
        engine.preparedSeconds = c.prepared;
        EXPECT_EQ (w.getLengthText(), c.text);
    }

    // The label follows while the edit overlay is open.
    w.buttonClicked (&w.buttons[7]);
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_EQ (w.lengthLabel.getText(), "Total Length: 3.14 sec  |  Edit Length: 0.01 sec");
}

TEST_F (WindowTimers, LoadingProgressShowsTheActiveSlotAndNothingWithoutAModel)
{
    auto& w = window();
    auto& engine = processor.springEngines[(size_t) processor.activeSlot.load()];

    // The expectations map an engine progress of 4 to a bar at 0.4 and a negative progress to 0.
    engine.progress = 4.0;
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_DOUBLE_EQ (w.loadingProgress.progress, 0.4);

    engine.progress = -1.0;
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_DOUBLE_EQ (w.loadingProgress.progress, 0.0);

    // An index equal to modelCount lies past the last model, and for that the test expects a full
    // bar at 1.0.
    processor.currentModelIndex = processor.sharedData->modelCount;
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_DOUBLE_EQ (w.loadingProgress.progress, 1.0);
    engine.progress = 10.0;
}

TEST_F (WindowTimers, TheMeterReadsTheFollowerOncePerTick)
{
    // Each reading of the follower moves its readout gain one step: two followers fed alike
    // stay alike only if the window reads its follower exactly once.
    auto& follower = processor.outputFollower;
    // A second follower, prepared and fed the same as the processor's but read only by the test.
    LevelMeter reference;
    // A tenth of a second at 44.1 kHz of a constant 0.3, with the same buffer serving both
    // channels.
    std::vector<float> block (4410, 0.3f);
    const float* channels[] { block.data(), block.data() };

    for (auto* meter : { &follower, &reference })
    {
        meter->prepare (44100, 66.0, 1550.0, 0.0f);
        meter->processBlock ((int32_t) block.size(), channels, false);
        meter->setGain (1.0f);
    }

    // This tick is the only read of the processor's follower before the comparison.
    tick (TolvanePluginWindow::controlsTimer);

    // The expected knob value is the reference level times the processor's meter scale, allowed to
    // differ by 0.001.
    const float shown = reference.getLevel() * processor.meterScale;
    EXPECT_NEAR (window().knobs[25].getValue(), shown, 0.001);
    EXPECT_GT (shown, 0.0f);
    EXPECT_EQ (follower.getLevel(), reference.getLevel());
}
} // namespace
