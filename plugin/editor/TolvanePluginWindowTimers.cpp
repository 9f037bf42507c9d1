// The window's timers: the processor never calls the editor, so the window polls it and brings
// controls, meter, graph, labels, progress and the waveform view into step.

#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

namespace
{
// The slider snaps a parameter's value to its own step: closer than this counts as equal.
constexpr double valueTolerance = 1.0e-6;

// The dynamic range of the fade law the engine applies.
constexpr float fadeRangeDb = 80.0f;

// What an engine reports for a length it has not yet measured.
constexpr double unsetLengthSeconds = 42.42;

float levelInDecibels (float gain)
{
    return juce::Decibels::gainToDecibels (gain, -100.0f);
}

/** Sets a knob to a value without notification and shows the value in its caption; leaves an
    unchanged knob alone. */
void showKnobValue (halvex::HalvexKnob& knob, double value)
{
    if (std::abs (knob.getValue() - value) <= valueTolerance)
        return;

    knob.setValue (value, juce::dontSendNotification);

    if (! knob.captionShowsName)
        knob.caption.setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
}
} // namespace

void TolvanePluginWindow::timerCallback (int timerID)
{
    // A one-shot timer keeps firing until the window shows and its work has run once.
    if (! isShowing())
        return;

    switch (timerID)
    {
        case controlsTimer:
            pullControlsFromParameters();
            updateModelInfo();
            updateModelButtons();
            updateMeter();
            updateGraphActivity();

            springEditWindow.syncWithParameter();

            if (springEditWindow.isVisible())
                lengthLabel.setText (getLengthText(), juce::dontSendNotification);

            updatePowerState();

            // A fade of the edit overlay still running is left to finish; the rows follow later.
            if (! springEditWindow.animator.isAnimating())
                updateEditPanel (false);

            updateLoadingProgress();
            updateSwitchLabels (false);
            followProcessorLockList();
            updateNotificationsButton();
            break;

        case equaliserTimer:
            updateEqualiserCurve();
            break;

        case impulseViewTimer:
            updateImpulseView();
            stopTimer (impulseViewTimer);
            break;

        case lockRestoreTimer:
            applyLockList (audioProcessor->lockedParameters, audioProcessor->lockedParametersText);
            stopTimer (lockRestoreTimer);
            break;

        default:
            break;
    }
}

void TolvanePluginWindow::pullControlsFromParameters()
{
    // A knob the user holds stays where the user holds it.
    for (auto* knob : knobList)
        if (knob->parameter != nullptr && ! knob->mouseIsDown)
            showKnobValue (*knob, (double) knob->parameter->getValue());

    for (auto* button : switchList)
        button->updateFromParameter();

    for (auto* box : boxList)
        box->updateFromParameter (false);
}

void TolvanePluginWindow::updateModelButtons()
{
    showModelButtons (getSelectedModelIndex() < getModelCount());
}

void TolvanePluginWindow::showModelButtons (bool modelChosen)
{
    buttons[6].setVisible (modelChosen || springInfoWindow.isVisible());
    buttons[7].setVisible (modelChosen || springEditWindow.isVisible());
}

void TolvanePluginWindow::updateModelInfo()
{
    const int model = getSelectedModelIndex();

    if (springInfoWindow.modelIndex != model)
        showModelInfo (model);
}

void TolvanePluginWindow::showModelInfo (int modelIndex)
{
    const auto& shared = *audioProcessor->sharedData;
    springInfoWindow.setInfoText (modelIndex, juce::isPositiveAndBelow (modelIndex, getModelCount())
                                                  ? shared.springModels[modelIndex].description
                                                  : juce::String());
}

void TolvanePluginWindow::updateMeter()
{
    // Every reading advances the follower's readout ramp: one reading per tick.
    const float level = audioProcessor->outputFollower.getLevel() * audioProcessor->meterScale;
    showKnobValue (knobs[25], (double) level);
}

void TolvanePluginWindow::updateGraphActivity()
{
    const bool active = isGraphActive();
    filterGraph.setActive (active);
    filterGraphNumbers.setActive (active);
}

void TolvanePluginWindow::updatePowerState()
{
    const bool powered = isPowered();

    if (powered == lastPowerState)
        return;

    lastPowerState = powered;

    // The meter's look follows; the needle stays where the last reading put it.
    knobs[25].setDrawnWithoutColour (! powered);
    disabledOverlay.setVisible (! powered);
}

void TolvanePluginWindow::updateLoadingProgress()
{
    auto& p = *audioProcessor;
    double shown = 1.0;

    if (p.currentModelIndex.load() < getModelCount())
    {
        const auto& engine = p.springEngines[(size_t) juce::jlimit (0, 1, p.activeSlot.load())];
        shown = juce::jlimit (0.0, 1.0, engine.progress.load() / 10.0);
    }

    if (shown != loadingProgress.progress)
    {
        loadingProgress.progress = shown;
        loadingProgress.repaint();
    }
}

void TolvanePluginWindow::updateEqualiserCurve()
{
    auto& p = *audioProcessor;
    const std::array<float, 7> values { p.bassGain->getValue(), p.bassFrequency->getValue(), p.midGain->getValue(),
                                        p.midFrequency->getValue(), p.midQ->getValue(), p.trebleGain->getValue(),
                                        p.trebleFrequency->getValue() };

    if (values != eqDisplayValues)
    {
        eqDisplayValues = values;
        auto& eq = p.equaliser;
        eq.setDisplayBassFrequency (false, p.bassFrequency->get());
        eq.setDisplayBassGain (false, levelInDecibels (p.bassGain->get()));
        eq.setDisplayMidQ (false, p.midQ->get());
        eq.setDisplayMidFrequency (false, p.midFrequency->get());
        eq.setDisplayMidGain (false, levelInDecibels (p.midGain->get()));
        eq.setDisplayTrebleFrequency (false, p.trebleFrequency->get());
        eq.setDisplayTrebleGain (true, levelInDecibels (p.trebleGain->get()));
    }

    if (p.equaliser.displayChanged())
    {
        const auto curve = p.equaliser.computeResponseCurve();
        filterGraph.setCurve (std::vector<float> (curve.begin(), curve.end()));
        filterGraph.repaint();
    }
}

//==============================================================================
juce::String TolvanePluginWindow::getLengthText() const
{
    if (getSelectedModelIndex() >= getModelCount())
        return {};

    const auto& engine = audioProcessor->springEngines[(size_t) juce::jlimit (0, 1, audioProcessor->activeSlot.load())];

    const auto seconds = [] (double value)
    {
        return juce::String (value == unsetLengthSeconds ? 0.0 : value, 2);
    };

    return "Total Length: " + seconds (engine.rawSeconds.load()) + " sec  |  "
         + "Edit Length: " + seconds (engine.preparedSeconds.load()) + " sec";
}

void TolvanePluginWindow::updateSwitchLabels (bool force)
{
    auto& p = *audioProcessor;
    const std::array<const halvex::HalvexParameterBool*, numSwitches> switches { p.decay, p.hq, p.phaseInvert, p.noiseEnvelopeSwitch,
                                                                                 p.eqEnable, p.eqMode, p.softClip };

    for (size_t i = 0; i < switches.size(); ++i)
    {
        const int state = switches[i]->get() ? 1 : 0;

        if (state == switchStates[i] && ! force)
            continue;

        switchStates[i] = state;
        auto* offLabel = switchOptionLabels[2 * i];
        auto* onLabel = switchOptionLabels[2 * i + 1];

        if (offLabel != nullptr)
            offLabel->setColour (juce::Label::textColourId, state == 0 ? selectedOptionColour : otherOptionColour);

        if (onLabel != nullptr)
            onLabel->setColour (juce::Label::textColourId, state == 1 ? selectedOptionColour : otherOptionColour);
    }
}

void TolvanePluginWindow::updateEditPanel (bool force)
{
    auto& p = *audioProcessor;

    if (! force && p.editPanelOpen == springEditWindow.isVisible())
        return;

    if (springEditWindow.animator.isAnimating())
        springEditWindow.animator.cancelAllAnimations (true);

    const bool editing = springEditWindow.isVisible();
    p.editPanelOpen = editing;

    for (auto* component : editPanelComponents)
        component->setVisible (editing);

    for (auto* component : mainPanelComponents)
        component->setVisible (! editing);

    lengthLabel.setVisible (editing);

    // The model buttons belong to the edit row, but the info overlay shows them too: the
    // rows swapping back after the info button replaced the edit overlay must leave them.
    if (springInfoWindow.isVisible())
        for (auto* modelButton : { &buttons[8], &buttons[9] })
            modelButton->setVisible (true);

    if (! editing)
        setEditButtonImages (false);
}

void TolvanePluginWindow::updateFadeView()
{
    auto& p = *audioProcessor;
    springEditWindow.waveformView->setFades (p.irFadeIn->getValue(), p.irFadeInCurve->getValue(), p.irFadeOut->getValue(),
                                             p.irFadeOutCurve->getValue(), fadeRangeDb);
}

void TolvanePluginWindow::updateImpulseView()
{
    updateFadeView();

    auto& p = *audioProcessor;
    const int model = getSelectedModelIndex();
    const float displayGain = model < getModelCount() ? (float) p.sharedData->springModels[model].waveformDisplayGain : 1.0f;

    // The engine may be replacing its response on its own thread: only its locked copy is safe.
    juce::AudioBuffer<float> response;
    p.springEngines[(size_t) p.getSelectedSlot()].copyPreparedImpulseResponse (response);
    springEditWindow.waveformView->setBuffer (response, true, p.sampleRate, displayGain);
}

//==============================================================================
bool TolvanePluginWindow::isPowered() const
{
    return audioProcessor->bypass->get();
}

bool TolvanePluginWindow::isGraphActive() const
{
    return audioProcessor->eqEnable->get() && isPowered();
}

int TolvanePluginWindow::getModelCount() const
{
    return audioProcessor->sharedData->modelCount;
}

int TolvanePluginWindow::getSelectedModelIndex() const
{
    return juce::jlimit (0, getModelCount(), audioProcessor->springType->getIndex());
}
