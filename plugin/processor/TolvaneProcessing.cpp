#include "plugin/processor/TolvaneAudioProcessor.h"

#include "plugin/dsp/VectorTanh.h"

#include <cmath>
#include <limits>

namespace
{
/** +15 dB in single precision: the hard ceiling of the output before the power switch. */
constexpr float outputLimit = 5.6234131f;

/** Depth of the fresh random wobble that the HQ tremolo adds to each channel's LFO. */
constexpr float tremoloJitterLeft = 0.0096f;
constexpr float tremoloJitterRight = 0.0088f;

/** The HQ stage's gentle tube-like saturation of v, given tanh ((9 v) * 0.1); 10.033311 is
    1 / tanh (0.1), so small signals keep their slope. */
float saturate (float v, float tanhOfScaled) noexcept
{
    const float y = v + 0.35f * (10.033311f * tanhOfScaled - v);
    return (float) ((double) y * 0.2356);
}

bool isOn (const halvex::HalvexParameterBool* parameter)
{
    return parameter->get();
}

/** At rest, a smoother yields its target for every frame of the block. */
bool restsOn (const halvex::RampedFloat& smoother, float value)
{
    return ! smoother.isRamping() && smoother.target == value;
}

/** Multiplies both channels by a smoothed gain: frame by frame while it glides, then with the
    target it rests on (the same products, in one vector operation). */
void applySmoothedGain (halvex::RampedFloat& gain, float* left, float* right, int numSamples, bool shortcuts)
{
    int i = 0;

    for (; i < numSamples && (gain.isRamping() || ! shortcuts); ++i)
    {
        const float g = gain.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }

    if (i < numSamples)
    {
        juce::FloatVectorOperations::multiply (left + i, gain.target, numSamples - i);
        juce::FloatVectorOperations::multiply (right + i, gain.target, numSamples - i);
    }
}
} // namespace

void TolvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int channel = juce::jmin (ins, 2); channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    noAudioTicks.store (0);

    // An offline render may wait but never skip: it waits for the engine work and for every load
    // and preparation still running elsewhere, so each block sees the same state on any machine.
    const bool offline = isNonRealtime();

    // While timer 1 or a host-state load does the engine work, a real-time block leaves the chain
    // alone: the audio thread never waits, and never touches an engine being replaced.
    const WorkClaim claim (workOwner, WorkOwner::audio, offline);

    if (! claim.isHeld() || dryBuffer.getNumChannels() < 2)
    {
        processDryOnly (buffer, numSamples, ins, outs);
        return;
    }

    renderingOffline = offline;

    for (auto* engine : { &springEngines[0], &springEngines[1], &preampEngine, &widthEngine })
        engine->setNonRealtime (renderingOffline);

    if (renderingOffline)
        finishBackgroundWork();

    if (resetRequested.exchange (false))
        resetState();

    if (! renderingOffline)
        hqSeededForRender = false;
    else if (! hqSeededForRender)
    {
        seedHqModulationForRender();
        hqSeededForRender = true;
    }

    if (takeParameterChanges())
        updateParameters();

    takeCaseSoundTrigger();

    // Hosts keep to the prepared block size; a longer block is run in prepared-size pieces
    // rather than overrunning the work buffers and the engines.
    int start = 0;
    do
    {
        const int chunk = juce::jmin (numSamples - start, blockSize);
        processChainChunk (buffer, start, chunk, ins, outs);
        start += chunk;
    } while (start < numSamples);
}

void TolvaneAudioProcessor::processDryOnly (juce::AudioBuffer<float>& buffer, int numSamples, int ins, int outs)
{
    if (ins == 1 && outs == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // The stages and smoothers belong to whoever holds the work, so the levels come from the
    // parameters themselves: switched off, the input passes; switched on, the wet signal is
    // silent and the dry one keeps its level, so a wet-only send stays silent.
    if (! isOn (bypass))
        return;

    const float dryGain = dry->get();

    for (int channel = 0; channel < juce::jmin (outs, 2); ++channel)
    {
        float* samples = buffer.getWritePointer (channel);
        juce::FloatVectorOperations::multiply (samples, dryGain, numSamples);
        juce::FloatVectorOperations::clip (samples, samples, -outputLimit, outputLimit, numSamples);
    }
}

void TolvaneAudioProcessor::processChainChunk (juce::AudioBuffer<float>& hostBuffer, int startSample, int numSamples,
                                               int ins, int outs)
{
    if (ins == 2 && outs == 2)
    {
        float* channels[] = { hostBuffer.getWritePointer (0) + startSample, hostBuffer.getWritePointer (1) + startSample };
        juce::AudioBuffer<float> view (channels, 2, numSamples);
        processStereoBlock (view, numSamples);
        return;
    }

    if (ins != 1 || (outs != 1 && outs != 2))
        return;

    hostBuffer.setNotClear();
    stereoWorkBuffer.setNotClear();

    if (numSamples > 0)
    {
        stereoWorkBuffer.copyFrom (0, 0, hostBuffer, 0, startSample, numSamples);
        stereoWorkBuffer.copyFrom (1, 0, hostBuffer, 0, startSample, numSamples);
    }

    processStereoBlock (stereoWorkBuffer, numSamples);

    if (numSamples > 0)
        for (int channel = 0; channel < outs; ++channel)
            hostBuffer.copyFrom (channel, startSample, stereoWorkBuffer, channel, 0, numSamples);
}

void TolvaneAudioProcessor::processStereoBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const juce::ScopedNoDenormals noDenormals;
    noAudioTicks.store (0);

    if (isBypassComplete())
    {
        processSwitchedOff (numSamples);
        return;
    }

    buffer.setNotClear();
    captureDryInput (buffer, numSamples);

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* dryLeft = dryBuffer.getReadPointer (0);
    const float* dryRight = dryBuffer.getReadPointer (1);

    const int modelCount = sharedData->modelCount;
    const int blockModel = currentModelIndex.load();
    const bool modelSelected = blockModel < modelCount;

    applySmoothedGain (input->smoothedValue, left, right, numSamples, chainShortcuts);

    if (chainShortcuts)
    {
        halvex::StateVariableFilter::processInSeries (inputLowPass, inputHighPass, left, right, numSamples);
    }
    else
    {
        inputLowPass.processBlock (left, right, numSamples);
        inputHighPass.processBlock (left, right, numSamples);
    }

    processDrive (left, right, numSamples);

    if (modelSelected && numSamples > 0)
    {
        processCompressor (left, right, numSamples);

        if (caseSoundPlaying.load (std::memory_order_acquire))
            injectCaseSound (left, right, numSamples);

        processPreDelay (left, right, numSamples);
    }

    updateModelSwitch();

    // Offline, a switch whose fade-out ends inside the block goes on from that very sample, as it
    // would at a block boundary: the new unit fades in where the old one fell silent, not up to
    // a whole block later.
    for (int start = 0;;)
    {
        const int count = samplesBeforeSwitchGoesOn (numSamples - start);
        processSpringSegment (buffer, start, count);
        start += count;

        if (start >= numSamples)
            break;

        // What the old unit's last samples set off is finished first, as before any offline block.
        finishBackgroundWork();
        updateModelSwitch();
    }

    if (modelSelected)
    {
        processNoise (left, right, numSamples);

        if (isOn (hq))
            processHighQuality (buffer, numSamples);

        processWidth (buffer, numSamples);

        if (chainShortcuts)
            emphasisFilter.processBlock (left, right, numSamples);
        else
            for (int i = 0; i < numSamples; ++i)
                emphasisFilter.processFrame (left[i], right[i]);

        if (isOn (phaseInvert) && ! buffer.hasBeenCleared())
        {
            juce::FloatVectorOperations::negate (left, left, numSamples);
            juce::FloatVectorOperations::negate (right, right, numSamples);
        }
    }

    const bool equaliseWetOnly = isOn (eqMode);
    const auto equaliseAndClip = [&]
    {
        equaliser.processBlock (left, right, numSamples, eqEnable->smoothedValue);

        if (isOn (eqEnable))
            softClipper.processBlock (left, right, numSamples, softClip->smoothedValue);
    };

    if (equaliseWetOnly)
        equaliseAndClip();

    mixDryAndWet (left, right, dryLeft, dryRight, numSamples);

    if (! equaliseWetOnly)
        equaliseAndClip();

    const float* meterChannels[] = { left, right };
    outputFollower.processBlock (numSamples, meterChannels, false);

    juce::FloatVectorOperations::clip (left, left, -outputLimit, outputLimit, numSamples);
    juce::FloatVectorOperations::clip (right, right, -outputLimit, outputLimit, numSamples);

    applyPowerCrossfade (buffer, numSamples);
}

void TolvaneAudioProcessor::processSpringSegment (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    float* left = buffer.getWritePointer (0) + startSample;
    float* right = buffer.getWritePointer (1) + startSample;
    float* channels[] = { left, right };
    juce::AudioBuffer<float> segment (channels, 2, numSamples);

    springHistory.write (left, right, numSamples);

    if (currentModelIndex.load() == stereoSumModelIndex)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            right[i] = mid;
            left[i] = -mid;
        }
    }

    processSpringSlot (segment, numSamples);

    switch (switchState.load())
    {
        case SwitchState::fadingOut:
        case SwitchState::loading:
        case SwitchState::waitingForImpulse:
            switchFadeOut.apply (segment, numSamples);
            break;
        case SwitchState::fadingIn:
            switchFadeIn.apply (segment, numSamples);
            break;
        case SwitchState::idle:
            break;
    }

    applySmoothedGain (modelOutputGain, left, right, numSamples, chainShortcuts);
}

void TolvaneAudioProcessor::processDrive (float* left, float* right, int numSamples)
{
    auto& amount = drive->smoothedValue;

    // Resting on 0, the blend is shaped * 0 + input * 1: the input itself. The shaper keeps no
    // signal history, so its glides alone move on, and a "Drive" that rises again glides in
    // from 0 through the parameter's own smoothing.
    if (chainShortcuts && restsOn (amount, 0.0f))
    {
        driveShaper.skip (numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float d = amount.getNextValue();
        const float dryL = left[i];
        const float dryR = right[i];
        driveShaper.processStereo (left[i], right[i]);
        const float shapedGain = d * d * d;
        left[i] = left[i] * shapedGain + dryL * (1.0f - d);
        right[i] = right[i] * shapedGain + dryR * (1.0f - d);
    }
}

void TolvaneAudioProcessor::processCompressor (float* left, float* right, int numSamples)
{
    if (chainShortcuts)
    {
        compressor.processBlock (left, right, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        compressor.process (left[i], right[i]);
}

void TolvaneAudioProcessor::processPreDelay (float* left, float* right, int numSamples)
{
    if (chainShortcuts)
    {
        preDelayLine.processBlock (left, right, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        preDelayLine.processFrame (left[i], right[i]);
}

void TolvaneAudioProcessor::mixDryAndWet (float* left, float* right, const float* dryLeft, const float* dryRight,
                                          int numSamples)
{
    auto& wetGain = wet->smoothedValue;
    auto& dryGain = dry->smoothedValue;
    int i = 0;

    for (; i < numSamples && (wetGain.isRamping() || dryGain.isRamping() || ! chainShortcuts); ++i)
    {
        const float w = wetGain.getNextValue();
        const float d = dryGain.getNextValue();
        left[i] = left[i] * w + dryLeft[i] * d;
        right[i] = right[i] * w + dryRight[i] * d;
    }

    const float w = wetGain.target;
    const float d = dryGain.target;

    for (; i < numSamples; ++i)
    {
        left[i] = left[i] * w + dryLeft[i] * d;
        right[i] = right[i] * w + dryRight[i] * d;
    }
}

void TolvaneAudioProcessor::finishBackgroundWork()
{
    loaderThread.finishRunningLoad();

    for (auto* engine : { &springEngines[0], &springEngines[1], &preampEngine, &widthEngine })
        engine->waitForPreparation();
}

void TolvaneAudioProcessor::processSwitchedOff (int numSamples)
{
    // The host buffer passes untouched; only the meter falls and the equaliser rings out on
    // silence, so switching back on starts from a settled state.
    dryBuffer.clear();

    float* dryLeft = dryBuffer.getWritePointer (0);
    float* dryRight = dryBuffer.getWritePointer (1);
    const float* meterChannels[] = { dryLeft, dryRight };
    outputFollower.processBlock (numSamples, meterChannels, false);

    for (int i = 0; i < numSamples; ++i)
        equaliser.processSample (dryLeft[i], dryRight[i]);
}

void TolvaneAudioProcessor::takeCaseSoundTrigger() noexcept
{
    const auto triggers = caseSoundTriggers.load (std::memory_order_acquire);

    if (triggers == caseSoundTriggersTaken)
        return;

    caseSoundTriggersTaken = triggers;
    caseSoundPlayingIndex = juce::jlimit (0, numCaseSounds - 1, (int) caseSoundIndex.load());
    caseSoundPlayingRandom = caseSoundRandom.load();
    caseSoundPosition.store (0.0);
    caseSoundPlaying.store (true);
}

void TolvaneAudioProcessor::injectCaseSound (float* left, float* right, int numSamples)
{
    const auto& sample = caseSoundSamples[(size_t) caseSoundPlayingIndex];
    const int length = sample.getNumSamples();
    const float* data = length > 0 ? sample.getReadPointer (0) : nullptr;
    double position = caseSoundPosition.load();

    for (int i = 0; i < numSamples; ++i)
    {
        const int index = (int) position;

        if (index + 1 >= length)
        {
            caseSoundPlaying.store (false);
            return;
        }

        const float fraction = (float) (position - index);
        const float value = (float) ((double) data[index] * (1.0 - fraction) + (double) data[index + 1] * fraction);
        const double randomTerm = caseSoundPlayingRandom;
        position += randomTerm + caseSoundRate;

        const float injected = (float) (value * (0.49 - 0.5 * randomTerm));
        left[i] += injected;
        right[i] += injected;
        caseSoundPosition.store (position);

        if (position >= (double) length)
        {
            caseSoundPlaying.store (false);
            return;
        }
    }
}

void TolvaneAudioProcessor::processNoise (float* left, float* right, int numSamples)
{
    auto& player = noisePlayers[(size_t) getSelectedModelIndex()];
    const bool followEnvelope = isOn (noiseEnvelopeSwitch);

    if (renderingOffline)
        player.finishPendingLoad();

    const auto addNoise = [&] (int i, float value)
    {
        if (followEnvelope)
            value *= 2.0f * noiseEnvelope.processSample (left[i] + right[i]);

        const float level = noiseLevel.getNextValue() * value;
        left[i] += level;
        right[i] += level;
    };

    if (! chainShortcuts)
    {
        for (int i = 0; i < numSamples; ++i)
            addNoise (i, player.getNextSample());

        return;
    }

    constexpr int chunkSize = 256;
    float samples[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = juce::jmin (chunkSize, numSamples - start);
        player.getNextSamples (samples, count);

        // At a resting level without the envelope, every frame adds samples[i] * level: the
        // same products and sums, in one vector operation per channel.
        if (! followEnvelope && ! noiseLevel.isRamping())
        {
            juce::FloatVectorOperations::addWithMultiply (left + start, samples, noiseLevel.target, count);
            juce::FloatVectorOperations::addWithMultiply (right + start, samples, noiseLevel.target, count);
            continue;
        }

        for (int i = 0; i < count; ++i)
            addNoise (start + i, samples[i]);
    }
}

void TolvaneAudioProcessor::processHighQuality (juce::AudioBuffer<float>& buffer, int numSamples)
{
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    if (chainShortcuts)
    {
        processHighQualityBlock (left, right, numSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            hqGainLeft.setTarget (1.0f - (hqLfoLeft.tick (WavetableLfo::randomSteps) + tremoloJitterLeft * hqRandom.nextFloat()));
            hqGainRight.setTarget (1.0f - (hqLfoRight.tick (WavetableLfo::randomSteps) + tremoloJitterRight * hqRandom.nextFloat()));
            left[i] *= hqGainLeft.getNextValue();
            right[i] *= hqGainRight.getNextValue();
        }

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = saturate (left[i], std::tanh ((9.0f * left[i]) * 0.1f));
            right[i] = saturate (right[i], std::tanh ((9.0f * right[i]) * 0.1f));
        }

        for (int i = 0; i < numSamples; ++i)
            modulatedDelay.process (left[i], right[i]);
    }

    preampEngine.process (buffer, numSamples, halvex::ConvolverEngine::Variant::auxiliaryB);
}

void TolvaneAudioProcessor::processHighQualityBlock (float* left, float* right, int numSamples) noexcept
{
    // The same draws, in the same order, as hqRandom.nextFloat() would make, without a call
    // into the library for each.
    juce::int64 seed = hqRandom.getSeed();
    const auto nextRandom = [&seed]
    {
        seed = (juce::int64) ((((juce::uint64) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        const float value = (float) (juce::uint32) (seed >> 16) / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
        return value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value;
    };

    constexpr int chunkSize = 64;
    float arguments[2][chunkSize];
    float shaped[2][chunkSize];
    ModulatedDelay::Control wobble[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = juce::jmin (chunkSize, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        // No oscillator depends on the signal: each steps through the chunk ahead. The two
        // tremolo oscillators run side by side, so their chains of glides overlap.
        float* lfoLeft = shaped[0];
        float* lfoRight = shaped[1];

        if (hqLfoLeft.isSteady (WavetableLfo::randomSteps) && hqLfoRight.isSteady (WavetableLfo::randomSteps))
        {
            WavetableLfo::Stepper stepLeft (hqLfoLeft, WavetableLfo::randomSteps);
            WavetableLfo::Stepper stepRight (hqLfoRight, WavetableLfo::randomSteps);

            for (int i = 0; i < count; ++i)
            {
                lfoLeft[i] = stepLeft.next();
                lfoRight[i] = stepRight.next();
            }

            stepLeft.finish();
            stepRight.finish();
        }
        else
        {
            hqLfoLeft.tickBlock (WavetableLfo::randomSteps, lfoLeft, count);
            hqLfoRight.tickBlock (WavetableLfo::randomSteps, lfoRight, count);
        }

        modulatedDelay.nextControls (wobble, count);

        // The gains glide on local copies, their state in registers.
        auto gainLeft = hqGainLeft;
        auto gainRight = hqGainRight;

        for (int i = 0; i < count; ++i)
        {
            gainLeft.setTarget (1.0f - (lfoLeft[i] + tremoloJitterLeft * nextRandom()));
            gainRight.setTarget (1.0f - (lfoRight[i] + tremoloJitterRight * nextRandom()));
            l[i] *= gainLeft.getNextValue();
            r[i] *= gainRight.getNextValue();
            arguments[0][i] = (9.0f * l[i]) * 0.1f;
            arguments[1][i] = (9.0f * r[i]) * 0.1f;
        }

        hqGainLeft = gainLeft;
        hqGainRight = gainRight;

        vector_tanh::tanhBlock (arguments[0], shaped[0], count);
        vector_tanh::tanhBlock (arguments[1], shaped[1], count);

        for (int i = 0; i < count; ++i)
        {
            l[i] = saturate (l[i], shaped[0][i]);
            r[i] = saturate (r[i], shaped[1][i]);
        }

        modulatedDelay.processBlockWith (l, r, count, wobble);
    }

    hqRandom.setSeed (seed);
}

void TolvaneAudioProcessor::processWidth (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // A blend resting on 0 adds (wet - input) * 0: nothing. While the engine has no load or
    // countdown of its own to advance, its convolution is not needed and stands still; it comes
    // back from silence as the blend glides up from 0, so the history it lacks enters at no
    // more than the blend's first steps.
    const bool engineIdle = widthEngine.getLoadState() == halvex::ConvolverEngine::LoadState::idle
                            && widthEngine.getSamplesUntilApply() == halvex::ConvolverEngine::noCountdown
                            && ! widthEngine.isRebuildPending();

    if (chainShortcuts && engineIdle && restsOn (widthStage.blendAmount, 0.0f))
    {
        widthConvolutionPaused = true;
    }
    else
    {
        if (widthConvolutionPaused)
        {
            widthEngine.resetConvolvers();
            widthConvolutionPaused = false;
        }

        widthEngine.process (buffer, numSamples, halvex::ConvolverEngine::Variant::auxiliaryA, widthBlend);
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    auto& sideGain = widthStage.sideGain;
    int i = 0;

    for (; i < numSamples && (sideGain.isRamping() || ! chainShortcuts); ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = right[i] - left[i];
        const float g = sideGain.getNextValue();
        left[i] = mid - side * g;
        right[i] = mid + side * g;
    }

    const float g = sideGain.target;

    for (; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = right[i] - left[i];
        left[i] = mid - side * g;
        right[i] = mid + side * g;
    }

    if (chainShortcuts)
    {
        widthStage.delayLine.processBlock (right, numSamples);
        return;
    }

    for (int j = 0; j < numSamples; ++j)
        widthStage.delayLine.processFrame (right[j]);
}

void TolvaneAudioProcessor::blendStereoResponse (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& response,
                                                 int startSample, int numSamples) noexcept
{
    // Leans the signal towards its convolution with a short decorrelating response, by the
    // share that "Stereo Width" asks for above its centre.
    float* left = buffer.getWritePointer (0, startSample);
    float* right = buffer.getWritePointer (1, startSample);
    const float* wetLeft = response.getReadPointer (0);
    const float* wetRight = response.getReadPointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float share = widthStage.blendAmount.getNextValue();
        left[i] += (wetLeft[i] - left[i]) * share;
        right[i] += (wetRight[i] - right[i]) * share;
    }
}
