#include "plugin/dsp/LfoVowel.h"

#include <cmath>

namespace
{
constexpr float lowestRate = 0.01f;

int64_t positiveModulo (int64_t value, int64_t divisor) noexcept
{
    const int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}
} // namespace

LfoVowel::LfoVowel() : random (std::make_unique<juce::Random>())
{
    updateIncrement();
    amplitudeRamp.setTarget (1.0f);
}

LfoVowel::~LfoVowel() = default;

void LfoVowel::updateIncrement() noexcept
{
    increment = (float) (pointsPerStep * rate / sampleRate);
}

void LfoVowel::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateIncrement();
    amplitudeRamp.prepare (sampleRate, 0.01);
}

void LfoVowel::setRate (float hz) noexcept
{
    if (hz == rate || ! std::isfinite (hz))
        return;

    rate = hz <= 0.0f ? lowestRate : hz;
    updateIncrement();
}

void LfoVowel::setRateDirect (float hz) noexcept
{
    rate = std::isfinite (hz) && hz > 0.0f ? hz : 0.0f;
    updateIncrement();
}

void LfoVowel::setTempoSync (float bpm, float multiplier) noexcept
{
    const float hz = bpm / 240.0f * multiplier;

    if (! std::isfinite (hz))
        return;

    rate = hz <= 0.0f ? lowestRate : hz;
    updateIncrement();
}

void LfoVowel::setHighestStep (int highest) noexcept
{
    highestStep = juce::jmax (0, highest);
    step = juce::jmin (step, highestStep);
}

void LfoVowel::setStepDivisor (int divisor) noexcept
{
    // The output divides by divisor - 1.
    stepDivisor = juce::jmax (2, divisor);
}

void LfoVowel::moveStep (int mode) noexcept
{
    switch (mode)
    {
        case randomStep: step = random->nextInt (highestStep + 1); break;
        case up: step = step >= highestStep ? 0 : step + 1; break;
        case down: step = step <= 0 ? highestStep : step - 1; break;

        case upAndDown:
        case downAndUp:
            if (highestStep == 0)
                break;

            if (movingUp && step >= highestStep)
                movingUp = false;
            else if (! movingUp && step <= 0)
                movingUp = true;

            step += movingUp ? 1 : -1;
            break;

        default: break;
    }
}

float LfoVowel::output() const noexcept
{
    const auto folded = positiveModulo (step + stepOffset, stepDivisor);
    return (float) folded / (float) (stepDivisor - 1);
}

float LfoVowel::tick (int mode) noexcept
{
    phase += increment;

    if (phase >= pointsPerStep)
    {
        phase = std::fmod (phase, pointsPerStep);
        moveStep (mode);
    }

    return output();
}

void LfoVowel::sync (double positionInSamples, int mode) noexcept
{
    syncPosition = std::isfinite (positionInSamples) && positionInSamples > 0.0 ? positionInSamples : 0.0;

    const double points = syncPosition * increment;
    const double steps = std::floor (points / pointsPerStep);
    phase = (float) (points - steps * pointsPerStep);

    const auto moves = (int64_t) steps;
    const int64_t highest = highestStep;

    switch (mode)
    {
        case up: step = (int) positiveModulo (moves, highest + 1); break;
        case down: step = (int) positiveModulo (-moves, highest + 1); break;

        case upAndDown:
        case downAndUp:
        {
            if (highest == 0)
            {
                step = 0;
                break;
            }

            // One round trip is 2 * highest moves; upAndDown begins it at 0, downAndUp at the top.
            const auto k = positiveModulo (moves, 2 * highest);
            const auto climb = k <= highest ? k : 2 * highest - k;
            step = (int) (mode == upAndDown ? climb : highest - climb);
            movingUp = mode == upAndDown ? k < highest : k >= highest;
            break;
        }

        default: break;
    }
}
