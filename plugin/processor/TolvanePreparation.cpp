#include "plugin/processor/TolvaneAudioProcessor.h"

#include "resources/EmbeddedData.h"

#include <cmath>

void TolvaneAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    const WorkClaim claim (workOwner, WorkOwner::host, true);

    prepareBase (newSampleRate, maximumBlockSize);
    resetRequested.store (false);
    configureSwitchFades();

    emphasisFilter.prepare (sampleRate, 0.01f);
    inputLowPass.prepare (sampleRate);
    inputHighPass.prepare (sampleRate);

    compressor.setSampleRate (sampleRate);
    compressor.setRatio (0.4942);
    compressor.setAttack (10.0);
    compressor.setRelease (120.0);

    equaliser.prepare (sampleRate);
    driveShaper.prepare (sampleRate);

    for (auto* lfo : { &hqLfoLeft, &hqLfoRight })
    {
        lfo->prepare (sampleRate);
        lfo->amplitudeRamp.setTarget (lfo == &hqLfoLeft ? 0.0996f : 0.08976f);
    }

    drawHqModulationRates();
    hqGainLeft.settle();
    hqGainRight.settle();

    modulatedDelay.prepare (sampleRate);
    modulatedDelay.rateModulator.prepare (sampleRate);
    modulatedDelay.amountRamp.prepare (sampleRate, 0.01);

    preDelayLine.prepare (sampleRate);

    const float width = stereoWidth->getValue();
    widthStage.sideGain.prepare (sampleRate, 0.01);
    widthStage.blendAmount.prepare (sampleRate, 0.01);
    widthStage.blendAmount.setCurrentAndTarget (width >= 0.5f ? 2.0f * (width - 0.5f) : 0.0f);
    widthStage.delayLine.prepare (sampleRate);

    noiseEnvelope.prepare ((int) sampleRate, 5.0, 2000.0, 1.0f);
    outputFollower.prepare ((int) sampleRate, 66.0, 1550.0, 1.0f);

    const float noiseAmount = noise->getValue();
    noiseLevel.prepare (sampleRate, 0.01);
    noiseLevel.setCurrentAndTarget (noiseAmount * noiseAmount);

    modelOutputGain.prepare (sampleRate, 0.01);
    setModelOutputGainFor (currentModelIndex.load(), true);

    caseSoundRate = 44100.0 / sampleRate;

    const bool formatChanged = sampleRate != lastPreparedSampleRate || blockSize != lastPreparedBlockSize;

    if (newSampleRate > 0.0 && maximumBlockSize > 0 && formatChanged)
    {
        lastPreparedBlockSize = blockSize;
        lastPreparedSampleRate = sampleRate;
        loadAuxiliaryImpulses();
        reloadForNewFormat();
    }

    resetState();
    takeParameterChanges();
    updateParameters();
}

void TolvaneAudioProcessor::drawHqModulationRates() noexcept
{
    for (auto* lfo : { &hqLfoLeft, &hqLfoRight })
    {
        const float fraction = hqRandom.nextFloat();
        const int whole = hqRandom.nextInt (juce::Range<int> (2, 5));
        lfo->setRate ((float) whole + fraction);
    }

    // New lengths take effect from the next target on, without a step: a render may begin
    // while the gains are moving.
    const auto glideLength = [this] (double seconds) { return (int32_t) std::floor (seconds * sampleRate); };
    hqGainLeft.length = glideLength (0.2 * (double) hqRandom.nextFloat() + 0.5678);
    hqGainRight.length = glideLength (0.2 * (double) hqRandom.nextFloat() + 0.5);
}

void TolvaneAudioProcessor::seedHqModulationForRender() noexcept
{
    // In real time each instance wobbles its own way; a bounce must come out the same every
    // time, so it starts from seeds of its own, a different one for each source.
    hqRandom.setSeed (0x546f6c76);
    hqLfoLeft.seedRandomSteps (0x4c656674);
    hqLfoRight.seedRandomSteps (0x52696768);
    modulatedDelay.rateModulator.seedRandomSteps (0x50697463);
    drawHqModulationRates();
}

void TolvaneAudioProcessor::reloadForNewFormat()
{
    // Responses, partitions and noise increments all depend on the rate and block size: a slot
    // or player left at the old format would play at the wrong pitch or overrun its buffers.
    loaderThread.finishRunningLoad();
    springHistory.prepare (sampleRate, blockSize);

    for (auto& player : noisePlayers)
        player.prepare (sampleRate);

    const int model = getSelectedModelIndex();
    loadedModelIndex = -1;
    loadedSlot = -1;
    currentModelIndex = model;
    activeSlot = getSelectedSlot();
    switchState = SwitchState::idle;
    loadSpringImpulse (model);
    setModelOutputGainFor (model, true);
    formatPrepared = true;
}

void TolvaneAudioProcessor::loadAuxiliaryImpulses()
{
    const auto loadNeutral = [this] (halvex::ConvolverEngine& engine, const char* data, int size)
    {
        engine.loadImpulseResponse (data, (size_t) size, 0, false, false, sampleRate, (double) blockSize, -1.0f,
                                    1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, false, 0, 20000.0f, 0.707f);
    };

    loadNeutral (preampEngine, EmbeddedData::PreAmp_wav, EmbeddedData::PreAmp_wavSize);
    loadNeutral (widthEngine, EmbeddedData::stereoIR_wav, EmbeddedData::stereoIR_wavSize);
}

void TolvaneAudioProcessor::reset()
{
    // Hosts reset on the audio thread between blocks, or from another thread. Either way the
    // next block clears the stages on the audio thread before it processes: a reset never
    // waits, never allocates and never meets a running block or timer 1's engine work.
    resetRequested.store (true);
}

void TolvaneAudioProcessor::resetState()
{
    // Every stage that remembers the signal starts from silence; settings, ramps, the noise
    // players and a playing case sound go on.
    inputLowPass.clearHistory();
    inputHighPass.clearHistory();
    compressor.resetEnvelope();
    preDelayLine.clear();
    springHistory.reset();

    for (auto& engine : springEngines)
        engine.resetConvolvers();

    noiseEnvelope.reset();
    modulatedDelay.clear();
    hqSeededForRender = false;
    preampEngine.resetConvolvers();
    widthEngine.resetConvolvers();
    widthStage.reset();
    emphasisFilter.reset();
    equaliser.reset();
    outputFollower.reset();

    // A switch whose load is running finishes with its own fade-in.
    if (loaderThread.isThreadRunning())
        return;

    switchFadeIn.restart();
    currentModelIndex = getSelectedModelIndex();
    switchState = SwitchState::idle;
}

void TolvaneAudioProcessor::setModelOutputGainFor (int modelIndex, bool settle)
{
    const float gain = modelIndex < sharedData->modelCount ? sharedData->springModels.getReference (modelIndex).outputGain : 1.0f;

    if (settle)
        modelOutputGain.setCurrentAndTarget (gain);
    else
        modelOutputGain.setTarget (gain);
}
