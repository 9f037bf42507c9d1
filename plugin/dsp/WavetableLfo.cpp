/*
 * Builds the waveform tables and runs the oscillator's rate, sync and counter logic around the
 * inline per-sample step. The constructor fills the tables and increments; prepare sets the sample
 * rate, the 100 Hz output smoother and the amplitude ramp; each rate setter recomputes all three
 * increments. sync arms a countdown that the inline startPosition consumes one tick at a time, and
 * advance600 and advanceCustom step the same phase member as the table oscillator under their own
 * wrap rules.
 */
#include "plugin/dsp/WavetableLfo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float lowestRate = 0.01f;
constexpr int constantTableIndex = 5;

// A tick's phase never wraps more than one cycle unless the rate is far above the sample rate;
// beyond this a bipolar tick starts the cycle again instead of skipping whole cycles.
constexpr float bipolarRestartPhase = 2.0f * (float) WavetableLfo::tableSize;

// The custom counter's position is read as a 32-bit index.
constexpr float longestCustomLength = (float) (1 << 30);

// One-pole feedback e^(-2 pi fc/fs): 100 Hz at 44.1 kHz gives about 0.986, while the constructor's
// 0.45 gives about 0.059, almost no smoothing before prepare.
double smootherFeedbackFor (double cutoffOverSampleRate) noexcept { return std::exp (-twoPi * cutoffOverSampleRate); }
} // namespace

WavetableLfo::WavetableLfo()
    : smoothInput (1.0 - smootherFeedbackFor (0.45)), smoothFeedback (smootherFeedbackFor (0.45))
{
    for (int type = sine; type <= randomSteps; ++type)
        generateTable (type);

    updateIncrements();
    amplitudeRamp.setTarget (1.0f);
}

void WavetableLfo::generateTable (int type) noexcept
{
    if (type == randomSteps)
    {
        refillRandomTable();
        return;
    }

    if (type == constantTable)
    {
        // fill also covers the guard point, so all 1025 points read -1.
        tables[constantTableIndex].fill (-1.0f);
        return;
    }

    if (type < sine || type > square)
        return;

    auto& table = tables[(size_t) type];

    for (int k = 0; k < tableSize; ++k)
    {
        const float x = (float) k;
        float& point = table[(size_t) k];

        switch (type)
        {
            case sine: point = (float) std::sin (twoPi * k / tableSize); break;
            case triangle:
                // Quarter-cycle ramps: 1 at k = 256, 0 at 512, -1 at 768, rising toward 0 by 1023.
                point = k < 256 ? x / 256.0f
                        : k < 512 ? (512.0f - x) / 256.0f
                        : k < 768 ? -(x - 512.0f) / 256.0f
                                  : -(1024.0f - x) / 256.0f;
                break;
            case saw: point = -1.0f + 2.0f * x / 1023.0f; break;
            default: point = k < 512 ? 1.0f : -1.0f; break;
        }
    }

    // The right neighbour of the last point closes the cycle (sin (2 pi) for the sine).
    table[tableSize] = type == sine ? (float) std::sin (twoPi) : 0.0f;
}

void WavetableLfo::refillRandomTable() noexcept
{
    const float first = 2.0f * random.nextFloat() - 1.0f;
    const float second = 2.0f * random.nextFloat() - 1.0f;
    auto& table = tables[randomSteps];
    // Points 0..511 take the first step and the rest, guard point included, the second; step
    // refills both at each wrap.
    std::fill (table.begin(), table.begin() + tableSize / 2, first);
    std::fill (table.begin() + tableSize / 2, table.end(), second);
}

void WavetableLfo::seedRandomSteps (juce::int64 seed) noexcept
{
    random.setSeed (seed);
    refillRandomTable();
}

void WavetableLfo::updateIncrements() noexcept
{
    increment = (float) (tableSize * rate / sampleRate);
    increment600 = (float) (600.0 * rate / sampleRate);
    customIncrement = (float) (customLength * rate / sampleRate);
}

void WavetableLfo::prepare (double newSampleRate) noexcept
{
    rate = rateSetting;
    sampleRate = newSampleRate;
    updateIncrements();
    amplitudeRamp.prepare (sampleRate, 0.01);

    const double e = smootherFeedbackFor (100.0 / sampleRate);
    smoothFeedback = e;
    smoothInput = 1.0 - e;
}

void WavetableLfo::setRate (float hz) noexcept
{
    if (hz == rateSetting || ! std::isfinite (hz))
        return;

    // A NaN is stopped by isfinite; 0 or a negative rate becomes 0.01 Hz.
    rate = rateSetting = hz <= lowestRate ? lowestRate : hz;
    updateIncrements();
}

void WavetableLfo::setRateDirect (float hz) noexcept
{
    rate = rateSetting = std::isfinite (hz) && hz > 0.0f ? hz : 0.0f;
    updateIncrements();
}

void WavetableLfo::setTempoSync (bool force, float bpm, float multiplier) noexcept
{
    if (! force && bpm == tempoBpm && multiplier == tempoMultiplier)
        return;

    tempoBpm = bpm;
    tempoMultiplier = multiplier;

    // 120 bpm at multiplier 1 gives 0.5 Hz.
    const float hz = bpm / 240.0f * multiplier;

    if (hz != rateSetting)
        setRate (hz);
}

void WavetableLfo::setStartPhase (int newStartPhase) noexcept
{
    startPhase = juce::jlimit (0, tableSize - 1, newStartPhase);
}

void WavetableLfo::sync (int32_t samples) noexcept
{
    syncCountdown = std::max (0, samples);

    // At 1 Hz and 44.1 kHz (increment about 0.0232) with samples 1000 and startPhase 0: cycles
    // 0.0227, phaseOfFraction 23, phase 1001. The 1000 counted ticks carry it about 23.2 further,
    // just past the cycle's end, and the next tick, with the countdown at 0, reads startPhase.
    const double cycles = (double) syncCountdown * increment / tableSize;
    const int phaseOfFraction = (int) ((cycles - std::floor (cycles)) * tableSize);
    phase = (float) ((tableSize - phaseOfFraction + startPhase) % tableSize);
}

void WavetableLfo::tickBlock (int waveform, float* out, int numSamples) noexcept
{
    int i = 0;

    // Single ticks until the state turns steady, such as when a sync countdown runs out; a Stepper
    // does the rest and finish hands its state back.
    for (; i < numSamples && ! isSteady (waveform); ++i)
        out[i] = tick (waveform);

    if (i == numSamples)
        return;

    Stepper stepper (*this, waveform);

    for (; i < numSamples; ++i)
        out[i] = stepper.next();

    stepper.finish();
}

float WavetableLfo::tickBipolar (int waveform) noexcept
{
    float p = startPosition();

    // More than two cycles ahead restarts at 0 rather than being reduced with fmod in step: 3000
    // gives 0, not 952.
    if (p > bipolarRestartPhase)
        p = 0.0f;

    if (! step (waveform, p))
        return lastOutput;

    lastOutput = (float) smoothState * amplitudeRamp.getNextValue();
    return lastOutput;
}

float WavetableLfo::tickBlended (int waveform) noexcept
{
    if (! step (waveform, startPosition()))
        return lastOutput;

    // The random waveform rests on its current step at the start phase, like every other one.
    const float resting = (readTable (waveform, startPhase, 0.0f) + 1.0f) * 0.5f;
    const float amount = amplitudeRamp.getNextValue();
    // Amount 0.25, resting 0.5 and moving 1.0 give 0.625.
    lastOutput = (1.0f - amount) * resting + amount * unipolarState();
    return lastOutput;
}

void WavetableLfo::advance (int waveform, int n) noexcept
{
    // Steps from phase directly, so the sync countdown is left alone; an unknown waveform still
    // moves the phase.
    for (int k = 0; k < n; ++k)
        if (step (waveform, phase))
            lastOutput = unipolarState();
}

void WavetableLfo::advance600() noexcept
{
    // Past 700 the counter restarts at 0, otherwise one period comes off: 650 becomes 50.
    if (phase > 700.0f)
        phase = 0.0f;
    else if (phase >= 600.0f)
        phase -= 600.0f;

    lastIndex = (int32_t) phase;
    phase += increment600;
}

float WavetableLfo::advanceCustom (float length) noexcept
{
    // 0, negative, NaN and lengths above 2^30 change nothing.
    if (! (length > 0.0f && length <= longestCustomLength))
        return lastOutput;

    if (length != customLength)
    {
        customLength = length;
        customIncrement = (float) (rate * (double) length / sampleRate);
    }

    if (phase >= length)
        phase = std::fmod (phase, length);

    lastIndex = (int32_t) phase;
    lastFraction = phase - (float) lastIndex;
    phase += customIncrement;
    return lastOutput;
}
