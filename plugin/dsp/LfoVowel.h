#pragma once

#include "framework/parameters/RampedValue.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** Stepped LFO: a phase of 256 points per step, and at every step a move of the current step
    (0..highest) by the mode. The output is the step, shifted by an offset and folded into a
    divisor, as a fraction 0..1: ((step + offset) mod divisor) / (divisor - 1). */
class LfoVowel
{
public:
    enum Mode
    {
        randomStep = 4,
        up = 10,        // 0, 1, .. highest, 0, 1, ..
        down = 11,      // 0, highest, .. 1, 0, highest, ..
        upAndDown = 12, // 0, 1, .. highest, .. 1, 0, 1, ..
        downAndUp = 13  // highest, .. 1, 0, 1, .. highest, ..
    };

    static constexpr float pointsPerStep = 256.0f;

    LfoVowel();
    virtual ~LfoVowel();

    void prepare (double sampleRate) noexcept;

    /** Ignored when unchanged; at or below 0 Hz becomes 0.01 Hz. */
    void setRate (float hz) noexcept;

    /** Without the comparison and the floor: 0 Hz holds the current step. A negative or
        non-finite rate holds it as well. */
    void setRateDirect (float hz) noexcept;

    /** One step per bar of 4/4 at the multiplier 1: bpm / 240 * multiplier Hz, at or below 0
        giving 0.01 Hz. */
    void setTempoSync (float bpm, float multiplier) noexcept;

    /** Places the LFO where it would stand had it run in `mode` from the start of the timeline,
        `positionInSamples` ago: its phase, its step and its direction. The random mode keeps its
        step and only lines up the phase. */
    void sync (double positionInSamples, int mode) noexcept;

    /** Advances one sample and returns the output, 0..1. Modes other than those above hold the
        step. */
    float tick (int mode) noexcept;

    /** The highest step, 0 or more; the current step is kept within it. */
    void setHighestStep (int highest) noexcept;
    /** 2 or more. */
    void setStepDivisor (int divisor) noexcept;
    void setStepOffset (int offset) noexcept { stepOffset = offset; }

    int getStep() const noexcept { return step; }
    float getPhase() const noexcept { return phase; }
    float getRate() const noexcept { return rate; }
    float getIncrement() const noexcept { return increment; }
    double getSyncPosition() const noexcept { return syncPosition; }

    /** Depth for the owner to scale the output with; tick itself returns the plain step value. */
    halvex::RampedFloat amplitudeRamp;

private:
    void updateIncrement() noexcept;
    void moveStep (int mode) noexcept;
    float output() const noexcept;

    float phase = 0.0f;
    int stepDivisor = 10;
    int step = 0;
    int stepOffset = 0;
    int highestStep = 1;
    bool movingUp = true;
    float rate = 1.0f;
    double sampleRate = 44100.0;
    float increment = 0.0f;
    std::unique_ptr<juce::Random> random;
    double syncPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE (LfoVowel)
};
