#include "plugin/dsp/SimpleEnvelopeFollower.h"

#include <cmath>

SimpleEnvelopeFollower::SimpleEnvelopeFollower (double newSampleRate) noexcept : sampleRate (newSampleRate) {}

float SimpleEnvelopeFollower::coefficientFor (double ms, double rate) noexcept
{
    const double samples = ms * rate * 0.001;

    // exp (-1 / samples) would exceed 1 for a negative time and the envelope would grow without end.
    if (! (samples > 0.0))
        return 0.0f;

    return (float) std::exp (-1.0 / samples);
}

void SimpleEnvelopeFollower::reset() noexcept
{
    lastInput = envelope = attackCoefficient = releaseCoefficient = 0.0f;
}

void SimpleEnvelopeFollower::setAttackRelease (double attackMs, double releaseMs) noexcept
{
    attackCoefficient = coefficientFor (attackMs, sampleRate);
    releaseCoefficient = coefficientFor (releaseMs, sampleRate);
}

float SimpleEnvelopeFollower::process (float x) noexcept
{
    const float magnitude = std::abs (x);
    lastInput = magnitude;

    const float coefficient = magnitude > envelope ? attackCoefficient : releaseCoefficient;
    envelope = magnitude + (envelope - magnitude) * coefficient;
    return envelope;
}
