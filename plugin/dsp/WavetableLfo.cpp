#include "plugin/dsp/WavetableLfo.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float lowestRate = 0.01f;

double smootherFeedbackFor (double cutoffOverSampleRate) noexcept { return std::exp (-twoPi * cutoffOverSampleRate); }
} // namespace

WavetableLfo::WavetableLfo()
    : smoothInput (1.0 - smootherFeedbackFor (0.45)), smoothFeedback (smootherFeedbackFor (0.45))
{
    buildTables();
    updateIncrement();
    amplitudeRamp.setTarget (1.0f);
}

void WavetableLfo::buildTables() noexcept
{
    for (int k = 0; k < tableSize; ++k)
    {
        const auto i = (size_t) k;
        const float x = (float) k;
        tables[sine][i] = (float) std::sin (twoPi * k / tableSize);
        tables[triangle][i] = k < 256 ? x / 256.0f
                              : k < 512 ? (512.0f - x) / 256.0f
                              : k < 768 ? -(x - 512.0f) / 256.0f
                                        : -(1024.0f - x) / 256.0f;
        tables[saw][i] = -1.0f + 2.0f * x / 1023.0f;
        tables[square][i] = k < 512 ? 1.0f : -1.0f;
    }

    tables[sine][tableSize] = (float) std::sin (twoPi);
    tables[triangle][tableSize] = 0.0f;
    tables[saw][tableSize] = 0.0f;
    tables[square][tableSize] = 0.0f;
    refillRandomTable();
}

void WavetableLfo::refillRandomTable() noexcept
{
    const float first = 2.0f * random.nextFloat() - 1.0f;
    const float second = 2.0f * random.nextFloat() - 1.0f;
    auto& table = tables[randomSteps];
    std::fill (table.begin(), table.begin() + tableSize / 2, first);
    std::fill (table.begin() + tableSize / 2, table.end(), second);
}

void WavetableLfo::updateIncrement() noexcept
{
    increment = (float) (tableSize * rate / sampleRate);
}

void WavetableLfo::prepare (double newSampleRate) noexcept
{
    rate = rateSetting;
    sampleRate = newSampleRate;
    updateIncrement();
    amplitudeRamp.prepare (sampleRate, 0.01);

    const double e = smootherFeedbackFor (100.0 / sampleRate);
    smoothFeedback = e;
    smoothInput = 1.0 - e;
}

void WavetableLfo::setRate (float hz) noexcept
{
    if (hz == rateSetting)
        return;

    rate = rateSetting = hz <= lowestRate ? lowestRate : hz;
    updateIncrement();
}

float WavetableLfo::readTable (int waveform, int index, float fraction) const noexcept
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

float WavetableLfo::tick (int waveform) noexcept
{
    float p = phase;

    if (p >= (float) tableSize)
    {
        if (waveform == randomSteps)
            refillRandomTable();

        p -= (float) tableSize;
    }

    const int i = (int) std::floor (p);
    const float fraction = p - (float) i;
    phase = p + increment;

    if (waveform < sine || waveform > invertedSawAlt)
        return lastOutput;

    const float v = readTable (waveform, i, fraction);
    smoothState = smoothState * smoothFeedback + (double) v * smoothInput;

    const float unipolar = ((float) smoothState + 1.0f) * 0.5f;
    lastOutput = unipolar * amplitudeRamp.getNextValue();
    return lastOutput;
}
