#include "plugin/dsp/RampedDelayLine.h"

RampedDelayLine::RampedDelayLine()
{
    buffer.clear();
    feedback.setCurrentAndTarget (0.0f);
}

void RampedDelayLine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    delaySamples.prepare (sampleRate, (double) delayRampSeconds);
    feedback.prepare (sampleRate, 0.01);
    lastOutput[0] = lastOutput[1] = 0.0f;
}

void RampedDelayLine::setRampTime (float seconds) noexcept
{
    delayRampSeconds = seconds;
    delaySamples.prepare (sampleRate, (double) seconds);
    feedback.prepare (sampleRate, (double) seconds);
}

void RampedDelayLine::clear() noexcept
{
    if (! buffer.hasBeenCleared())
        buffer.clear();

    lastOutput[0] = lastOutput[1] = 0.0f;
}

int32_t RampedDelayLine::advanceWritePosition() noexcept
{
    // Kept masked, so it never runs out of range however long the session lasts.
    writePosition = (writePosition - 1) & mask;
    buffer.setNotClear();
    return writePosition;
}

float RampedDelayLine::write (int channel, int32_t index, float input, float feedbackGain) noexcept
{
    float value = input + feedbackGain * lastOutput[channel];

    if (clipWrites)
        value = juce::jlimit (-1.0f, 1.0f, value);

    buffer.setSample (channel, index, value);
    return value;
}

float RampedDelayLine::read (int channel, int32_t index, int32_t wholeDelay, float fraction) const noexcept
{
    // The write index moves downwards, so index + j holds the sample written j frames ago.
    const int32_t i0 = (index + wholeDelay) & mask;
    const int32_t i1 = (i0 + 1) & mask;
    const float* data = buffer.getReadPointer (channel);
    return data[i0] * (1.0f - fraction) + data[i1] * fraction;
}

void RampedDelayLine::processFrame (float& left, float& right) noexcept
{
    const int32_t w = advanceWritePosition();
    const float fb = feedback.getNextValue();
    write (0, w, left, fb);
    write (1, w, right, fb);

    const float d = delaySamples.getNextValue();
    const auto j = (int32_t) d;
    const float f = d - (float) j;

    left = lastOutput[0] = read (0, w, j, f);
    right = lastOutput[1] = read (1, w, j, f);
}

void RampedDelayLine::processFrame (float& sample) noexcept
{
    const int32_t w = advanceWritePosition();
    write (0, w, sample, feedback.getNextValue());

    const float d = delaySamples.getNextValue();
    const auto j = (int32_t) d;
    sample = lastOutput[0] = read (0, w, j, d - (float) j);
}
