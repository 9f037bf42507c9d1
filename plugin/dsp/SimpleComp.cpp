#include "plugin/dsp/SimpleComp.h"

#include <algorithm>
#include <cmath>

namespace chunkware_simple
{
namespace
{
constexpr double decibelsPerNeper = 8.685889638065037; // 20 / ln 10
constexpr double nepersPerDecibel = 0.11512925464970228; // ln 10 / 20

double coefficientFor (double timeConstantMs, double sampleRate)
{
    return std::exp (-1000.0 / (timeConstantMs * sampleRate));
}
} // namespace

EnvelopeDetector::EnvelopeDetector (double timeConstantMs, double rate)
    : sampleRate (rate), timeConstant (timeConstantMs)
{
    // Not the virtual call: a derived detector is not built yet.
    coefficient = coefficientFor (timeConstant, sampleRate);
}

void EnvelopeDetector::setTimeConstant (double ms)
{
    timeConstant = ms;
    updateCoefficient();
}

void EnvelopeDetector::setSampleRate (double rate)
{
    sampleRate = rate;
    updateCoefficient();
}

void EnvelopeDetector::updateCoefficient()
{
    coefficient = coefficientFor (timeConstant, sampleRate);
}

AttRelEnvelope::AttRelEnvelope (double attackMs, double releaseMs, double sampleRate)
    : attack (attackMs, sampleRate), release (releaseMs, sampleRate)
{
}

void AttRelEnvelope::setAttack (double ms) { attack.setTimeConstant (ms); }
void AttRelEnvelope::setRelease (double ms) { release.setTimeConstant (ms); }

void AttRelEnvelope::setSampleRate (double rate)
{
    attack.setSampleRate (rate);
    release.setSampleRate (rate);
}

SimpleComp::SimpleComp() : AttRelEnvelope (0.05, 500.0, 44100.0)
{
    makeupGain.setCurrentAndTarget (1.0f);
}

void SimpleComp::setSampleRate (double rate)
{
    makeupGain.prepare (rate, 0.01);
    AttRelEnvelope::setSampleRate (rate);
}

double SimpleComp::getGainReduction() const noexcept
{
    return std::exp ((envelope - detectorFloor) * (ratio - 1.0) * nepersPerDecibel);
}

double SimpleComp::kneeFor (double over) const noexcept
{
    const double halfWidth = kneeHalfWidth;
    const double width = kneeWidth;

    const double knee = over <= halfWidth ? (over + halfWidth) * (over + halfWidth) * 0.5 / width : over;
    return knee + detectorFloor;
}

bool SimpleComp::restsThroughBlock (const float* left, const float* right, int numSamples) const noexcept
{
    if (makeupGain.isRamping())
        return false;

    // A NaN takes no part in the maximum, as process leaves it out of the measurement too.
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));

    if (! std::isfinite (peak))
        return false;

    // Every frame at or below the threshold meets the knee with nothing over it. The margin
    // covers the last bit of the logarithm, so no quieter frame of the block can come out over.
    constexpr double levelMargin = 1.0e-9;
    const double loudest = std::log ((double) peak + detectorFloor) * decibelsPerNeper;

    if (! (loudest < threshold - levelMargin))
        return false;

    // The envelope then moves only if the knee still pulls it; at its fixed point it stays.
    const double knee = kneeFor (0.0);
    const double coefficient = knee > envelope ? attack.getCoefficient() : release.getCoefficient();
    return knee + coefficient * (envelope - knee) == envelope;
}

void SimpleComp::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (restsThroughBlock (left, right, numSamples))
    {
        const double gain = (double) makeupGain.target * getGainReduction();

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = (float) ((double) left[i] * gain);
            right[i] = (float) ((double) right[i] * gain);
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
        process (left[i], right[i]);
}

void SimpleComp::process (float& left, float& right) noexcept
{
    const float peak = std::max (std::abs (left), std::abs (right));

    // A non-finite sample must not poison the detector for the rest of the session: it is left
    // out of the level measurement, and the envelope only ever takes finite values.
    if (std::isfinite (peak))
    {
        const double level = std::log ((double) peak + detectorFloor) * decibelsPerNeper;
        const double over = std::max (0.0, level - threshold);
        const double knee = kneeFor (over);
        const double coefficient = knee > envelope ? attack.getCoefficient() : release.getCoefficient();
        const double next = knee + coefficient * (envelope - knee);

        if (std::isfinite (next))
            envelope = next;
    }

    const double gain = (double) makeupGain.getNextValue() * getGainReduction();
    left = (float) ((double) left * gain);
    right = (float) ((double) right * gain);
}
} // namespace chunkware_simple
