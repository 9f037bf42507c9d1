// Control messages and the processor's list of locked parameters, and the window's own presses:
// the case knock at its side edges.

#include "plugin/editor/TolvanePluginWindow.h"

#include "framework/ui/controls/ControlMessages.h"
#include "framework/ui/controls/HalvexKnobBubbles.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

namespace
{
juce::String nameOf (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr ? parameter->getName (50) : juce::String();
}
} // namespace

void TolvanePluginWindow::actionListenerCallback (const juce::String& message)
{
    // The sender has changed its own flags already; random locks and MIDI learn live in the
    // controls alone.
    if (message == halvex::ControlMessage::lockParameterUpdate)
    {
        updateParameterLockList();
    }
    else if (message == halvex::ControlMessage::lockParameterAll || message == halvex::ControlMessage::unlockParameterAll)
    {
        applyLockToAll (message == halvex::ControlMessage::lockParameterAll);
        updateParameterLockList();
    }
}

void TolvanePluginWindow::applyLockToAll (bool shouldLock)
{
    // A knob's lock takes its random lock with it, also on a knob that offers no random lock
    // of its own; a switch without the lock offer (power) counts as locked either way.
    for (auto* knob : knobList)
        knob->setParameterLock (shouldLock);

    for (auto* button : switchList)
        button->setParameterLock (shouldLock);

    for (auto* box : boxList)
        if (box->lockEnabled)
            box->setParameterLock (shouldLock);
}

void TolvanePluginWindow::updateParameterLockList()
{
    juce::StringArray names;

    for (auto* knob : knobList)
        if (knob->parameter != nullptr && knob->locked)
            names.add (nameOf (knob->parameter));

    for (auto* button : switchList)
        if (button->parameter != nullptr && button->locked)
            names.add (nameOf (button->parameter));

    for (auto* box : boxList)
        if (box->parameter != nullptr && box->lockEnabled && box->locked)
            names.add (nameOf (box->parameter));

    const auto text = names.joinIntoString ("|");

    {
        // A host may save the state from another thread meanwhile.
        const juce::ScopedLock lock (audioProcessor->getCallbackLock());
        audioProcessor->lockedParameters = names;
        audioProcessor->lockedParametersText = text;
    }

    appliedLockText = text;
}

void TolvanePluginWindow::applyLockList (const juce::StringArray& names, const juce::String& text)
{
    const auto apply = [&names] (auto& control, const juce::RangedAudioParameter* parameter, bool onlyWhenOffered)
    {
        if (parameter == nullptr || (onlyWhenOffered && ! control.lockEnabled))
            return;

        const bool listed = names.contains (nameOf (parameter));

        if (listed || control.locked)
            control.setParameterLock (listed);
    };

    for (auto* knob : knobList)
        apply (*knob, knob->parameter, false);

    for (auto* button : switchList)
        apply (*button, button->parameter, false);

    for (auto* box : boxList)
        apply (*box, box->parameter, true);

    appliedLockText = text;
    lockListApplied = true;
}

void TolvanePluginWindow::followProcessorLockList()
{
    // Until the restore after start-up has run, the controls still wait for their first list.
    if (! lockListApplied)
        return;

    juce::StringArray names;
    juce::String text;

    {
        const juce::ScopedLock lock (audioProcessor->getCallbackLock());

        if (audioProcessor->lockedParametersText == appliedLockText)
            return;

        names = audioProcessor->lockedParameters;
        text = audioProcessor->lockedParametersText;
    }

    applyLockList (names, text);
}

//==============================================================================
void TolvanePluginWindow::mouseDown (const juce::MouseEvent& event)
{
    const int x = event.getPosition().x;

    if (audioProcessor->caseSoundEnabled.load() && (x < caseSoundLeftZone || x >= getWidth() - caseSoundRightZone))
        audioProcessor->triggerCaseSound (random.nextFloat());

    // A click anywhere on the window closes an open value entry.
    for (auto* knob : knobList)
        if (knob->editBubble != nullptr)
            knob->editBubble->startTimer (editBubbleCloseMs);
}
