#include "ui/ControlTestSupport.h"
#include "ui/PanelTestSupport.h"

namespace
{
using juce::ModifierKeys;
using tolvane::test::makeMouseEvent;
using tolvane::test::PanelTest;

class ControlRoad : public PanelTest
{
protected:
    static void press (juce::Component& control, juce::Point<float> at = { 20.0f, 20.0f }, int clicks = 1)
    {
        control.mouseDown (makeMouseEvent (control, at, ModifierKeys::leftButtonModifier, clicks));
    }

    static void drag (juce::Component& control, juce::Point<float> to)
    {
        control.mouseDrag (makeMouseEvent (control, to, ModifierKeys::leftButtonModifier));
    }

    static void release (juce::Component& control, juce::Point<float> at = { 20.0f, 20.0f })
    {
        control.mouseUp (makeMouseEvent (control, at, {}));
    }

    juce::StringArray gesturesOnly() const
    {
        juce::StringArray gestures;

        for (const auto& event : host.events)
            if (! event.startsWith ("set "))
                gestures.add (event);

        return gestures;
    }
};

TEST_F (ControlRoad, ADragIsOneGestureAroundItsWrites)
{
    auto& drive = window().knobs[3];
    drive.setValue (0.2, juce::dontSendNotification);

    press (drive);
    drag (drive, { 45.0f, 20.0f });
    drag (drive, { 70.0f, 20.0f });
    drag (drive, { 95.0f, 20.0f });
    release (drive);

    ASSERT_GE (host.events.size(), 3);
    EXPECT_EQ (host.events[0], "begin Drive");
    EXPECT_EQ (host.events[host.events.size() - 1], "end Drive");
    EXPECT_EQ (host.count ("begin"), 1);
    EXPECT_EQ (host.count ("end"), 1);
    EXPECT_GE (host.count ("set Drive"), 2);
    EXPECT_FLOAT_EQ (processor.drive->getValue(), (float) drive.getValue()) << "the knob's value is the parameter's";
}

TEST_F (ControlRoad, ResetsWheelStepsAndTypedValuesWriteWithoutAGesture)
{
    auto& drive = window().knobs[3];
    const auto defaultValue = processor.drive->getDefaultValue();

    struct Case
    {
        const char* name;
        std::function<void()> act;
    };

    const Case cases[] {
        { "double-click", [&] { drive.mouseDoubleClick (makeMouseEvent (drive, { 20.0f, 20.0f }, {}, 2)); } },
        { "alt-click", [&]
          {
              drive.mouseDown (makeMouseEvent (drive, { 20.0f, 20.0f },
                                               ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::altModifier)));
              release (drive);
          } },
        { "wheel", [&]
          {
              const auto time = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (1.0);
              const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                            0.0f, &drive, &drive, time, {}, time, 0, false);
              drive.mouseWheelMove (event, { 0.0f, 0.5f, false, false, false });
          } },
    };

    for (const auto& c : cases)
    {
        drive.setValue (0.9, juce::dontSendNotification);
        processor.drive->setValueNotifyingHost (0.9f);
        host.events.clear();

        c.act();

        EXPECT_TRUE (gesturesOnly().isEmpty()) << c.name << ": " << host.events.joinIntoString (", ");
        EXPECT_GE (host.count ("set Drive"), 1) << c.name;

        if (juce::String (c.name) != "wheel")
        {
            EXPECT_FLOAT_EQ (processor.drive->getValue(), defaultValue) << c.name;
        }
    }

    // A double-click's two presses are drags of their own; each closes what it opened.
    host.events.clear();
    press (drive, { 20.0f, 20.0f }, 1);
    release (drive);
    press (drive, { 20.0f, 20.0f }, 2);
    release (drive);
    drive.mouseDoubleClick (makeMouseEvent (drive, { 20.0f, 20.0f }, {}, 2));
    EXPECT_EQ (host.count ("begin"), host.count ("end"));
}

TEST_F (ControlRoad, TheMeterWritesNothing)
{
    auto& meter = window().knobs[25];
    meter.setValue (0.7, juce::sendNotificationSync);
    window().sliderDragStarted (&meter);
    window().sliderDragEnded (&meter);

    EXPECT_TRUE (host.events.isEmpty());
}

TEST_F (ControlRoad, ASwitchClickWritesZeroOrOneInOneGesture)
{
    auto& hq = window().buttons[0];
    processor.hq->setValueNotifyingHost (0.0f);
    hq.updateFromParameter();
    host.events.clear();

    press (hq);
    release (hq);
    EXPECT_EQ (host.text(), "begin HQ, set HQ 1.0000, end HQ");

    host.events.clear();
    press (hq);
    release (hq);
    EXPECT_EQ (host.text(), "begin HQ, set HQ 0.0000, end HQ");
    EXPECT_FALSE (processor.hq->get());
}

TEST_F (ControlRoad, OptionLabelsSetTheirSwitchInOneGestureEvenWhenAlreadySet)
{
    auto& w = window();
    struct Case { int slot; const char* name; float value; };

    for (const auto c : { Case { 1, "Decay", 1.0f }, Case { 1, "Decay", 1.0f }, Case { 0, "Decay", 0.0f },
                          Case { 11, "EQ Mode", 1.0f }, Case { 10, "EQ Mode", 0.0f }, Case { 13, "Soft Clip", 1.0f } })
    {
        host.events.clear();
        press (*w.switchOptionLabels[(size_t) c.slot]);

        const juce::String name (c.name);
        EXPECT_EQ (host.text(), "begin " + name + ", set " + name + " " + juce::String (c.value, 4) + ", end " + name) << "slot " << c.slot;
    }
}

TEST_F (ControlRoad, ABoxChoiceIsOneGestureAndTheOtherBoxFollows)
{
    auto& w = window();
    const auto modelIndex = [this] { return processor.springType->getIndex(); };

    // Model 12 from the list box.
    w.modelListBox.setSelectedId (13, juce::sendNotificationSync);
    EXPECT_EQ (host.text(), "begin Spring Type, set Spring Type " + juce::String (12.0f / 30.0f, 4) + ", end Spring Type");
    EXPECT_EQ (modelIndex(), 12);
    EXPECT_EQ (w.pictureBox.getSelectedId(), 13);
    EXPECT_TRUE (w.buttons[6].isVisible());
    EXPECT_TRUE (w.buttons[7].isVisible());

    // "none": choice index 29, in both boxes; no model, so no info or edit.
    host.events.clear();
    w.modelListBox.setSelectedId (30, juce::sendNotificationSync);
    EXPECT_EQ (host.count ("begin Spring Type"), 1);
    EXPECT_EQ (host.count ("end Spring Type"), 1);
    EXPECT_EQ (modelIndex(), 29);
    EXPECT_EQ (w.pictureBox.getSelectedId(), 30);
    EXPECT_FALSE (w.buttons[6].isVisible());
    EXPECT_FALSE (w.buttons[7].isVisible());

    // And back through the picture box.
    host.events.clear();
    w.pictureBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (host.count ("begin Spring Type"), 1);
    EXPECT_EQ (modelIndex(), 0);
    EXPECT_EQ (w.modelListBox.getSelectedId(), 1);
    EXPECT_TRUE (w.buttons[6].isVisible());
}

TEST_F (ControlRoad, TheModelButtonsStepTheListBox)
{
    auto& w = window();
    w.modelListBox.setSelectedId (1, juce::dontSendNotification); // the first of the list: model 0

    // The model buttons belong to the edit row.
    press (w.buttons[7]);
    ASSERT_TRUE (w.buttons[9].isVisible());
    press (w.buttons[9]);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return processor.springType->getIndex() == 8; }, 5000))
        << "the next item of the list is model 8";
    EXPECT_EQ (host.count ("begin Spring Type"), 1);
}

TEST_F (ControlRoad, TheEditButtonSwapsTheRowsAndKeepsTheChoice)
{
    auto& w = window();
    auto& editButton = w.buttons[7];

    press (editButton);
    EXPECT_TRUE (w.springEditWindow.isVisible());
    EXPECT_TRUE (processor.editPanelOpen) << "saved with the host state";
    EXPECT_TRUE (w.knobs[18].isVisible());
    EXPECT_FALSE (w.buttons[1].isVisible());
    EXPECT_TRUE (w.lengthLabel.isVisible());
    EXPECT_EQ (editButton.getNormalImage(), processor.sharedData->uiImages[19]);

    press (editButton);
    EXPECT_FALSE (w.springEditWindow.isVisible());
    EXPECT_FALSE (processor.editPanelOpen);
    EXPECT_FALSE (w.knobs[18].isVisible());
    EXPECT_TRUE (w.buttons[1].isVisible());
    EXPECT_FALSE (w.lengthLabel.isVisible());
    EXPECT_EQ (editButton.getNormalImage(), processor.sharedData->uiImages[17]);
    EXPECT_TRUE (host.events.isEmpty()) << "no parameter changes";
}

TEST_F (ControlRoad, EngineMessagesWithinTheDelayRefreshTheViewOnce)
{
    auto& w = window();
    processor.springEngines[0].sendSynchronousChangeMessage();
    EXPECT_TRUE (w.isTimerRunning (TolvanePluginWindow::impulseViewTimer));
    EXPECT_EQ (w.getTimerInterval (TolvanePluginWindow::impulseViewTimer), 15);

    processor.springEngines[1].sendSynchronousChangeMessage();
    EXPECT_EQ (w.getTimerInterval (TolvanePluginWindow::impulseViewTimer), 15) << "the same one-shot, restarted";
}
} // namespace
