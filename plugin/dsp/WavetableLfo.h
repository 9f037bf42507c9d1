#pragma once

#include "framework/parameters/RampedValue.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>

/** Table LFO over 1024-point waveforms with a one-pole output smoother and an amplitude ramp.
    Output range 0..amplitude. Each instance draws its random steps from its own, randomly seeded
    generator, so two LFOs built together never move in lockstep.

    Besides the free-running tick it can follow the host's tempo (setTempoSync), land on a chosen
    table position after a given number of samples (sync), and drive counters of other periods
    (advance600, advanceCustom) at the same rate. */
class WavetableLfo
{
public:
    enum Waveform
    {
        sine = 0,
        triangle = 1,
        saw = 2,
        square = 3,
        randomSteps = 4,
        squareAlt = 5,
        sawAlt = 6,
        invertedSaw = 7,
        invertedTriangle = 8,
        invertedSawAlt = 9
    };

    /** Tables that generateTable can rebuild: the five waveforms, and a constant -1. */
    enum TableType
    {
        constantTable = 99
    };

    static constexpr int tableSize = 1024;
    static constexpr int numTables = 6;

    WavetableLfo();

    void prepare (double sampleRate) noexcept;

    /** Ignored when unchanged; at or below 0.01 Hz becomes 0.01 Hz. */
    void setRate (float hz) noexcept;

    /** As setRate, without the comparison and without the 0.01 Hz floor: 0 Hz freezes the phase.
        A negative or non-finite rate also freezes it, since the phase must never run backwards
        out of the table. */
    void setRateDirect (float hz) noexcept;

    /** One cycle per bar of 4/4 at the multiplier 1: bpm / 240 * multiplier Hz. Nothing happens
        when the tempo and multiplier are unchanged, unless forced. */
    void setTempoSync (bool force, float bpm, float multiplier) noexcept;

    /** Rebuilds one table: 0 sine, 1 triangle, 2 saw, 3 square, 4 two new random steps, 99 the
        constant table (-1 everywhere); any other type does nothing. */
    void generateTable (int type) noexcept;

    /** Starts the random steps over from the given seed (fresh steps in the random table), so
        that a render through the HQ stage can be repeated. */
    void seedRandomSteps (juce::int64 seed) noexcept;

    /** Table position that sync lands on, 0..1023. */
    void setStartPhase (int newStartPhase) noexcept;

    /** Sets the phase so that after `samples` ticks it arrives at a whole cycle, and then jumps
        exactly to the start phase: the LFO lines up with a bar that begins `samples` from now. */
    void sync (int32_t samples) noexcept;

    /** One sample, 0..amplitude. */
    float tick (int waveform) noexcept;

    /** Whether a tick with this waveform is steady: no sync countdown runs, the amplitude rests,
        the waveform is known and the phase runs forwards from 0 or beyond. Only then may a
        Stepper run it. */
    bool isSteady (int waveform) const noexcept
    {
        return syncCountdown < 0 && ! amplitudeRamp.isRamping() && isKnownWaveform (waveform) && phase >= 0.0f
               && increment >= 0.0f;
    }

    /** Steady ticks with the oscillator's state copied into locals that the compiler keeps in
        registers, so a caller can step several oscillators side by side in one loop and their
        chains of glides overlap. Each next() gives what tick would; finish() hands the state back. */
    class Stepper
    {
    public:
        Stepper (WavetableLfo& oscillator, int waveformToRun) noexcept;

        float next() noexcept;
        void finish() noexcept;

    private:
        WavetableLfo* lfo;
        int waveform;
        float amplitude;
        float increment;
        double feedback;
        double input;
        double state;
        float phase;
        int32_t index;
        float fraction;
        float output;
    };

    /** As many ticks in a row, written to out. */
    void tickBlock (int waveform, float* out, int numSamples) noexcept;

    /** One sample, -amplitude..amplitude. */
    float tickBipolar (int waveform) noexcept;

    /** One sample that the amplitude ramp crossfades from the waveform's resting value (its value
        at the start phase, 0..1) to the moving output (0..1): at amplitude 0 the output stands
        still instead of falling to 0. */
    float tickBlended (int waveform) noexcept;

    /** Runs the oscillator and its smoother n samples ahead without the sync countdown and the
        amplitude; getLastOutput then holds the unipolar output. */
    void advance (int waveform, int n) noexcept;

    /** Steps a 600-point counter at the LFO's rate; getLastIndex holds its position. */
    void advance600() noexcept;

    /** Steps a counter of the given period at the LFO's rate (getLastIndex, getLastFraction) and
        returns the last output. */
    float advanceCustom (float length) noexcept;

    float getRate() const noexcept { return rate; }
    float getPhase() const noexcept { return phase; }
    float getIncrement() const noexcept { return increment; }
    float getIncrement600() const noexcept { return increment600; }
    float getCustomIncrement() const noexcept { return customIncrement; }
    double getSmoothFeedback() const noexcept { return smoothFeedback; }
    float getLastOutput() const noexcept { return lastOutput; }
    int32_t getLastIndex() const noexcept { return lastIndex; }
    float getLastFraction() const noexcept { return lastFraction; }
    int32_t getSyncCountdown() const noexcept { return syncCountdown; }
    int32_t getStartPhase() const noexcept { return startPhase; }

    /** Table value at a point, before smoothing (tests and displays). */
    float getTableValue (int table, int point) const noexcept { return tables[(size_t) table][(size_t) point]; }

    /** Output amplitude; the HQ stage aims it at its own depth. */
    halvex::RampedFloat amplitudeRamp;

private:
    using Table = std::array<float, tableSize + 1>;

    void refillRandomTable() noexcept;
    void updateIncrements() noexcept;
    float readTable (int waveform, int index, float fraction) const noexcept;
    static bool isKnownWaveform (int waveform) noexcept;

    /** Phase, table read and smoother of one sample; false for an unknown waveform. */
    bool step (int waveform, float startPosition) noexcept;
    float startPosition() noexcept;
    float unipolarState() const noexcept { return ((float) smoothState + 1.0f) * 0.5f; }

    double smoothInput;
    double smoothFeedback;
    double smoothState = 0.0;
    float phase = 0.0f;
    float lastOutput = 0.0f;
    float customLength = 226800.0f;
    int32_t startPhase = 0;
    float rate = 1.0f;
    double sampleRate = 44100.0;
    float increment = 0.0f;
    float increment600 = 0.0f;
    float customIncrement = 0.0f;
    std::array<Table, numTables> tables {};
    int32_t lastIndex = 0;
    float lastFraction = 0.0f;
    float rateSetting = 1.0f;
    float tempoBpm = 120.123f;
    float tempoMultiplier = 1.0f;
    juce::Random random;
    int32_t syncCountdown = 0;
};

// The per-sample path, inline: the HQ stage ticks three of these for every frame.

inline bool WavetableLfo::isKnownWaveform (int waveform) noexcept
{
    return waveform >= sine && waveform <= invertedSawAlt;
}

inline float WavetableLfo::readTable (int waveform, int index, float fraction) const noexcept
{
    const auto interpolate = [&] (int table)
    {
        const auto& t = tables[(size_t) table];
        return (1.0f - fraction) * t[(size_t) index] + fraction * t[(size_t) index + 1];
    };

    switch (waveform)
    {
        case sine: return interpolate (sine);
        case triangle: return interpolate (triangle);
        case saw:
        case sawAlt: return interpolate (saw);
        case square:
        case squareAlt: return interpolate (square);
        case randomSteps: return tables[randomSteps][(size_t) index];
        case invertedSaw:
        case invertedSawAlt: return -interpolate (saw);
        case invertedTriangle: return -interpolate (triangle);
        default: return 0.0f;
    }
}

inline float WavetableLfo::startPosition() noexcept
{
    if (syncCountdown == 0)
    {
        syncCountdown = -1;
        return (float) startPhase;
    }

    if (syncCountdown > 0)
        --syncCountdown;

    return phase;
}

inline bool WavetableLfo::step (int waveform, float p) noexcept
{
    if (p >= (float) tableSize)
    {
        if (waveform == randomSteps)
            refillRandomTable();

        // One subtraction for any sane rate; fmod keeps a rate above the sample rate in the table.
        p = std::fmod (p, (float) tableSize);
    }

    const int i = (int) std::floor (p);
    const float fraction = p - (float) i;
    lastIndex = i;
    lastFraction = fraction;
    phase = p + increment;

    if (! isKnownWaveform (waveform))
        return false;

    smoothState = smoothState * smoothFeedback + (double) readTable (waveform, i, fraction) * smoothInput;
    return true;
}

inline float WavetableLfo::tick (int waveform) noexcept
{
    if (! step (waveform, startPosition()))
        return lastOutput;

    lastOutput = unipolarState() * amplitudeRamp.getNextValue();
    return lastOutput;
}

inline WavetableLfo::Stepper::Stepper (WavetableLfo& oscillator, int waveformToRun) noexcept
    : lfo (&oscillator),
      waveform (waveformToRun),
      amplitude (oscillator.amplitudeRamp.target), // what getNextValue gives at rest
      increment (oscillator.increment),
      feedback (oscillator.smoothFeedback),
      input (oscillator.smoothInput),
      state (oscillator.smoothState),
      phase (oscillator.phase),
      index (oscillator.lastIndex),
      fraction (oscillator.lastFraction),
      output (oscillator.lastOutput)
{
}

inline float WavetableLfo::Stepper::next() noexcept
{
    // step and tick, on the copies.
    float p = phase;

    if (p >= (float) tableSize)
    {
        if (waveform == randomSteps)
            lfo->refillRandomTable();

        p = std::fmod (p, (float) tableSize);
    }

    // The phase is never negative here, so truncation is the floor.
    index = (int) p;
    fraction = p - (float) index;
    phase = p + increment;
    state = state * feedback + (double) lfo->readTable (waveform, index, fraction) * input;
    output = ((float) state + 1.0f) * 0.5f * amplitude;
    return output;
}

inline void WavetableLfo::Stepper::finish() noexcept
{
    lfo->smoothState = state;
    lfo->phase = phase;
    lfo->lastIndex = index;
    lfo->lastFraction = fraction;
    lfo->lastOutput = output;
}
