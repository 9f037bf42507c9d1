// The randomizer of the top bar.

#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
/** One write the host sees as one action. */
void writeInGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
} // namespace

void TolvanePluginWindow::randomizeParameters()
{
    // One of the 100 positions 0.00 .. 0.99, in single precision.
    const auto drawPosition = [this] { return std::floor (random.nextFloat() * 100.0f) / 100.0f; };

    // Every value is drawn first, in a fixed order, and each parameter is then written once:
    // a knob that gets a second, scaled value must not reach the host twice.
    std::vector<std::pair<halvex::HalvexKnob*, double>> knobValues;

    const auto findValueOf = [&knobValues] (const juce::RangedAudioParameter* parameter) -> double*
    {
        for (auto& [knob, value] : knobValues)
            if (knob->parameter == parameter)
                return &value;

        return nullptr;
    };

    for (auto* knob : knobList)
        if (! knob->randomLocked)
            knobValues.emplace_back (knob, (double) drawPosition());

    // Input, drive and the equaliser gains stay in the lower part of their ranges.
    const std::pair<const juce::RangedAudioParameter*, double> scaled[] = {
        { audioProcessor->input, 0.55 },    { audioProcessor->drive, 0.55 },     { audioProcessor->bassGain, 0.65 },
        { audioProcessor->midGain, 0.65 },  { audioProcessor->trebleGain, 0.65 },
    };

    for (const auto& [parameter, factor] : scaled)
        if (auto* value = findValueOf (parameter))
            *value = (double) drawPosition() * factor;

    std::vector<std::pair<halvex::HalvexButton*, bool>> newSwitchStates;

    for (auto* button : switchList)
        if (! button->locked)
            newSwitchStates.emplace_back (button, random.nextBool());

    // A box locked either way keeps its model; the picture box decides for both.
    const bool modelLocked = (pictureBox.lockEnabled && pictureBox.locked) || pictureBox.randomLocked;
    const int modelCount = audioProcessor->sharedData->springModels.size();
    const int modelIndex = ! modelLocked && modelCount > 0 ? random.nextInt (modelCount) : -1;

    // The noise stays in its lowest 45 %, anywhere in it.
    if (auto* value = findValueOf (audioProcessor->noise))
        *value = (double) random.nextFloat() * 0.45;

    for (const auto& [knob, value] : knobValues)
    {
        if (knob->parameter == nullptr)
            continue;

        writeInGesture (*knob->parameter, (float) value);
        knob->setValue (value, juce::dontSendNotification);

        if (! knob->captionShowsName)
            knob->caption.setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
    }

    for (const auto& [button, state] : newSwitchStates)
    {
        if (button->parameter == nullptr || button->getToggleState() == state)
            continue;

        writeInGesture (*button->parameter, state ? 1.0f : 0.0f);
        button->setToggleState (state, juce::dontSendNotification);
    }

    if (modelIndex >= 0)
    {
        auto& springType = *audioProcessor->springType;
        writeInGesture (springType, springType.getNormalisableRange().convertTo0to1 ((float) modelIndex));

        for (auto* box : boxList)
            box->updateFromParameter (true);
    }
}
