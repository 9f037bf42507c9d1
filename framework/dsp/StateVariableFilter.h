#pragma once

#include "framework/parameters/RampedValue.h"

#include <cstdint>

namespace halvex
{
/** Two-channel state-variable filter of the zero-delay-feedback kind, in single precision,
    with eight selectable outputs and per-sample linear ramps on cutoff, resonance and shelf
    gain. Coefficients and ramps are shared by both channels; each channel keeps its state. */
class StateVariableFilter
{
public:
    enum Type : int32_t
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2,
        unitGainBandPass = 3,
        bandShelf = 4,
        notch = 5,
        allPass = 6,
        peak = 7
    };

    StateVariableFilter() = default;
    ~StateVariableFilter() = default;

    /** Takes a new rate (nothing happens when it is the stored one): limits, ramp lengths and
        coefficients follow it. */
    void prepare (double newSampleRate);

    /** Clears both channels' state and re-derives the ramps; with recompute, the coefficients. */
    void reset (bool recompute);

    /** Clears both channels' state alone: settings, ramps and coefficients stay as they are. */
    void clearHistory() noexcept;

    void setType (int32_t newType) noexcept { type = newType; }

    /** Ramped: aims the cutoff at hz, limited to 1 .. maxCutoff. */
    void setCutoff (float hz) noexcept;

    /** Jumps the cutoff to hz (limited to 1 .. maxCutoff), without a ramp. */
    void setCutoffNow (bool recompute, float hz) noexcept;

    /** Jumps the resonance to x: 0 gives q 0.5, 1 (or more) gives infinite q (no damping). */
    void setResonanceNow (bool recompute, float x) noexcept;

    void updateCoefficients() noexcept;

    /** One tick of channel 0 or 1; returns the selected output (silence for an unknown type). */
    float processSample (float sample, int32_t channel) noexcept;

    /** Filters two channels in place, advancing the ramps once per frame. */
    void processBlock (float* left, float* right, int32_t numSamples) noexcept;

    /** first.processBlock, then second.processBlock over the same samples, with the same
        result; a low-pass followed by a high-pass at rest runs both in one pass. */
    static void processInSeries (StateVariableFilter& first, StateVariableFilter& second, float* left, float* right,
                                 int32_t numSamples) noexcept;

    void setResonance (float x) noexcept;
    void setShelfGain (float v) noexcept { shelfGainRamp.setTarget (v); }
    void setQ (float newQ) noexcept;
    void setCutoffPitch (float midiNote) noexcept;
    void setFilter (int32_t newType, float newCutoff, float newResonance, float newShelfGain) noexcept;
    void setRampTime (float seconds) noexcept;
    float processSampleRamped (float sample, int32_t channel) noexcept;
    void processChannel (float* data, int32_t numSamples, int32_t channel) noexcept;

    /** A first-order estimate of the low- or high-pass response in dB at a frequency; -100
        for the other types. */
    float getMagnitudeDb (float frequencyHz) const noexcept;

    int32_t getType() const noexcept { return type; }
    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    float getQ() const noexcept { return q; }
    float getMaxCutoff() const noexcept { return maxCutoff; }
    float getDamping() const noexcept { return r; }
    const RampedValue<float>& getCutoffRamp() const noexcept { return cutoffRamp; }

private:
    void deriveRamps() noexcept;
    void takeRampTargets() noexcept;
    void advanceRamps() noexcept;
    bool isRamping() const noexcept;

    /** The coefficients of a filter whose ramps rest, as one tick uses them. */
    struct Steady
    {
        float feedback, inverseNormaliser, gain, twoR, fourR, shelf;

        template <int32_t outputType>
        float tick (float x, float& s1, float& s2) const noexcept;
    };

    Steady steady() const noexcept;

    /** The block's frames after the ramps have come to rest, for one output type. */
    template <int32_t outputType>
    void processSteady (float* left, float* right, int32_t numSamples) noexcept;

    int32_t type = lowPass;
    float cutoff = 1000.0f;
    float resonance = 0.5f;
    float q = 1.0f;
    float shelfGain = 0.01f; // the shelf ramp's resting value until something sets it
    double sampleRate = 44100.0;
    float g = 1.0f;
    float r = 1.0f;
    float k = 0.0f;
    float z1[2] {};
    float z2[2] {};
    RampedValue<float> cutoffRamp;
    RampedValue<float> resonanceRamp;
    RampedValue<float> shelfGainRamp;
    float maxCutoff = 22000.0f;
    float rampSeconds = 0.01f;
};
} // namespace halvex
