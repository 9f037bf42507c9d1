#include "plugin/dsp/EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double shortestTimeMs = 0.01;

double limitTime (double ms) noexcept { return ms <= 0.0 ? shortestTimeMs : ms; }

double incrementFor (double ms, double sampleRate) noexcept
{
    const double denominator = ms * 0.001 * sampleRate;
    return denominator > 0.0 ? 1.0 / denominator : 1.0;
}
} // namespace

double EnvelopeFollower::coefficientFor (double ms, double rate) noexcept
{
    return std::pow (0.01, 1.0 / (ms * rate / 1000.0));
}

EnvelopeFollower::EnvelopeFollower()
{
    updateAttack();
    updateRelease();
    gainRamp.length = 44;
    gainRamp.setTarget (1.0f);
}

void EnvelopeFollower::updateAttack() noexcept
{
    attackMs = limitTime (attackMs);
    attackCoefficient = coefficientFor (attackMs, sampleRate);
    attackIncrement = incrementFor (attackMs, sampleRate);
}

void EnvelopeFollower::updateRelease() noexcept
{
    releaseMs = limitTime (releaseMs);
    releaseCoefficient = coefficientFor (releaseMs, sampleRate);
    releaseIncrement = incrementFor (releaseMs, sampleRate);
}

void EnvelopeFollower::prepare (int32_t newSampleRate, double newAttackMs, double newReleaseMs, float gain) noexcept
{
    sampleRate = newSampleRate;
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    updateAttack();
    updateRelease();
    gainRamp.prepare (sampleRate, 0.001);
    gainRamp.setTarget (gain);
}

void EnvelopeFollower::reset() noexcept
{
    envelope[0].store (0.0, std::memory_order_relaxed);
    envelope[1].store (0.0, std::memory_order_relaxed);
    updateAttack();
    updateRelease();
}

void EnvelopeFollower::setAttack (double ms) noexcept
{
    attackMs = ms;
    updateAttack();
}

void EnvelopeFollower::setRelease (double ms) noexcept
{
    releaseMs = ms;
    updateRelease();
}

double EnvelopeFollower::nextEnvelope (double e, float x) const noexcept
{
    const double a = std::abs ((double) x);
    return a + (e - a) * (a > e ? attackCoefficient : releaseCoefficient);
}

double EnvelopeFollower::step (int channel, float x) noexcept
{
    const double e = nextEnvelope (envelope[channel].load (std::memory_order_relaxed), x);
    envelope[channel].store (e, std::memory_order_relaxed);
    return e;
}

double EnvelopeFollower::linearStep (float x) noexcept
{
    const double a = std::abs ((double) x);
    double e = envelope[0].load (std::memory_order_relaxed);
    e = a > e ? std::min (a, e + attackIncrement) : std::max (a, e - releaseIncrement);
    envelope[0].store (e, std::memory_order_relaxed);
    return e;
}

double EnvelopeFollower::processChannelSample (int channel, float x) noexcept
{
    return step (channel, x);
}

float EnvelopeFollower::processSampleWithGain (float x) noexcept
{
    return (float) (step (0, x) * gainRamp.getNextValue());
}

float EnvelopeFollower::processSampleLinear (float x) noexcept
{
    return (float) linearStep (x);
}

float EnvelopeFollower::processSampleLinearWithGain (float x) noexcept
{
    return (float) (linearStep (x) * gainRamp.getNextValue());
}

void EnvelopeFollower::processBlock (int32_t numSamples, const float* const* channels, bool mono) noexcept
{
    // The meter needs no value from inside a block: the envelope stays in a register for the
    // block and is published once at its end. The two channels' recursions share one loop, so
    // each runs while the other waits for its last step.
    const int first = (numSamples % 2 == 0) ? 0 : 1;
    double left = envelope[0].load (std::memory_order_relaxed);

    if (mono)
    {
        for (int j = first; j < numSamples - 1; j += 2)
            left = nextEnvelope (left, channels[0][j]);

        envelope[0].store (left, std::memory_order_relaxed);
        return;
    }

    double right = envelope[1].load (std::memory_order_relaxed);

    for (int j = first; j < numSamples - 1; j += 2)
    {
        left = nextEnvelope (left, channels[0][j]);
        right = nextEnvelope (right, channels[1][j]);
    }

    envelope[0].store (left, std::memory_order_relaxed);
    envelope[1].store (right, std::memory_order_relaxed);
}

float EnvelopeFollower::getLevel() noexcept
{
    const double g = gainRamp.getNextValue();
    return (float) std::min (1.0, 0.5 * (getEnvelope (0) + getEnvelope (1)) * g);
}

float EnvelopeFollower::getChannelLevel (int channel) noexcept
{
    const double g = gainRamp.getNextValue();
    return (float) std::min (1.0, g * getEnvelope (channel));
}

float EnvelopeFollower::getChannelLevelDb (int channel) noexcept
{
    const double v = gainRamp.getNextValue() * getEnvelope (channel);

    if (v > 1.0)
        return 3.0f;
    if (v <= 0.0)
        return -97.0f;

    const double dB = 20.0 * std::log10 (v);
    return dB > -100.0 ? (float) (dB + 3.0) : -97.0f;
}
