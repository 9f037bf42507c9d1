/*
 * Computes and applies stereo biquad filtering for seven response types. Settings arrive in two
 * ways. The ramped setters (setFrequency, setQSetting, setGainDbSetting) aim RampedValue targets,
 * and processFrame and processBlock step those ramps once per frame, recomputing the coefficients
 * on each step. setFc, setQ and setGainDb instead change fc, q or gainDb at once and recompute.
 * prepare sets the sample rate, ramp lengths and frequency limit, and turns the stored Hz setting
 * into a normalised fc, so it must run before ramped use. computeCoefficients fills channel 0 and
 * copies it to channel 1, so only the state arrays z1 and z2 differ per channel.
 */
#include "framework/dsp/BiquadFilter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace halvex
{
namespace
{
// Limits for fc as a fraction of the sample rate; the upper one stays below 0.5, where tan (pi fc)
// in computeCoefficients would be infinite.
constexpr double minFc = 0.00000004;
constexpr double maxFc = 0.49999999;
} // namespace

BiquadFilter::BiquadFilter()
{
    // The ramps start at rest on a normalised fc of 0.4999, Q 0.707 and 0 dB, the same values the
    // fc, q and gainDb members start with.
    fcRamp.setCurrentAndTarget (0.4999);
    qRamp.setCurrentAndTarget (0.707);
    gainRamp.setCurrentAndTarget (0.0);
}

// fc is floored at 0.000004 and q clamped to 0.1 .. 10; only the gain setting goes to its ramp,
// and until computeCoefficients runs the coefficient arrays keep their pass-through defaults.
BiquadFilter::BiquadFilter (int32_t newType, double newFc, double newQ, double newGainDb)
    : type (newType),
      fc (newFc > 0.000004 ? newFc : 0.000004),
      q (std::clamp (newQ, 0.1, 10.0)),
      gainDbSetting (newGainDb)
{
    gainRamp.setTarget (newGainDb);
}

void BiquadFilter::setPassThrough() noexcept
{
    // a0 of 1 with every other coefficient 0 makes filterSample return its input unchanged.
    for (int c = 0; c < 2; ++c)
    {
        a0[c] = 1.0;
        a1[c] = a2[c] = b1[c] = b2[c] = 0.0;
    }
}

void BiquadFilter::clear() noexcept
{
    setPassThrough();
    reset();
}

void BiquadFilter::reset() noexcept
{
    z1[0] = z1[1] = z2[0] = z2[1] = 0.0;
}

void BiquadFilter::initialise() noexcept
{
    // setFc, setQ and setGainDb skip a value equal to lastFc, lastQ or lastGainDb, so after this
    // setGainDb (0.0), setFc (0.01) and setQ (0.1) change nothing; the coefficients computed below
    // come from the current fc, q and gainDb, not from these.
    lastGainDb = 0.0;
    clear();
    lastFc = 0.01;
    lastQ = 0.1;
    computeCoefficients();
}

void BiquadFilter::prepare (double newSampleRate, float rampSeconds)
{
    sampleRate = newSampleRate;
    // Example: 44100 Hz gives 44096 * 0.5 = 22048, limited to 22000; 32000 Hz gives 15998.
    maxFrequency = std::min (22000.0, (newSampleRate - 4.0) * 0.5);
    initialise();

    // The product is taken in float, so 0.01 s gives exactly 441, 480 and 960 steps.
    const auto length = static_cast<int32_t> (std::floor (rampSeconds * static_cast<float> (newSampleRate)));

    for (auto* ramp : { &fcRamp, &qRamp, &gainRamp })
    {
        ramp->sampleRate = newSampleRate;
        ramp->length = length;
    }

    // The Hz setting becomes a fraction of the rate, e.g. 1000 Hz at 48000 Hz gives fc about
    // 0.0208; fc, q and gainDb then jump to the targets so filtering starts without a glide.
    fcRamp.setCurrentAndTarget (std::clamp (frequencyHz, 0.0, maxFrequency) / newSampleRate);
    qRamp.setCurrentAndTarget (qSetting);
    gainRamp.setCurrentAndTarget (gainDbSetting);
    fc = fcRamp.target;
    q = qRamp.target;
    gainDb = gainRamp.target;
    computeCoefficients();
}

void BiquadFilter::setType (int32_t newType) noexcept
{
    type = newType;
    computeCoefficients();
}

void BiquadFilter::computeCoefficients() noexcept
{
    // Both clamps run on every call, so values set directly through setAll or the constructor are
    // brought into range here.
    fc = std::clamp (fc, minFc, maxFc);
    q = std::clamp (q, 0.1, 10.0);

    // V is the linear size of |gainDb|, e.g. 6 dB gives about 1.995; the cut branches put V in the
    // denominator rather than using 1/V. The a arrays are feed-forward terms and the b arrays
    // feedback terms, which filterSample subtracts.
    const double V = std::pow (10.0, std::abs (gainDb) / 20.0);
    const double K = std::tan (juce::MathConstants<double>::pi * fc);
    const double K2 = K * K;
    const double sqrt2 = std::sqrt (2.0);
    const double sqrt2V = std::sqrt (2.0 * V);
    const bool boost = gainDb >= 0.0;
    double norm = 0.0;

    switch (type)
    {
        case lowPass:
            // Example with fc 0.25 (K = 1) and q 0.707: norm is about 0.2929, a0 = a2 = 0.2929, a1
            // = 0.5858, b1 = 0, b2 about 0.1716; at DC the sum of a, 1.1716, equals 1 + b1 + b2,
            // so the gain there is 1.
            norm = 1.0 / (1.0 + K / q + K2);
            a0[0] = K2 * norm;
            a1[0] = 2.0 * a0[0];
            a2[0] = a0[0];
            b1[0] = 2.0 * (K2 - 1.0) * norm;
            b2[0] = (1.0 - K / q + K2) * norm;
            break;

        case highPass:
            norm = 1.0 / (1.0 + K / q + K2);
            a0[0] = norm;
            a1[0] = -2.0 * a0[0];
            a2[0] = a0[0];
            b1[0] = 2.0 * (K2 - 1.0) * norm;
            b2[0] = (1.0 - K / q + K2) * norm;
            break;

        case bandPass:
            norm = 1.0 / (1.0 + K / q + K2);
            a0[0] = (K / q) * norm;
            a1[0] = 0.0;
            a2[0] = -a0[0];
            b1[0] = 2.0 * (K2 - 1.0) * norm;
            b2[0] = (1.0 - K / q + K2) * norm;
            break;

        case notch:
            norm = 1.0 / (1.0 + K / q + K2);
            a0[0] = (1.0 + K2) * norm;
            a1[0] = 2.0 * (K2 - 1.0) * norm;
            a2[0] = a0[0];
            b1[0] = a1[0];
            b2[0] = (1.0 - K / q + K2) * norm;
            break;

        case peak:
            // At 0 dB V is 1, so a0 becomes 1, a1 equals b1 and a2 equals b2, and the peak is
            // flat.
            if (boost)
            {
                norm = 1.0 / (1.0 + K / q + K2);
                a0[0] = (1.0 + V * K / q + K2) * norm;
                a1[0] = 2.0 * (K2 - 1.0) * norm;
                a2[0] = (1.0 - V * K / q + K2) * norm;
                b1[0] = a1[0];
                b2[0] = (1.0 - K / q + K2) * norm;
            }
            else
            {
                norm = 1.0 / (1.0 + V * K / q + K2);
                a0[0] = (1.0 + K / q + K2) * norm;
                a1[0] = 2.0 * (K2 - 1.0) * norm;
                a2[0] = (1.0 - K / q + K2) * norm;
                b1[0] = a1[0];
                b2[0] = (1.0 - V * K / q + K2) * norm;
            }
            break;

        // Both shelves use the fixed sqrt(2) damping; q has no effect on them.
        case lowShelf:
            if (boost)
            {
                norm = 1.0 / (1.0 + sqrt2 * K + K2);
                a0[0] = (1.0 + sqrt2V * K + V * K2) * norm;
                a1[0] = 2.0 * (V * K2 - 1.0) * norm;
                a2[0] = (1.0 - sqrt2V * K + V * K2) * norm;
                b1[0] = 2.0 * (K2 - 1.0) * norm;
                b2[0] = (1.0 - sqrt2 * K + K2) * norm;
            }
            else
            {
                norm = 1.0 / (1.0 + sqrt2V * K + V * K2);
                a0[0] = (1.0 + sqrt2 * K + K2) * norm;
                a1[0] = 2.0 * (K2 - 1.0) * norm;
                a2[0] = (1.0 - sqrt2 * K + K2) * norm;
                b1[0] = 2.0 * (V * K2 - 1.0) * norm;
                b2[0] = (1.0 - sqrt2V * K + V * K2) * norm;
            }
            break;

        case highShelf:
            if (boost)
            {
                norm = 1.0 / (1.0 + sqrt2 * K + K2);
                a0[0] = (V + sqrt2V * K + K2) * norm;
                a1[0] = 2.0 * (K2 - V) * norm;
                a2[0] = (V - sqrt2V * K + K2) * norm;
                b1[0] = 2.0 * (K2 - 1.0) * norm;
                b2[0] = (1.0 - sqrt2 * K + K2) * norm;
            }
            else
            {
                norm = 1.0 / (V + sqrt2V * K + K2);
                a0[0] = (1.0 + sqrt2 * K + K2) * norm;
                a1[0] = 2.0 * (K2 - 1.0) * norm;
                a2[0] = (1.0 - sqrt2 * K + K2) * norm;
                b1[0] = 2.0 * (K2 - V) * norm;
                b2[0] = (V - sqrt2V * K + K2) * norm;
            }
            break;

        // An unknown type leaves the previous coefficients in place, and they are still copied to
        // channel 1 below.
        default:
            break;
    }

    a0[1] = a0[0];
    a1[1] = a1[0];
    a2[1] = a2[0];
    b1[1] = b1[0];
    b2[1] = b2[0];
}

void BiquadFilter::setFrequency (double hz) noexcept
{
    // The target is normalised by the rate prepare stored, or by 44100 before prepare has run.
    frequencyHz = hz < 1.0 ? 1.0 : std::min (hz, maxFrequency);
    fcRamp.setTarget (frequencyHz / sampleRate);
}

void BiquadFilter::setQSetting (double newQ) noexcept
{
    // qSetting and gainDbSetting are what prepare restores into the ramps, so a rate change keeps
    // them.
    qSetting = newQ;
    qRamp.setTarget (newQ);
}

void BiquadFilter::setGainDbSetting (double db) noexcept
{
    gainDbSetting = db;
    gainRamp.setTarget (db);
}

double BiquadFilter::filterSample (double x, int c) noexcept
{
    // y uses the old z1, and z1 must read z2 before z2 is overwritten; swapping the last two
    // updates would feed the new z2 into z1.
    const double y = a0[c] * x + z1[c];
    z1[c] = a1[c] * x + z2[c] - b1[c] * y;
    z2[c] = a2[c] * x - b2[c] * y;
    return y;
}

void BiquadFilter::processFrame (float& left, float& right) noexcept
{
    // While any ramp moves, all three step together and one recompute per frame serves both
    // channels; a value set through setFc, setQ or setGainDb is overwritten here on the next
    // ramping frame.
    if (isRamping())
    {
        fc = fcRamp.getNextValue();
        q = qRamp.getNextValue();
        gainDb = gainRamp.getNextValue();
        computeCoefficients();
    }

    left = static_cast<float> (filterSample (static_cast<double> (left), 0));
    right = static_cast<float> (filterSample (static_cast<double> (right), 1));
}

void BiquadFilter::processBlock (float* left, float* right, int32_t numSamples) noexcept
{
    int32_t i = 0;

    // Frames go one at a time until the ramps rest; i then marks the first frame the run lambda
    // handles, which it reads by reference.
    for (; i < numSamples && isRamping(); ++i)
        processFrame (left[i], right[i]);

    // Once the ramps rest, the coefficients and the state live in locals for the rest of the
    // block; the arithmetic is filterSample's, term for term.
    const auto run = [&] (float* samples, int c)
    {
        const double b0 = a0[c], b1Forward = a1[c], b2Forward = a2[c], feedback1 = b1[c], feedback2 = b2[c];
        double s1 = z1[c], s2 = z2[c];

        for (int32_t j = i; j < numSamples; ++j)
        {
            const double x = static_cast<double> (samples[j]);
            const double y = b0 * x + s1;
            s1 = b1Forward * x + s2 - feedback1 * y;
            s2 = b2Forward * x - feedback2 * y;
            samples[j] = static_cast<float> (y);
        }

        z1[c] = s1;
        z2[c] = s2;
    };

    // Nothing is left when the ramps were still moving at the block's end, or when numSamples is 0
    // or less.
    if (i < numSamples)
    {
        // The channels run one after the other over the rest of the block; their states are
        // separate, so the result matches frame-by-frame processing.
        run (left, 0);
        run (right, 1);
    }
}

void BiquadFilter::setFc (double newFc) noexcept
{
    // lastFc holds the clamped value, so repeating the same in-range value returns early.
    if (newFc == lastFc)
        return;

    fc = lastFc = std::clamp (newFc, minFc, maxFc);
    computeCoefficients();
}

void BiquadFilter::setQ (double newQ) noexcept
{
    if (newQ == lastQ)
        return;

    // lastQ keeps the unclamped value and q the clamped one.
    lastQ = newQ;
    q = std::clamp (newQ, 0.1, 10.0);
    computeCoefficients();
}

void BiquadFilter::setGainDb (double db) noexcept
{
    if (db == lastGainDb)
        return;

    // gainDb is not clamped; its sign picks the boost or cut branch in computeCoefficients.
    lastGainDb = gainDb = db;
    computeCoefficients();
}

void BiquadFilter::setAll (int32_t newType, double newFc, double newQ, double newGainDb) noexcept
{
    // No coefficients are computed here. fc and q take effect at the next computeCoefficients
    // call, which clamps them; processFrame makes that call only while a ramp moves.
    type = newType;
    fc = newFc;
    q = newQ;
    gainDbSetting = newGainDb;
    gainRamp.setTarget (newGainDb);
}
} // namespace halvex
