/*
 * Pushes the current parameter values into the DSP stages. prepareToPlay calls it after taking
 * parameter changes, and processBlock calls it whenever takeParameterChanges reports some. Gain
 * parameters arrive as factors and reach the filters in dB, while shaped controls map their
 * normalised value here.
 */
#include "plugin/processor/TolvaneAudioProcessor.h"

#include <cmath>

namespace
{
/** A gain factor in dB, floored at -100 dB (also for zero and negative factors). */
float levelInDecibels (float gain)
{
    if (gain <= 0.0f)
        return -100.0f;

    // For example, a factor of 0.5 gives about -6 dB, and 1e-6 gives -120 dB, which is then
    // floored to -100.
    const float decibels = 20.0f * std::log10 (gain);
    return decibels > -100.0f ? decibels : -100.0f;
}
} // namespace

void TolvaneAudioProcessor::updateParameters()
{
    // Clamped so that a stale index cannot read outside modelToneFrequencies.
    const int adoptedModel = juce::jlimit (0, numSpringTypeChoices - 1, currentModelIndex.load());
    emphasisFilter.setFrequency (modelToneFrequencies[(size_t) adoptedModel]);
    emphasisFilter.setGainDbSetting ((double) levelInDecibels (emphasis->get()));

    inputLowPass.setCutoff (inputLowPassFrequency->get());
    inputHighPass.setCutoff (inputHighPassFrequency->get());

    const float compression = compress->getValue();
    // For example, Compress at 0.5 gives a threshold of -25 dB and a makeup of 1 + 2 * 0.25 = 1.5.
    compressor.setThreshold (-50.0 * (double) compression);
    compressor.makeupGain.setTarget (1.0f + 2.0f * compression * compression);

    const float width = stereoWidth->getValue();
    // A width of 0.75 gives a blend of 0.5. At or below the centre of 0.5 the blend stays 0, and
    // only the side gain changes.
    const float blend = width >= 0.5f ? (width - 0.5f) * 2.0f : 0.0f;
    widthStage.sideGain.setTarget (width);
    widthStage.blendAmount.setTarget (blend);
    widthStage.delayLine.setDelay ((float) ((double) blend * WidthStage::longestDelaySeconds * widthStage.delayLine.getSampleRate()));

    preDelayLine.setDelay ((float) ((double) preDelay->getValue() * longestPreDelaySeconds * preDelayLine.getSampleRate()));

    equaliser.setBassFrequency (bassFrequency->get());
    equaliser.setBassGain (levelInDecibels (bassGain->get()));
    // Normalised values of 0, 0.5 and 1 give a Q of 0.5, 1 and 2.
    equaliser.setMidQ (std::exp (midQ->getValue() * 1.3862944f - 0.6931472f));
    equaliser.setMidFrequency (midFrequency->get());
    equaliser.setMidGain (levelInDecibels (midGain->get()));
    equaliser.setTrebleFrequency (trebleFrequency->get());
    equaliser.setTrebleGain (levelInDecibels (trebleGain->get()));

    const float noiseAmount = noise->getValue();
    noiseLevel.setTarget (noiseAmount * noiseAmount);

    driveShaper.setFromSettings (sharedData->driveSettings.getReference (getSelectedModelIndex()));

    applyImpulseEdits (activeSlot.load());

    setBypassed (! bypass->get());
}
