#pragma once

#include "plugin/dsp/VectorSine.h"

/** Unipolar sine oscillator, 0..1. The phase runs on its own (advance), so a caller can step
    it over a block first and take the sines of all its phases at once (valuesAt). */
class SineLfo
{
public:
    void setup (float newSampleRate, float newFrequency) noexcept
    {
        radiansPerHertz = twoPi / (double) newSampleRate;
        frequency = newFrequency;
    }

    /** A frequency at or below 0 would stall the oscillator; it becomes 0.0001 Hz. */
    void setFrequency (float hz) noexcept { frequency = hz <= 0.0f ? 0.0001f : hz; }
    void setPhase (float radians) noexcept { phase = radians; }

    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }

    /** Returns the value at the current phase, then advances. */
    float tick() noexcept { return valueAt (advance()); }

    /** Returns the current phase, then advances by one sample. */
    float advance() noexcept
    {
        const float current = phase;
        phase = (float) (phase + (double) frequency * radiansPerHertz);

        while (phase > (float) twoPi)
            phase -= (float) twoPi;

        return current;
    }

    /** The oscillator's value at a phase. */
    static float valueAt (float radians) noexcept { return (vector_sine::sin (radians) + 1.0f) * 0.5f; }

    /** out[i] = valueAt (phases[i]); phases and out may be the same array. */
    static void valuesAt (const float* phases, float* out, int numSamples) noexcept
    {
        vector_sine::sinBlock (phases, out, numSamples);

        for (int i = 0; i < numSamples; ++i)
            out[i] = (out[i] + 1.0f) * 0.5f;
    }

private:
    static constexpr double twoPi = 6.283185307179586;

    double radiansPerHertz = twoPi / 44100.0;
    float frequency = 0.0f;
    float phase = 0.0f;
};
