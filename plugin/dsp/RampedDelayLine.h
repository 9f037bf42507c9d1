#pragma once

#include "framework/parameters/RampedValue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** Two-channel delay line with a ramped fractional delay (linear interpolation): a change of
    delay glides over the ramp time, bending the pitch briefly instead of jumping. Serves as the
    pre-delay and as the width stage's right-channel delay.

    Its memory holds bufferLength samples per channel, but an owner that never asks for more
    than a known delay names it, and the ring then wraps within the power of two that holds it
    at the current rate: the memory beyond is never touched, so it costs an instance no
    resident memory, and the ring stays in cache. */
class RampedDelayLine
{
public:
    static constexpr int32_t bufferLength = 131072; // a power of two: indices wrap with a mask
    static constexpr int32_t maximumDelay = bufferLength - 1;

    /** longestDelaySeconds: the longest delay the owner will ask for, or 0 for up to
        maximumDelay samples. */
    explicit RampedDelayLine (double longestDelaySeconds = 0.0);

    /** Takes the rate; the delay stands at its target at once. The memory keeps its contents,
        unless the new rate needs a ring of another length: the ring then starts clear. */
    void prepare (double sampleRate) noexcept;

    /** Length of the delay glide (and of the feedback ramp), in seconds. */
    void setRampTime (float seconds) noexcept;

    /** Delay in samples, fractional, at most maximumDelay and at most the longest delay named
        at construction. */
    void setDelay (float samples) noexcept { delaySamples.setTarget (samples); }

    void setFeedback (float gain) noexcept { feedback.setTarget (gain); }
    void setClipWrites (bool shouldClip) noexcept { clipWrites = shouldClip; }

    /** Zeroes the memory unless it is already clear; always forgets the last outputs. */
    void clear() noexcept;

    /** One frame through both channels, in place. */
    void processFrame (float& left, float& right) noexcept;

    /** One frame through the first channel only. */
    void processFrame (float& sample) noexcept;

    /** processFrame on every frame of a block, both channels / the first channel only. With no
        delay and no feedback the output is the input: the block is only written to memory. */
    void processBlock (float* left, float* right, int numSamples) noexcept;
    void processBlock (float* samples, int numSamples) noexcept;

    /** No delay, no feedback, no clipping, and none on its way: each frame reads back exactly
        the sample it writes. */
    bool passesUnchanged() const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    const halvex::RampedFloat& getDelayRamp() const noexcept { return delaySamples; }
    bool isClear() const noexcept { return memoryClear; }
    /** Samples per channel that the ring wraps within at the current rate. */
    int32_t getRingLength() const noexcept { return mask + 1; }

private:
    /** The ring's length for the longest delay at the current rate; a new length clears it. */
    void fitRing() noexcept;
    void clearRing() noexcept;
    int32_t advanceWritePosition() noexcept;
    float write (int channel, int32_t index, float input, float feedbackGain) noexcept;
    float read (int channel, int32_t index, int32_t wholeDelay, float fraction) const noexcept;

    // Allocated whole and left untouched beyond the ring; only the ring is ever cleared.
    juce::AudioBuffer<float> buffer { 2, bufferLength };
    double longestDelay;
    int32_t mask = bufferLength - 1;
    bool memoryClear = false;
    int32_t writePosition = bufferLength - 1;
    double sampleRate = 44100.0;
    float delayRampSeconds = 0.1f;
    halvex::RampedFloat feedback;
    float lastOutput[2] = { 0.0f, 0.0f };
    halvex::RampedFloat delaySamples;
    bool clipWrites = false;
};
