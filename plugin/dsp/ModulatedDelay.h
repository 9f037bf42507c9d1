#pragma once

#include "framework/parameters/RampedValue.h"
#include "plugin/dsp/DelayRingBuffer.h"
#include "plugin/dsp/SineLfo.h"
#include "plugin/dsp/WavetableLfo.h"

#include <cstdint>

/** Stereo delay of a few samples whose length follows a sine LFO, whose rate in turn wanders
    with a smoothed random LFO: the slow, irregular pitch wobble of the HQ stage. */
class ModulatedDelay
{
public:
    static constexpr int32_t ringSize = 400;
    static constexpr float baseDelaySamples = 3.0f;

    ModulatedDelay();

    void prepare (double sampleRate) noexcept;

    void setRate (float hz) noexcept;
    void setDepth (float depth) noexcept;

    /** One frame, in place. While amountRamp rests at 0 the frame passes unchanged, but the
        oscillators and the delay memory keep running. */
    void process (float& left, float& right) noexcept;

    /** What one frame's oscillators give: the read position's distance behind the last write,
        and whether the delayed signal replaces the frame. */
    struct Control
    {
        float delay;
        bool wet;
    };

    /** The first half of process: advances the ramps and oscillators one frame. It does not
        depend on the signal, so a caller may run it beside other per-frame work and apply the
        controls afterwards, in the same order, with processBlockWith. */
    Control nextControl() noexcept;

    /** As many nextControl calls in a row, with the same results: the oscillators step through
        the block first, and the sines of all their phases are taken together. */
    void nextControls (Control* controls, int numFrames) noexcept;

    /** The second half of process over a block, one control per frame. */
    void processBlockWith (float* left, float* right, int numSamples, const Control* controls) noexcept;

    void clear() noexcept;

    int32_t getMaxModulation() const noexcept { return maxModulation; }
    float getLastDelay() const noexcept { return lastDelay; }
    float getLastLfoValue() const noexcept { return lastLfoValue; }
    const halvex::RampedFloat& getDepthRamp() const noexcept { return depthRamp; }
    const halvex::RampedFloat& getRateRamp() const noexcept { return rateRamp; }
    float getSineFrequency() const noexcept { return sineLfo.getFrequency(); }

    /** 4-point, third-order Hermite (Catmull-Rom) interpolation between y1 and y2. */
    static double hermite (double y0, double y1, double y2, double y3, double fraction) noexcept;

    /** Random source of the sine LFO's rate; the processor prepares it. */
    WavetableLfo rateModulator;
    /** Wet amount: the delay acts while its value is above 0. */
    halvex::RampedFloat amountRamp;

private:
    void delayFrame (float& left, float& right, Control control) noexcept;

    SineLfo sineLfo;
    DelayRingBuffer left, right;
    halvex::RampedFloat rateRamp;
    halvex::RampedFloat depthRamp;
    double sampleRate = 44100.0;
    int32_t maxModulation = 1;
    float rateRequest = 2.0f;
    float depthRequest = 0.5f;
    float lastLfoValue = 0.0f;
    float lastDelay = 0.0f;
};

inline void ModulatedDelay::setRate (float hz) noexcept
{
    rateRequest = hz;
    rateRamp.setTarget (hz);
}

inline void ModulatedDelay::setDepth (float depth) noexcept
{
    depthRequest = depth;
    depthRamp.setTarget (depth);
}

inline ModulatedDelay::Control ModulatedDelay::nextControl() noexcept
{
    const float amount = amountRamp.getNextValue();

    if (amount > 0.0f)
    {
        setDepth (0.05f * amount);
        setRate (rateModulator.tick (WavetableLfo::randomSteps) + 0.2f);
    }

    // The rate target moves every frame, so the ramp restarts each time: the sine's frequency
    // follows the random rate through a one-pole glide.
    if (rateRamp.isRamping())
        sineLfo.setFrequency (rateRamp.getNextValue());

    lastLfoValue = sineLfo.tick();
    const float depth = depthRamp.getNextValue();
    lastDelay = (float) maxModulation * (lastLfoValue * depth) + baseDelaySamples;
    return { lastDelay, amount > 0.0f };
}
