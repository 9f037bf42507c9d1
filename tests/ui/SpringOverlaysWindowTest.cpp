// The spring overlays in the main window: where they lie, the info and edit buttons that open
// and close them with their pictures, the model descriptions, and the waveform view fed from
// the selected decay slot and the fade knobs.

#include "processor/ProcessorTestSupport.h"
#include "ui/ControlTestSupport.h"
#include "ui/PanelTestSupport.h"

namespace
{
using tolvane::test::makeMouseEvent;
using tolvane::test::PanelTest;

class SpringOverlaysWindow : public PanelTest
{
protected:
    static void press (juce::Component& control)
    {
        control.mouseDown (makeMouseEvent (control, { 11.0f, 11.0f }, juce::ModifierKeys::leftButtonModifier));
        control.mouseUp (makeMouseEvent (control, { 11.0f, 11.0f }, {}));
    }

    const juce::Image& uiImage (int index) const { return processor.sharedData->uiImages[(size_t) index]; }

    halvex::HalvexButton& infoButton() { return window().buttons[6]; }
    halvex::HalvexButton& editButton() { return window().buttons[7]; }

    bool modelButtonsVisible() { return window().buttons[8].isVisible() && window().buttons[9].isVisible(); }

    juce::String descriptionOf (int model) const { return processor.sharedData->springModels[model].description; }

    /** Whether the edit row shows and the main row is hidden (or the reverse). */
    bool editRowShows()
    {
        auto& w = window();
        return w.knobs[18].isVisible() && ! w.buttons[1].isVisible() && w.lengthLabel.isVisible();
    }

    bool mainRowShows()
    {
        auto& w = window();
        return ! w.knobs[18].isVisible() && w.buttons[1].isVisible() && ! w.lengthLabel.isVisible();
    }

    halvex::FadeAudioThumbnailComponent& view() { return *window().springEditWindow.waveformView; }
};

TEST_F (SpringOverlaysWindow, BothOverlaysStartHiddenOverThePicture)
{
    auto& w = window();

    for (auto* overlay : std::initializer_list<juce::Component*> { &w.springInfoWindow, &w.springEditWindow })
    {
        EXPECT_EQ (overlay->getParentComponent(), &w);
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (288, 103, 375, 167));
        EXPECT_TRUE (overlay->isAlwaysOnTop());
        EXPECT_GT (w.getIndexOfChildComponent (overlay), w.getIndexOfChildComponent (&w.pictureBox)) << "over the picture";
        EXPECT_LT (w.getIndexOfChildComponent (overlay), w.getIndexOfChildComponent (&w.aboutWindow)) << "under the about box";
    }

    EXPECT_LT (w.getIndexOfChildComponent (&w.springInfoWindow), w.getIndexOfChildComponent (&w.springEditWindow));
    EXPECT_EQ (w.springEditWindow.enableSwitch.getBounds().translated (288, 103), juce::Rectangle<int> (637, 108, 19, 19));
    EXPECT_FALSE (modelButtonsVisible());
}

TEST_F (SpringOverlaysWindow, TheEditButtonOpensTheOverlayWithTheSelectedSlotsResponse)
{
    auto& w = window();
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.decay->setValueNotifyingHost (1.0f);
    tolvane::test::settle (processor);

    const int model = processor.getSelectedModelIndex();
    ASSERT_LT (model, processor.sharedData->modelCount);
    const auto gain = (float) processor.sharedData->springModels[model].waveformDisplayGain;

    press (editButton());
    ASSERT_TRUE (w.springEditWindow.isVisible());
    EXPECT_FALSE (w.springInfoWindow.isVisible());
    EXPECT_EQ (editButton().getNormalImage(), uiImage (TolvanePluginWindow::closeOffImage));
    EXPECT_EQ (editButton().getDownImage(), uiImage (TolvanePluginWindow::closeOnImage));
    EXPECT_EQ (infoButton().getNormalImage(), uiImage (TolvanePluginWindow::moreOffImage));
    EXPECT_EQ (editButton().getBounds(), juce::Rectangle<int> (292, 76, 23, 23));
    EXPECT_TRUE (editRowShows());
    EXPECT_TRUE (processor.editPanelOpen);

    // The long slot's prepared response, at the processor's rate, with the model's display gain.
    juce::AudioBuffer<float> longResponse;
    processor.springEngines[1].copyPreparedImpulseResponse (longResponse);
    ASSERT_GT (longResponse.getNumSamples(), 1000);
    EXPECT_EQ (view().numSamples, longResponse.getNumSamples());
    EXPECT_EQ (view().sampleRate, 48000.0);
    const auto& shown = view().getInner().getBufferCopy();
    ASSERT_EQ (shown.getNumChannels(), longResponse.getNumChannels());
    EXPECT_FLOAT_EQ (shown.getSample (0, 700), gain * longResponse.getSample (0, 700));

    // Unedited, the edit length is the whole response's.
    const auto seconds = juce::String ((double) longResponse.getNumSamples() / 48000.0, 2);
    EXPECT_TRUE (w.getLengthText().endsWith ("Edit Length: " + seconds + " sec")) << w.getLengthText();

    // The fades are the parameters' values, with the engine's range.
    const auto& fades = view().getInner().getFades();
    EXPECT_EQ (fades.fadeIn.load(), processor.irFadeIn->getValue());
    EXPECT_EQ (fades.fadeOutCurve.load(), processor.irFadeOutCurve->getValue());
    EXPECT_EQ (fades.rangeDb.load(), 80.0f);

    // Decay off: the short slot's response.
    processor.decay->setValueNotifyingHost (0.0f);
    tolvane::test::settle (processor);
    w.updateImpulseView();
    juce::AudioBuffer<float> shortResponse;
    processor.springEngines[0].copyPreparedImpulseResponse (shortResponse);
    ASSERT_NE (shortResponse.getNumSamples(), longResponse.getNumSamples());
    EXPECT_EQ (view().numSamples, shortResponse.getNumSamples());

    press (editButton());
    EXPECT_FALSE (w.springEditWindow.isVisible());
    EXPECT_EQ (editButton().getNormalImage(), uiImage (TolvanePluginWindow::editOffImage));
    EXPECT_EQ (editButton().getDownImage(), uiImage (TolvanePluginWindow::editOnImage));
    EXPECT_TRUE (mainRowShows());
    EXPECT_FALSE (processor.editPanelOpen);
}

TEST_F (SpringOverlaysWindow, TheInfoButtonOpensTheDescriptionAndTakesTheEditOverlaysPlace)
{
    if (! showOnDesktop())
        GTEST_SKIP() << "the rows swap back on a timer tick, which needs a showing window";

    auto& w = window();
    const int model = processor.getSelectedModelIndex();

    press (editButton());
    ASSERT_TRUE (w.springEditWindow.isVisible());

    press (infoButton());
    EXPECT_FALSE (w.springEditWindow.isVisible());
    EXPECT_TRUE (w.springInfoWindow.isVisible());
    EXPECT_EQ (w.springInfoWindow.modelIndex, model);
    EXPECT_EQ (w.springInfoWindow.infoLabel.getText(), descriptionOf (model));
    EXPECT_TRUE (descriptionOf (model).isNotEmpty());
    EXPECT_EQ (infoButton().getNormalImage(), uiImage (TolvanePluginWindow::closeOffImage));
    EXPECT_EQ (infoButton().getBounds(), juce::Rectangle<int> (635, 76, 23, 23));
    EXPECT_EQ (editButton().getNormalImage(), uiImage (TolvanePluginWindow::editOffImage));
    EXPECT_TRUE (modelButtonsVisible());

    // The main row comes back with the next tick after the edit overlay's fade; the model
    // buttons stay with the info overlay.
    tick (TolvanePluginWindow::controlsTimer);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&w] { return ! w.springEditWindow.animator.isAnimating(); }, 3000));
    tick (TolvanePluginWindow::controlsTimer);
    EXPECT_TRUE (mainRowShows());
    EXPECT_FALSE (processor.editPanelOpen);
    EXPECT_TRUE (modelButtonsVisible());
    EXPECT_TRUE (w.springInfoWindow.isVisible());

    press (infoButton());
    EXPECT_FALSE (w.springInfoWindow.isVisible());
    EXPECT_FALSE (w.springEditWindow.isVisible());
    EXPECT_EQ (infoButton().getNormalImage(), uiImage (TolvanePluginWindow::moreOffImage));
    EXPECT_FALSE (modelButtonsVisible());
    EXPECT_TRUE (mainRowShows());

    // The edit button replaces an open info overlay at once, even one still fading in.
    press (infoButton());
    press (editButton());
    EXPECT_FALSE (w.springInfoWindow.isVisible());
    EXPECT_TRUE (w.springEditWindow.isVisible());
    EXPECT_EQ (infoButton().getNormalImage(), uiImage (TolvanePluginWindow::moreOffImage));
    EXPECT_TRUE (editRowShows());
    EXPECT_TRUE (host.events.isEmpty()) << "no parameter changes: " << host.text();
}

TEST_F (SpringOverlaysWindow, AClickThatClosesTheInfoOverlayRestoresTheButtons)
{
    auto& w = window();
    press (infoButton());
    ASSERT_TRUE (w.springInfoWindow.isVisible());
    ASSERT_TRUE (modelButtonsVisible());

    w.springInfoWindow.mouseDown (makeMouseEvent (w.springInfoWindow, { 100.0f, 80.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (w.springInfoWindow.isVisible());
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return ! modelButtonsVisible(); }, 3000)) << "after its change message";
    EXPECT_EQ (infoButton().getNormalImage(), uiImage (TolvanePluginWindow::moreOffImage));
    EXPECT_EQ (infoButton().getDownImage(), uiImage (TolvanePluginWindow::moreOnImage));
}

TEST_F (SpringOverlaysWindow, TheDescriptionFollowsTheModel)
{
    auto& w = window();
    auto& info = w.springInfoWindow;
    const auto modelIndex = [this] (int model) { return processor.springType->getNormalisableRange().convertTo0to1 ((float) model); };

    // Chosen in a box: shown at once.
    w.pictureBox.setSelectedId (5 + 1, juce::sendNotificationSync);
    EXPECT_EQ (info.modelIndex, 5);
    EXPECT_EQ (info.infoLabel.getText(), descriptionOf (5));

    // Stepped with the model buttons (shown with the info overlay): the list box's new model,
    // before the parameter follows.
    press (infoButton());
    ASSERT_TRUE (modelButtonsVisible());
    w.modelListBox.setSelectedId (1, juce::dontSendNotification); // model 0, the first of the list
    press (w.buttons[9]);
    EXPECT_EQ (info.modelIndex, 8) << "the next item of the list";
    EXPECT_EQ (info.infoLabel.getText(), descriptionOf (8));

    // "none": no text, the edit button hidden (the info button stays as the open overlay's
    // close button), the waveform cleared.
    w.modelListBox.setSelectedId (30, juce::sendNotificationSync);
    EXPECT_EQ (info.modelIndex, 29);
    EXPECT_TRUE (info.infoLabel.getText().isEmpty());
    EXPECT_TRUE (infoButton().isVisible());
    EXPECT_FALSE (editButton().isVisible());
    EXPECT_EQ (view().numSamples, 500) << "the flat line of silence";

    // Automation: with the next tick of the controls timer.
    if (showOnDesktop())
    {
        automate (processor.springType, modelIndex (12));
        tick (TolvanePluginWindow::controlsTimer);
        EXPECT_EQ (info.modelIndex, 12);
        EXPECT_EQ (info.infoLabel.getText(), descriptionOf (12));
        EXPECT_TRUE (infoButton().isVisible());
    }
}

TEST_F (SpringOverlaysWindow, SteppingToNoneInsideTheEditOverlayLeavesItClosableWithoutStaleLengths)
{
    auto& w = window();
    const bool showing = showOnDesktop();
    press (editButton());
    ASSERT_TRUE (w.springEditWindow.isVisible());
    ASSERT_TRUE (w.getLengthText().isNotEmpty());

    // The last unit of the list; the next step reaches "none".
    w.modelListBox.setSelectedId (10 + 1, juce::dontSendNotification);
    press (w.buttons[9]);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return processor.springType->getIndex() == 29; }, 3000));

    EXPECT_FALSE (infoButton().isVisible()) << "no unit to describe";
    EXPECT_TRUE (editButton().isVisible()) << "the overlay's close button";
    EXPECT_EQ (editButton().getNormalImage(), uiImage (TolvanePluginWindow::closeOffImage));
    EXPECT_TRUE (w.getLengthText().isEmpty()) << w.getLengthText();

    if (showing)
    {
        tick (TolvanePluginWindow::controlsTimer);
        EXPECT_TRUE (editButton().isVisible());
        EXPECT_TRUE (w.lengthLabel.getText().isEmpty()) << w.lengthLabel.getText();
    }

    press (editButton());
    EXPECT_FALSE (w.springEditWindow.isVisible());
    EXPECT_TRUE (mainRowShows());
    EXPECT_FALSE (editButton().isVisible()) << "nothing to edit under \"none\"";
}

TEST_F (SpringOverlaysWindow, SteppingToNoneInsideTheInfoOverlayKeepsItsCloseButtonAndThePictureClickable)
{
    auto& w = window();
    const bool showing = showOnDesktop();
    const auto pictureCentre = w.pictureBox.getBounds().getCentre();
    const auto clickReaches = [&w, pictureCentre] { return w.getComponentAt (pictureCentre); };

    press (infoButton());
    ASSERT_TRUE (w.springInfoWindow.isVisible());
    ASSERT_EQ (clickReaches(), &w.springInfoWindow);

    // The last unit of the list; the next step reaches "none".
    w.modelListBox.setSelectedId (10 + 1, juce::dontSendNotification);
    press (w.buttons[9]);
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([this] { return processor.springType->getIndex() == 29; }, 3000));

    EXPECT_TRUE (w.springInfoWindow.isVisible());
    EXPECT_EQ (w.springInfoWindow.getAlpha(), 0.0f);
    EXPECT_TRUE (infoButton().isVisible()) << "the overlay's close button";
    EXPECT_EQ (infoButton().getNormalImage(), uiImage (TolvanePluginWindow::closeOffImage));
    EXPECT_FALSE (editButton().isVisible()) << "nothing to edit under \"none\"";
    EXPECT_TRUE (modelButtonsVisible()) << "to step on to a unit";

    auto* reached = clickReaches();
    EXPECT_TRUE (reached == &w.pictureBox || w.pictureBox.isParentOf (reached)) << "no invisible overlay takes the click";

    if (showing)
    {
        tick (TolvanePluginWindow::controlsTimer);
        EXPECT_TRUE (infoButton().isVisible());
    }

    press (infoButton());
    EXPECT_FALSE (w.springInfoWindow.isVisible());
    EXPECT_FALSE (infoButton().isVisible()) << "no unit to describe";
    EXPECT_FALSE (modelButtonsVisible());
    EXPECT_EQ (infoButton().getNormalImage(), uiImage (TolvanePluginWindow::moreOffImage));
}

TEST_F (SpringOverlaysWindow, TheViewFollowsTheFadeKnobsAtOnceAndTheSwitchFollowsTheHost)
{
    auto& w = window();
    const auto& fades = view().getInner().getFades();

    struct Case
    {
        int knob;
        const std::atomic<float>& shown;
        halvex::HalvexParameterFloat* parameter;
    };

    const Case cases[] { { 21, fades.fadeIn, processor.irFadeIn },
                         { 22, fades.fadeInCurve, processor.irFadeInCurve },
                         { 23, fades.fadeOut, processor.irFadeOut },
                         { 24, fades.fadeOutCurve, processor.irFadeOutCurve } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob);
        const double value = c.parameter->getValue() < 0.5f ? 0.75 : 0.25;
        w.knobs[(size_t) c.knob].setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (c.shown.load(), c.parameter->getValue()) << "before the engine rebuilds anything";
    }

    // The other edit knobs wait for the rebuilt response.
    const float fadeOutBefore = fades.fadeOut.load();
    processor.irFadeOut->setValueNotifyingHost (fadeOutBefore < 0.5f ? 0.9f : 0.1f);
    w.knobs[19].setValue (w.knobs[19].getValue() < 0.5 ? 0.6 : 0.4, juce::sendNotificationSync);
    EXPECT_EQ (fades.fadeOut.load(), fadeOutBefore);

    if (! showOnDesktop())
        return;

    // The host switches the edits on and off: the switch and the curves follow within a tick,
    // and nothing is written back.
    auto& overlay = w.springEditWindow;

    for (const float value : { 1.0f, 0.0f })
    {
        automate (processor.irEditorEnable, value);
        host.events.clear();
        tick (TolvanePluginWindow::controlsTimer);
        EXPECT_EQ (overlay.enableSwitch.getToggleState(), value >= 0.5f);
        EXPECT_EQ (view().getShowFades(), value >= 0.5f);
        EXPECT_TRUE (host.events.isEmpty()) << host.text();
    }
}
} // namespace
