#include "plugin/processor/TolvaneAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <new>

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

    // A new fade length is taken only between switches: a ramp whose step changed while it ran
    // would jump in level.
    if (state == SwitchState::idle && switchFadesChanged.exchange (false))
        configureSwitchFades();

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

            // The new model is prepared while the old one fades out, so that once it is silent
            // only the hand-over is left.
            if (! loadsInline())
                loaderThread.startStaging (target);
            return;

        case SwitchState::fadingOut:
            if (! switchFadeOut.isFinished() || engine.isBusy || engine.isResetting)
                return;
            if (engine.isActive)
                engine.resetConvolvers();
            switchState = SwitchState::loading;
            // The wet signal is silent from here on: go straight on to the load.
            [[fallthrough]];

        case SwitchState::loading:
            if (! startSpringLoad (target, slot))
                return;
            switchState = SwitchState::waitingForImpulse;
            [[fallthrough]];

        case SwitchState::waitingForImpulse:
            if (springEngines[(size_t) activeSlot.load()].isBusy
                || (loaderThread.isThreadRunning() && ! loaderThread.hasInstalled()))
                return;
            catchUpAdoptedSlot();
            switchFadeIn.restart();
            switchState = SwitchState::fadingIn;
            return;

        case SwitchState::fadingIn:
            if (switchFadeIn.isFinished())
                switchState = SwitchState::idle;
            return;
    }
}

bool TolvaneAudioProcessor::loadsInline() const
{
    // Offline, the load happens in the block that adopts the model, so the wet signal comes
    // back after the switch's own fades however fast the host renders.
    return loadIRinAudioThread || renderingOffline;
}

int TolvaneAudioProcessor::samplesBeforeSwitchGoesOn (int numSamples) const noexcept
{
    if (! renderingOffline || switchState.load() != SwitchState::fadingOut || switchFadeOut.isFinished())
        return numSamples;

    // The fade's own steps, as applying it takes them, so the count ends on the very sample after
    // which it reports itself finished.
    auto fade = switchFadeOut;

    for (int i = 0; i < numSamples; ++i)
    {
        fade.value = std::max (fade.value, fade.floor) - fade.step;

        if (fade.isFinished())
            return i + 1;
    }

    return numSamples;
}

bool TolvaneAudioProcessor::startSpringLoad (int modelIndex, int slot)
{
    if (loadsInline())
    {
        // A preparation begun before the loads moved here is dropped; it never touched a slot.
        if (loaderThread.isThreadRunning())
        {
            loaderThread.abandonStaging();
            return false;
        }

        adoptSelection (modelIndex, slot);
        snapshotForAdoptedModel();
        loadSpringImpulse (modelIndex);
        return true;
    }

    const bool staging = loaderThread.isThreadRunning();
    adoptSelection (modelIndex, slot);
    snapshotForAdoptedModel();

    if (staging)
    {
        if (! loaderThread.proceed())
        {
            primeNextInstall = false;
            return false; // an abandoned preparation is still ending
        }

        // The hand-over itself is quick: wait for it for a quarter of the block rather than a
        // whole block, as the convolvers wait for a late tail job.
        const double seconds = sampleRate > 0.0 ? 0.25 * blockSize / sampleRate : 0.0;
        loaderThread.waitForInstall (std::chrono::microseconds ((int64_t) (seconds * 1.0e6)));
        return true;
    }

    loaderThread.startLoad();
    return true;
}

void TolvaneAudioProcessor::snapshotForAdoptedModel()
{
    springHistory.takeSnapshot (currentModelIndex.load() == stereoSumModelIndex);
    primeNextInstall = true;
}

void TolvaneAudioProcessor::primeAdoptedStage (TolvaneSpringStage& stage)
{
    // A load that no switch asked to prime (a host-state load, an option) plays from silence.
    if (! primeNextInstall.exchange (false))
    {
        primedUpTo = -1;
        return;
    }

    // The new unit starts out ringing with what was just played, as if it had been listening:
    // the fade-in then brings up a reverb that already sounds, not the unit's own onset.
    auto& response = activeSlot.load() == longSlot ? stage.longResponse : stage.shortResponse;
    response.prime (springHistory.getSnapshot(), springHistory.getPrimedLength());
    primedGeneration = springHistory.getSnapshotGeneration();
    primedUpTo = springHistory.getSnapshotEnd();
}

void TolvaneAudioProcessor::catchUpAdoptedSlot()
{
    const int64_t from = primedUpTo.exchange (-1);

    if (from < 0)
        return;

    auto& engine = springEngines[(size_t) activeSlot.load()];

    // A reset since the snapshot silenced what the slot was primed with.
    if (primedGeneration.load() != springHistory.getGeneration())
    {
        engine.resetConvolvers();
        return;
    }

    // The blocks played while the loader primed and installed; when it was held up for long,
    // the newest of them only, so the block stays cheap.
    const int count = springHistory.copySince (from, currentModelIndex.load() == stereoSumModelIndex);
    engine.primeConvolvers (springHistory.getCatchUp(), count);
}

void TolvaneAudioProcessor::processSpringSlot (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto state = switchState.load();

    // From its adoption until its fade-in, the adopted slot is silent and kept out of the chain:
    // its new convolvers must not play a block before they have been fed the rest of the history.
    if (state == SwitchState::loading || state == SwitchState::waitingForImpulse)
    {
        for (int channel = 0; channel < std::min (2, buffer.getNumChannels()); ++channel)
            buffer.clear (channel, 0, numSamples);

        return;
    }

    springEngines[(size_t) activeSlot.load()].process (buffer, numSamples, halvex::ConvolverEngine::Variant::main);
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

TolvaneSpringStage TolvaneAudioProcessor::stageSpringImpulse (int modelIndex, bool deferShort) const
{
    TolvaneSpringStage stage;
    stage.modelIndex = modelIndex;
    stage.sampleRate = sampleRate;
    stage.blockSize = blockSize;
    stage.tailBlockSizes[shortSlot] = springEngines[shortSlot].tailBlockSize.load();
    stage.tailBlockSizes[longSlot] = springEngines[longSlot].tailBlockSize.load();

    if (modelIndex < 0 || modelIndex >= sharedData->modelCount)
        return stage;

    const auto model = sharedData->springModels[modelIndex];
    stage.longResponse = springEngines[longSlot].stageImpulseResponse (model.impulseData, (size_t) model.impulseSize, 0,
                                                                       sampleRate, (double) blockSize, -1.0f);

    if (! stage.longResponse.isValid() || stage.longResponse.prepared.getNumSamples() < 2)
        return stage;

    // Cropped from this load's own long response, which no other thread can replace.
    try
    {
        stage.shortSource = halvex::ConvolverEngine::cropWithFades (stage.longResponse.prepared, 0.0f,
                                                                    model.shortDecayLength, 0.0f, 0.5f,
                                                                    model.shortDecayFadeOutLength,
                                                                    model.shortDecayFadeOutCurve);
        stage.shortDeferred = true;
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory for the short response: the short slot's load fails, nothing more.
        return stage;
    }

    if (! deferShort)
        stageShortResponse (stage);

    return stage;
}

void TolvaneAudioProcessor::stageShortResponse (TolvaneSpringStage& stage) const
{
    if (! stage.shortDeferred)
        return;

    stage.shortResponse = springEngines[shortSlot].stageImpulseResponse (stage.shortSource, 0, stage.sampleRate,
                                                                         stage.sampleRate, (double) stage.blockSize, -1.0f);
    stage.shortSource = juce::AudioBuffer<float>();
    stage.shortDeferred = false;
}

bool TolvaneAudioProcessor::isStageFor (int modelIndex, const TolvaneSpringStage& stage) const
{
    return stage.modelIndex == modelIndex && stage.sampleRate == sampleRate && stage.blockSize == blockSize
           && stage.tailBlockSizes[shortSlot] == springEngines[shortSlot].tailBlockSize.load()
           && stage.tailBlockSizes[longSlot] == springEngines[longSlot].tailBlockSize.load();
}

void TolvaneAudioProcessor::loadSpringImpulse (int modelIndex)
{
    if (modelIndex == loadedModelIndex.load() && activeSlot.load() == loadedSlot.load())
    {
        primeNextInstall = false;
        return;
    }

    auto stage = stageSpringImpulse (modelIndex);
    installSpringImpulse (modelIndex, stage);
}

void TolvaneAudioProcessor::installSpringImpulse (int modelIndex, TolvaneSpringStage& stage,
                                                  const std::function<void()>& adoptedSlotPlays)
{
    if (modelIndex == loadedModelIndex.load() && activeSlot.load() == loadedSlot.load())
    {
        primeNextInstall = false;
        return;
    }

    // Prepared for another model or format (the selection or an option changed meanwhile).
    if (! isStageFor (modelIndex, stage))
        stage = stageSpringImpulse (modelIndex);

    // Only a switch to the long slot may finish the short response after the long one plays.
    const bool finishShortLater = stage.shortDeferred && activeSlot.load() == longSlot && adoptedSlotPlays;

    if (! finishShortLater)
        stageShortResponse (stage);

    primeAdoptedStage (stage);

    loadedSlot = activeSlot.load();
    loadedModelIndex = modelIndex;

    if (modelIndex >= sharedData->modelCount)
    {
        for (auto& engine : springEngines)
            engine.clearImpulseResponse();
        return;
    }

    auto& longEngine = springEngines[longSlot];
    auto& shortEngine = springEngines[shortSlot];

    // A response that could not be decoded or prepared leaves its slot inactive, with its
    // previous convolvers.
    const bool longInstalled = stage.longResponse.isValid() && longEngine.installImpulseResponse (stage.longResponse);

    if (! stage.longResponse.isValid())
        longEngine.deactivate();

    // The short slot keeps the previous model until its own response is built: out of play.
    if (finishShortLater)
        shortEngine.deactivate();
    else if (longInstalled && stage.shortResponse.isValid())
        shortEngine.installImpulseResponse (stage.shortResponse);
    else if (longInstalled)
        shortEngine.deactivate();

    const auto model = sharedData->springModels[modelIndex];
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

    if (! finishShortLater)
        return;

    // The switch fades in the long slot meanwhile; the short one only plays after another switch,
    // which waits for this load to end.
    adoptedSlotPlays();
    stageShortResponse (stage);

    if (longInstalled && stage.shortResponse.isValid())
        shortEngine.installImpulseResponse (stage.shortResponse);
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

void TolvaneAudioProcessor::setReduceCPUload (bool shouldReduce)
{
    reduceCPUload = shouldReduce;
    switchFadesChanged = true;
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
