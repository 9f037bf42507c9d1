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

void SimpleComp::process (float& left, float& right) noexcept
{
    const float peak = std::max (std::abs (left), std::abs (right));

    // A non-finite sample must not poison the detector for the rest of the session: it is left
    // out of the level measurement, and the envelope only ever takes finite values.
    if (std::isfinite (peak))
    {
        const double level = std::log ((double) peak + detectorFloor) * decibelsPerNeper;
        const double over = std::max (0.0, level - threshold);
        const double halfWidth = kneeHalfWidth;
        const double width = kneeWidth;

        double knee = over <= halfWidth ? (over + halfWidth) * (over + halfWidth) * 0.5 / width : over;
        knee += detectorFloor;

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
