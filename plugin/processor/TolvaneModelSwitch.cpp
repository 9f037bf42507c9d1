#include "plugin/processor/TolvaneAudioProcessor.h"

namespace
{
constexpr int shortSlot = 0;
constexpr int longSlot = 1;
} // namespace

bool TolvaneAudioProcessor::adoptedModelNeedsLoad() const
{
    return loadedModelIndex.load() != currentModelIndex.load() || loadedSlot.load() != activeSlot.load();
}

void TolvaneAudioProcessor::updateModelSwitch()
{
    const int target = getSelectedModelIndex();
    const int slot = getSelectedSlot();
    const bool selectionChanged = target != currentModelIndex.load() || slot != activeSlot.load();
    const auto state = switchState.load();

    // A slot whose load never happened (or was invalidated) counts as a change, so a fresh
    // instance gets its reverb whichever decay slot it starts on.
    if (state == SwitchState::idle && ! selectionChanged && ! adoptedModelNeedsLoad())
        return;

    auto& engine = springEngines[(size_t) activeSlot.load()];

    switch (state)
    {
        case SwitchState::idle:
            if (engine.isBusy || loaderThread.isThreadRunning())
                return;
            switchFadeOut.restart();
            switchState = SwitchState::fadingOut;
            return;

        case SwitchState::fadingOut:
            if (! switchFadeOut.isFinished() || engine.isBusy || engine.isResetting || loaderThread.isThreadRunning())
                return;
            if (engine.isActive)
                engine.resetConvolvers();
            switchState = SwitchState::loading;
            return;

        case SwitchState::loading:
            adoptSelection (target, slot);
            // Offline, the load happens in this block, so the wet signal comes back after the
            // switch's own fades however fast the host renders.
            if (loadIRinAudioThread || renderingOffline)
                loadSpringImpulse (target);
            else
                loaderThread.startThread();
            switchState = SwitchState::waitingForImpulse;
            return;

        case SwitchState::waitingForImpulse:
            if (engine.isBusy || loaderThread.isThreadRunning())
                return;
            switchFadeIn.restart();
            switchState = SwitchState::fadingIn;
            return;

        case SwitchState::fadingIn:
            if (switchFadeIn.isFinished())
                switchState = SwitchState::idle;
            return;
    }
}

void TolvaneAudioProcessor::adoptSelection (int modelIndex, int slot)
{
    currentModelIndex = modelIndex;
    activeSlot = slot;

    // The slot is deactivated so no block convolves while its convolvers are replaced; that
    // also means it must be loaded again, even when the selection came back to the loaded one.
    springEngines[(size_t) slot].deactivate();
    loadedModelIndex = -1;

    // The wet signal is silent here, so the new model's output gain and emphasis centre can
    // take over before it fades back in.
    setModelOutputGainFor (modelIndex, false);
    markParametersChanged();
}

void TolvaneAudioProcessor::loadSpringImpulse (int modelIndex)
{
    if (modelIndex == loadedModelIndex.load() && activeSlot.load() == loadedSlot.load())
        return;

    loadedSlot = activeSlot.load();
    loadedModelIndex = modelIndex;

    if (modelIndex >= sharedData->modelCount)
    {
        for (auto& engine : springEngines)
            engine.clearImpulseResponse();
        return;
    }

    const auto model = sharedData->springModels[modelIndex];
    auto& longEngine = springEngines[longSlot];
    auto& shortEngine = springEngines[shortSlot];

    longEngine.loadImpulseResponse (model.impulseData, (size_t) model.impulseSize, 0, false, false, sampleRate,
                                    (double) blockSize, -1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false,
                                    false, 0, 20000.0f, 0.707f);

    if (longEngine.isActive && longEngine.preparedImpulseResponse.getNumSamples() >= 2)
    {
        auto shortResponse = halvex::ConvolverEngine::cropWithFades (longEngine.preparedImpulseResponse, 0.0f,
                                                                     model.shortDecayLength, 0.0f, 0.5f,
                                                                     model.shortDecayFadeOutLength,
                                                                     model.shortDecayFadeOutCurve);
        shortEngine.setImpulseResponse (shortResponse, 0, false, false, false, sampleRate, sampleRate, (double) blockSize,
                                        -1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, 0, 20000.0f,
                                        0.707f, false, 100, 20000.0f);
    }

    auto& player = noisePlayers[(size_t) modelIndex];
    if (! player.isLoaded())
    {
        player.prepare (sampleRate);
        player.loadFromMemory (model.noiseData, (size_t) model.noiseSize);
        player.restart();
    }

    // Both slots now hold the response as recorded; only edits that differ from that call for
    // a second preparation (with its fades and a cleared tail).
    for (auto& applied : appliedImpulseEdits)
        applied.store (TolvaneImpulseEdits::neutral());

    applyImpulseEdits (activeSlot.load());
}

TolvaneImpulseEdits TolvaneAudioProcessor::getImpulseEdits() const
{
    if (! irEditorEnable->get())
        return TolvaneImpulseEdits::neutral();

    const float start = irStart->getValue();
    return { irPitch->getValue(),    start * start,           irEnd->getValue(),       irFadeIn->getValue(),
             irFadeInCurve->getValue(), irFadeOut->getValue(), irFadeOutCurve->getValue() };
}

void TolvaneAudioProcessor::applyImpulseEdits (int slot)
{
    // A running load applies the edits itself when it has filled the slots.
    if (loaderThread.isThreadRunning() && juce::Thread::getCurrentThread() != &loaderThread)
        return;

    auto& engine = springEngines[(size_t) slot];
    auto& applied = appliedImpulseEdits[(size_t) slot];
    const auto edits = getImpulseEdits();

    if (! engine.isActive || edits == applied.load())
        return;

    engine.setParameters (false, false, true, false, 0, 1.0f, edits.pitch, edits.start, edits.end, edits.fadeIn,
                          edits.fadeInCurve, edits.fadeOut, edits.fadeOutCurve, 20000.0f, 0.707f, false, 100, 20000.0f);
    applied.store (edits);
}

void TolvaneAudioProcessor::configureSwitchFades()
{
    const float seconds = reduceCPUload ? 0.35f : 0.024f;
    const float step = 1.0f / (seconds * (float) sampleRate);

    switchFadeIn.step = step;
    switchFadeIn.descending = 0;
    switchFadeIn.value = switchFadeIn.floor;

    switchFadeOut.step = step;
    switchFadeOut.descending = 1;
    switchFadeOut.value = 1.0f;
}

void TolvaneAudioProcessor::requestSpringReload()
{
    loadedModelIndex = -1;
    loadedSlot = -1;
}

void TolvaneAudioProcessor::timerCallback (int timerID)
{
    if (timerID != engineTimerId)
        return;

    if (noAudioTicks.load() <= 10)
    {
        noAudioTicks.store (noAudioTicks.load() + 1);
        return;
    }

    // An offline render's own blocks do this work, each at a block boundary; done here, at a
    // moment that depends on the machine's speed, it would make two renders differ.
    if (isNonRealtime())
        return;

    const WorkClaim claim (workOwner, WorkOwner::timer, false);

    if (! claim.isHeld())
        return;

    renderingOffline = false;

    takeParameterChanges();
    updateParameters();
    updateModelSwitch();

    const int slot = getSelectedSlot();
    auto& engine = springEngines[(size_t) slot];

    if (! engine.isBusy)
    {
        applyImpulseEdits (slot);
        engine.applyParameters();
    }

    noAudioTicks.store (-29);
}
