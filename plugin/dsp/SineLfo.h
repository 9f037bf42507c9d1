#pragma once

#include <cmath>

/** Unipolar sine oscillator, 0..1. */
class SineLfo
{
public:
    void setup (float newSampleRate, float newFrequency) noexcept
    {
        sampleRate = newSampleRate;
        frequency = newFrequency;
    }

    /** A frequency at or below 0 would stall the oscillator; it becomes 0.0001 Hz. */
    void setFrequency (float hz) noexcept { frequency = hz <= 0.0f ? 0.0001f : hz; }
    void setPhase (float radians) noexcept { phase = radians; }

    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }

    /** Returns the value at the current phase, then advances. */
    float tick() noexcept
    {
        constexpr double twoPi = 6.283185307179586;
        const float out = (std::sin (phase) + 1.0f) * 0.5f;
        phase = (float) (phase + (double) frequency * twoPi / (double) sampleRate);

        while (phase > (float) twoPi)
            phase -= (float) twoPi;

        return out;
    }

private:
    float sampleRate = 44100.0f;
    float frequency = 0.0f;
    float phase = 0.0f;
};
