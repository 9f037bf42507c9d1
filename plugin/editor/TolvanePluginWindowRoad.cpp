// The road from the controls to the parameters: knob drags and values, switch clicks, box
// choices, and the change messages that pull processor-side changes back into the window.

#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

namespace
{
juce::RangedAudioParameter* parameterOf (juce::Slider* slider)
{
    auto* knob = dynamic_cast<halvex::HalvexKnob*> (slider);
    return knob != nullptr ? knob->parameter : nullptr;
}
} // namespace

void TolvanePluginWindow::sliderDragStarted (juce::Slider* slider)
{
    auto* parameter = parameterOf (slider);

    // Only a press that drags the knob has a thumb; a reset or a wheel step arrives here too,
    // and those are written without a gesture.
    if (parameter == nullptr || slider->getThumbBeingDragged() < 0 || knobsInGesture.contains (slider))
        return;

    knobsInGesture.add (slider);
    parameter->beginChangeGesture();
}

void TolvanePluginWindow::sliderDragEnded (juce::Slider* slider)
{
    auto* parameter = parameterOf (slider);

    if (parameter != nullptr && knobsInGesture.contains (slider))
    {
        knobsInGesture.removeFirstMatchingValue (slider);
        parameter->endChangeGesture();
    }
}

void TolvanePluginWindow::sliderValueChanged (juce::Slider* slider)
{
    auto* parameter = parameterOf (slider);

    if (parameter == nullptr)
        return;

    parameter->setValueNotifyingHost ((float) slider->getValue());

    // The waveform view follows the fade knobs at once, before the engine rebuilds the response.
    auto& p = *audioProcessor;

    if (parameter == p.irFadeIn || parameter == p.irFadeInCurve || parameter == p.irFadeOut || parameter == p.irFadeOutCurve)
        updateFadeView();
}

void TolvanePluginWindow::buttonClicked (juce::Button* button)
{
    auto* halvexButton = dynamic_cast<halvex::HalvexButton*> (button);

    if (halvexButton == nullptr)
        return;

    // A switch: its display consequences follow from the timers.
    if (halvexButton->parameter != nullptr)
    {
        writeSwitchParameter (*halvexButton->parameter, halvexButton->getToggleState() ? 1.0f : 0.0f);
        return;
    }

    auto& infoButton = buttons[6];
    auto& editButton = buttons[7];
    auto& previousModel = buttons[8];
    auto& nextModel = buttons[9];

    if (halvexButton == &previousModel || halvexButton == &nextModel)
    {
        // The box steps at once and reports its choice asynchronously: comboBoxChanged writes it.
        if (halvexButton == &previousModel)
            modelListBox.selectPreviousItem();
        else
            modelListBox.selectNextItem();

        showModelInfo (modelListBox.getSelectedId() - 1);

        showModelButtons (audioProcessor->currentModelIndex.load() != getModelCount());
        return;
    }

    if (halvexButton == &infoButton)
    {
        showModelInfo (getSelectedModelIndex());

        if (springInfoWindow.isVisible())
        {
            springEditWindow.hideWindow();
            springInfoWindow.hideWindow();
            updateEditPanel (false);
            setInfoButtonImages (false);
            setEditButtonImages (false);
            previousModel.setVisible (false);
            nextModel.setVisible (false);

            // Closed over "none", the button has nothing left to open.
            updateModelButtons();
        }
        else
        {
            // The main row returns with the next tick of the controls timer.
            springEditWindow.hideWindow();
            springInfoWindow.showWindow (1);
            setInfoButtonImages (true);
            setEditButtonImages (false);
            previousModel.setVisible (true);
            nextModel.setVisible (true);
        }

        return;
    }

    if (halvexButton == &editButton)
    {
        // The waveform is current before the overlay opens.
        updateImpulseView();
        const bool open = ! springEditWindow.isVisible();

        springInfoWindow.hideWindow();

        if (open)
            springEditWindow.showWindow (1);
        else
            springEditWindow.hideWindow();

        setInfoButtonImages (false);
        setEditButtonImages (open);

        // Swaps the main row for the edit row or back, and keeps the choice in the processor.
        updateEditPanel (false);

        // Closed over "none", the button has nothing left to open.
        updateModelButtons();
    }
}

void TolvanePluginWindow::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &pictureBox && box != &modelListBox)
        return;

    auto& changed = *static_cast<halvex::HalvexBox*> (box);
    auto& other = box == &pictureBox ? modelListBox : pictureBox;
    auto& springType = *audioProcessor->springType;

    springType.beginChangeGesture();
    springType.setValueNotifyingHost (changed.getNormalisedSelection());
    springType.endChangeGesture();

    // Both boxes always show the same model.
    other.updateFromParameter (false);

    showModelInfo (changed.getSelectedId() - 1);
    updateModelButtons();

    if (pictureBox.getSelectedId() - 1 >= getModelCount())
        springEditWindow.waveformView->clearThumbnail();
}

void TolvanePluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &presetBrowser)
    {
        loadChosenPreset();
        return;
    }

    if (source == &springInfoWindow)
    {
        // The overlay closed itself after its clicks.
        setInfoButtonImages (false);
        buttons[8].setVisible (false);
        buttons[9].setVisible (false);
        updateModelButtons();
        return;
    }

    for (auto& engine : audioProcessor->springEngines)
    {
        // A slot finished preparing a response: one refresh of the waveform view, however many
        // messages arrive within the delay.
        if (source == &engine)
        {
            startTimer (impulseViewTimer, impulseViewDelayMs);
            return;
        }
    }
}

void TolvanePluginWindow::writeSwitchParameter (halvex::HalvexParameterBool& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}
