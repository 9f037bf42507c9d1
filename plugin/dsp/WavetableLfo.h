#pragma once

#include "framework/parameters/RampedValue.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** Table LFO over 1024-point waveforms with a one-pole output smoother and an amplitude ramp.
    Output range 0..amplitude. Each instance draws its random steps from its own, randomly seeded
    generator, so two LFOs built together never move in lockstep. */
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

    static constexpr int tableSize = 1024;

    WavetableLfo();

    void prepare (double sampleRate) noexcept;

    /** Ignored when unchanged; at or below 0.01 Hz becomes 0.01 Hz. */
    void setRate (float hz) noexcept;

    float tick (int waveform) noexcept;

    float getRate() const noexcept { return rate; }
    float getPhase() const noexcept { return phase; }
    float getIncrement() const noexcept { return increment; }
    double getSmoothFeedback() const noexcept { return smoothFeedback; }

    /** Table value at a point, before smoothing (tests and displays). */
    float getTableValue (int table, int point) const noexcept { return tables[(size_t) table][(size_t) point]; }

    /** Output amplitude; the HQ stage aims it at its own depth. */
    halvex::RampedFloat amplitudeRamp;

private:
    using Table = std::array<float, tableSize + 1>;

    void buildTables() noexcept;
    void refillRandomTable() noexcept;
    void updateIncrement() noexcept;
    float readTable (int waveform, int index, float fraction) const noexcept;

    double smoothInput;
    double smoothFeedback;
    double smoothState = 0.0;
    float phase = 0.0f;
    float lastOutput = 0.0f;
    float rate = 1.0f;
    double sampleRate = 44100.0;
    float increment = 0.0f;
    std::array<Table, 5> tables {};
    float rateSetting = 1.0f;
    juce::Random random;
};
