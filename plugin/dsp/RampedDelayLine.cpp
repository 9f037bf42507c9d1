#include "plugin/dsp/RampedDelayLine.h"

#include <algorithm>
#include <cmath>

RampedDelayLine::RampedDelayLine (double longestDelaySeconds) : longestDelay (longestDelaySeconds)
{
    feedback.setCurrentAndTarget (0.0f);
    fitRing();

    if (! memoryClear)
        clearRing();
}

void RampedDelayLine::fitRing() noexcept
{
    // Two samples past the longest delay: the interpolation reads one beyond it.
    const auto needed = longestDelay > 0.0 ? std::ceil (longestDelay * sampleRate) + 2.0 : (double) bufferLength;
    int32_t length = 1;

    while (length < bufferLength && (double) length < needed)
        length *= 2;

    if (length - 1 == mask)
        return;

    mask = length - 1;
    writePosition &= mask;
    clearRing();

    // A delay set in samples at the old rate may not fit the new ring: the owner's next setting
    // glides from within it instead of reading round the ring.
    const auto longestInRing = (float) (mask - 1);

    if (delaySamples.target > longestInRing)
        delaySamples.setCurrentAndTarget (longestInRing);
}

void RampedDelayLine::clearRing() noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        std::fill_n (buffer.getWritePointer (channel), mask + 1, 0.0f);

    memoryClear = true;
}

void RampedDelayLine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    delaySamples.prepare (sampleRate, (double) delayRampSeconds);
    feedback.prepare (sampleRate, 0.01);
    lastOutput[0] = lastOutput[1] = 0.0f;
    fitRing();
}

void RampedDelayLine::setRampTime (float seconds) noexcept
{
    delayRampSeconds = seconds;
    delaySamples.prepare (sampleRate, (double) seconds);
    feedback.prepare (sampleRate, (double) seconds);
}

void RampedDelayLine::clear() noexcept
{
    if (! memoryClear)
        clearRing();

    lastOutput[0] = lastOutput[1] = 0.0f;
}

int32_t RampedDelayLine::advanceWritePosition() noexcept
{
    // Kept masked, so it never runs out of range however long the session lasts.
    writePosition = (writePosition - 1) & mask;
    memoryClear = false;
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

bool RampedDelayLine::passesUnchanged() const noexcept
{
    return ! delaySamples.isRamping() && delaySamples.target == 0.0f && ! feedback.isRamping()
           && feedback.target == 0.0f && ! clipWrites;
}

void RampedDelayLine::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (! passesUnchanged())
    {
        for (int i = 0; i < numSamples; ++i)
            processFrame (left[i], right[i]);

        return;
    }

    // The memory is filled all the same, so a delay that glides in later reads the real past.
    float* memoryLeft = buffer.getWritePointer (0);
    float* memoryRight = buffer.getWritePointer (1);
    memoryClear = false;

    for (int i = 0; i < numSamples; ++i)
    {
        writePosition = (writePosition - 1) & mask;
        memoryLeft[writePosition] = left[i];
        memoryRight[writePosition] = right[i];
    }

    lastOutput[0] = left[numSamples - 1];
    lastOutput[1] = right[numSamples - 1];
}

void RampedDelayLine::processBlock (float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (! passesUnchanged())
    {
        for (int i = 0; i < numSamples; ++i)
            processFrame (samples[i]);

        return;
    }

    float* memory = buffer.getWritePointer (0);
    memoryClear = false;

    for (int i = 0; i < numSamples; ++i)
    {
        writePosition = (writePosition - 1) & mask;
        memory[writePosition] = samples[i];
    }

    lastOutput[0] = samples[numSamples - 1];
}

void RampedDelayLine::processFrame (float& sample) noexcept
{
    const int32_t w = advanceWritePosition();
    write (0, w, sample, feedback.getNextValue());

    const float d = delaySamples.getNextValue();
    const auto j = (int32_t) d;
    sample = lastOutput[0] = read (0, w, j, d - (float) j);
}
