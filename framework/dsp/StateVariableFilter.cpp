#include "framework/dsp/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace halvex
{
namespace
{
float qFromResonance (float resonanceValue) noexcept
{
    return static_cast<float> (1.0 / (2.0 * (1.0 - static_cast<double> (resonanceValue))));
}

/** The recursion runs in single precision. Close to Nyquist its gain g = tan (pi cutoff / rate)
    grows into the thousands (about 7000 one hertz below Nyquist at 22.05 kHz); rounding then
    outweighs the damping and an impulse rings up instead of down. No rate gets nearer to Nyquist
    than 22 kHz is at 44.1 kHz (g about 281, where the filter decays as its damping says): above
    that rate the 22 kHz limit is the lower one. The quotient is exact in double, 22000 at 44.1 kHz. */
float highestCutoffFor (double rate) noexcept
{
    return std::min (22000.0f, static_cast<float> (rate * 22000.0 / 44100.0));
}

// Only channels 0 and 1 have state; anything else is treated as channel 1 rather than
// reaching past the arrays.
int32_t stateIndex (int32_t channel) noexcept
{
    return channel == 0 ? 0 : 1;
}
} // namespace

void StateVariableFilter::deriveRamps() noexcept
{
    // The product is taken in float, so 0.01 s gives exactly 441, 480 and 960 steps.
    const auto length = static_cast<int32_t> (std::floor (rampSeconds * static_cast<float> (sampleRate)));

    for (auto* ramp : { &cutoffRamp, &resonanceRamp, &shelfGainRamp })
    {
        ramp->sampleRate = sampleRate;
        ramp->length = length;
        ramp->settle();
    }
}

void StateVariableFilter::takeRampTargets() noexcept
{
    q = qFromResonance (resonanceRamp.target);
    shelfGain = shelfGainRamp.target;
}

void StateVariableFilter::prepare (double newSampleRate)
{
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    maxCutoff = highestCutoffFor (newSampleRate);
    deriveRamps();

    const float limited = std::clamp (cutoffRamp.target, 0.0f, maxCutoff);
    cutoffRamp.setCurrentAndTarget (limited);
    cutoff = limited;
    takeRampTargets();
    updateCoefficients();
}

void StateVariableFilter::reset (bool recompute)
{
    clearHistory();
    g = 1.0f;
    r = 1.0f;
    k = 0.0f;
    deriveRamps();

    const float limited = std::clamp (cutoffRamp.target, 0.0f, maxCutoff);
    cutoffRamp.setTarget (limited);
    cutoff = limited;
    takeRampTargets();

    if (recompute)
        updateCoefficients();
}

void StateVariableFilter::clearHistory() noexcept
{
    z1[0] = z1[1] = z2[0] = z2[1] = 0.0f;
}

void StateVariableFilter::setCutoff (float hz) noexcept
{
    cutoffRamp.setTarget (hz < 1.0f ? 1.0f : std::min (hz, maxCutoff));
}

void StateVariableFilter::setCutoffNow (bool recompute, float hz) noexcept
{
    const float limited = hz < 1.0f ? 1.0f : std::min (hz, maxCutoff);
    cutoffRamp.setCurrentAndTarget (limited);
    cutoff = limited;

    if (recompute)
        updateCoefficients();
}

void StateVariableFilter::setResonanceNow (bool recompute, float x) noexcept
{
    if (x < 0.0f)
    {
        resonance = 0.0f;
        q = 0.5f;
    }
    else if (x > 1.0f)
    {
        resonance = 1.0f;
        q = INFINITY;
    }
    else
    {
        resonance = x;
        q = qFromResonance (x);
    }

    resonanceRamp.setCurrentAndTarget (resonance);

    if (recompute)
        updateCoefficients();
}

void StateVariableFilter::updateCoefficients() noexcept
{
    const float T = 1.0f / static_cast<float> (sampleRate);
    const auto wd = static_cast<float> (2.0 * juce::MathConstants<double>::pi * static_cast<double> (cutoff));
    const float wa = (2.0f / T) * std::tan (wd * T / 2.0f);
    g = wa * T / 2.0f;
    k = shelfGain;
    r = 1.0f / (2.0f * q);
}

float StateVariableFilter::processSample (float x, int32_t channel) noexcept
{
    const auto c = stateIndex (channel);
    // Times the reciprocal rather than divided: the division then stays out of the recursion
    // that each sample waits for.
    const float hp = (x - (2.0f * r + g) * z1[c] - z2[c]) * (1.0f / (1.0f + 2.0f * r * g + g * g));
    const float bp = hp * g + z1[c];
    z1[c] = hp * g + bp;
    const float lp = bp * g + z2[c];
    z2[c] = bp * g + lp;
    const float ubp = 2.0f * r * bp;

    switch (type)
    {
        case lowPass:          return lp;
        case bandPass:         return bp;
        case highPass:         return hp;
        case unitGainBandPass: return ubp;
        case bandShelf:        return x + ubp * k;
        case notch:            return x - ubp;
        case allPass:          return x - 4.0f * r * bp;
        case peak:             return lp - hp;
        default:               return 0.0f;
    }
}

bool StateVariableFilter::isRamping() const noexcept
{
    return cutoffRamp.isRamping() || resonanceRamp.isRamping() || shelfGainRamp.isRamping();
}

void StateVariableFilter::advanceRamps() noexcept
{
    if (! isRamping())
        return;

    cutoff = cutoffRamp.getNextValue();
    const float resonanceValue = resonanceRamp.getNextValue();
    shelfGain = shelfGainRamp.getNextValue();
    q = qFromResonance (resonanceValue);
    updateCoefficients();
}

void StateVariableFilter::processBlock (float* left, float* right, int32_t numSamples) noexcept
{
    int32_t i = 0;

    for (; i < numSamples && isRamping(); ++i)
    {
        advanceRamps();
        left[i] = processSample (left[i], 0);
        right[i] = processSample (right[i], 1);
    }

    if (i >= numSamples)
        return;

    switch (type)
    {
        case lowPass:          processSteady<lowPass> (left + i, right + i, numSamples - i); break;
        case bandPass:         processSteady<bandPass> (left + i, right + i, numSamples - i); break;
        case highPass:         processSteady<highPass> (left + i, right + i, numSamples - i); break;
        case unitGainBandPass: processSteady<unitGainBandPass> (left + i, right + i, numSamples - i); break;
        case bandShelf:        processSteady<bandShelf> (left + i, right + i, numSamples - i); break;
        case notch:            processSteady<notch> (left + i, right + i, numSamples - i); break;
        case allPass:          processSteady<allPass> (left + i, right + i, numSamples - i); break;
        case peak:             processSteady<peak> (left + i, right + i, numSamples - i); break;
        default:               processSteady<-1> (left + i, right + i, numSamples - i); break;
    }
}

StateVariableFilter::Steady StateVariableFilter::steady() const noexcept
{
    return { 2.0f * r + g, 1.0f / (1.0f + 2.0f * r * g + g * g), g, 2.0f * r, 4.0f * r, k };
}

template <int32_t outputType>
float StateVariableFilter::Steady::tick (float x, float& s1, float& s2) const noexcept
{
    // The same arithmetic as processSample, term for term, so the result is identical.
    const float hp = (x - feedback * s1 - s2) * inverseNormaliser;
    const float bp = hp * gain + s1;
    s1 = hp * gain + bp;
    const float lp = bp * gain + s2;
    s2 = bp * gain + lp;

    if constexpr (outputType == lowPass)               return lp;
    else if constexpr (outputType == bandPass)         return bp;
    else if constexpr (outputType == highPass)         return hp;
    else if constexpr (outputType == unitGainBandPass) return twoR * bp;
    else if constexpr (outputType == bandShelf)        return x + twoR * bp * shelf;
    else if constexpr (outputType == notch)            return x - twoR * bp;
    else if constexpr (outputType == allPass)          return x - fourR * bp;
    else if constexpr (outputType == peak)             return lp - hp;
    else                                               return 0.0f;
}

template <int32_t outputType>
void StateVariableFilter::processSteady (float* left, float* right, int32_t numSamples) noexcept
{
    // With the coefficients fixed and the state in locals, the output choice and the reloads of
    // the state (which the sample arrays might alias) leave the loop.
    const auto coefficients = steady();
    float z1Left = z1[0], z2Left = z2[0], z1Right = z1[1], z2Right = z2[1];

    for (int32_t i = 0; i < numSamples; ++i)
    {
        left[i] = coefficients.tick<outputType> (left[i], z1Left, z2Left);
        right[i] = coefficients.tick<outputType> (right[i], z1Right, z2Right);
    }

    z1[0] = z1Left;
    z2[0] = z2Left;
    z1[1] = z1Right;
    z2[1] = z2Right;
}

void StateVariableFilter::processInSeries (StateVariableFilter& first, StateVariableFilter& second, float* left,
                                           float* right, int32_t numSamples) noexcept
{
    if (first.isRamping() || second.isRamping() || first.type != lowPass || second.type != highPass)
    {
        first.processBlock (left, right, numSamples);
        second.processBlock (left, right, numSamples);
        return;
    }

    if (numSamples <= 0)
        return;

    // A band limit at rest. The four recursions (low-pass left and right, high-pass left and
    // right) advance together in the lanes of one vector, the high-pass lanes a frame behind on
    // the low-pass output of the frame before: each lane does the arithmetic of Steady::tick in
    // its order, so the samples are those of one block after the other.
    using Lanes = float __attribute__ ((vector_size (16)));
    const auto low = first.steady();
    const auto high = second.steady();
    const Lanes feedback { low.feedback, low.feedback, high.feedback, high.feedback };
    const Lanes inverseNormaliser { low.inverseNormaliser, low.inverseNormaliser, high.inverseNormaliser,
                                    high.inverseNormaliser };
    const Lanes gain { low.gain, low.gain, high.gain, high.gain };

    float lowZ1Left = first.z1[0], lowZ2Left = first.z2[0], lowZ1Right = first.z1[1], lowZ2Right = first.z2[1];
    float lowLeft = low.tick<lowPass> (left[0], lowZ1Left, lowZ2Left);
    float lowRight = low.tick<lowPass> (right[0], lowZ1Right, lowZ2Right);
    Lanes s1 { lowZ1Left, lowZ1Right, second.z1[0], second.z1[1] };
    Lanes s2 { lowZ2Left, lowZ2Right, second.z2[0], second.z2[1] };

    for (int32_t i = 1; i < numSamples; ++i)
    {
        const Lanes x { left[i], right[i], lowLeft, lowRight };
        const Lanes hp = (x - feedback * s1 - s2) * inverseNormaliser;
        const Lanes bp = hp * gain + s1;
        s1 = hp * gain + bp;
        const Lanes lp = bp * gain + s2;
        s2 = bp * gain + lp;

        left[i - 1] = hp[2];
        right[i - 1] = hp[3];
        lowLeft = lp[0];
        lowRight = lp[1];
    }

    float highZ1Left = s1[2], highZ2Left = s2[2], highZ1Right = s1[3], highZ2Right = s2[3];
    left[numSamples - 1] = high.tick<highPass> (lowLeft, highZ1Left, highZ2Left);
    right[numSamples - 1] = high.tick<highPass> (lowRight, highZ1Right, highZ2Right);

    first.z1[0] = s1[0];
    first.z2[0] = s2[0];
    first.z1[1] = s1[1];
    first.z2[1] = s2[1];
    second.z1[0] = highZ1Left;
    second.z2[0] = highZ2Left;
    second.z1[1] = highZ1Right;
    second.z2[1] = highZ2Right;
}

void StateVariableFilter::setResonance (float x) noexcept
{
    resonanceRamp.setTarget (std::clamp (x, 0.0f, 1.0f));
}

void StateVariableFilter::setQ (float newQ) noexcept
{
    q = newQ;
    updateCoefficients();
}

void StateVariableFilter::setCutoffPitch (float midiNote) noexcept
{
    cutoff = static_cast<float> (440.0 * std::pow (2.0, (static_cast<double> (midiNote) - 69.0) / 12.0));
    updateCoefficients();
}

void StateVariableFilter::setFilter (int32_t newType, float newCutoff, float newResonance, float newShelfGain) noexcept
{
    type = newType;
    cutoff = newCutoff;
    q = qFromResonance (newResonance);
    shelfGain = newShelfGain;
    updateCoefficients();
}

void StateVariableFilter::setRampTime (float seconds) noexcept
{
    rampSeconds = seconds;
    deriveRamps();
}

float StateVariableFilter::processSampleRamped (float sample, int32_t channel) noexcept
{
    if (channel == 0)
        advanceRamps();

    return processSample (sample, channel);
}

void StateVariableFilter::processChannel (float* data, int32_t numSamples, int32_t channel) noexcept
{
    for (int32_t i = 0; i < numSamples; ++i)
        data[i] = processSampleRamped (data[i], channel);
}

float StateVariableFilter::getMagnitudeDb (float frequencyHz) const noexcept
{
    if (type != lowPass && type != highPass)
        return -100.0f;

    const double T = 1.0 / sampleRate;
    const double wc = (2.0 / T) * std::tan (juce::MathConstants<double>::pi * static_cast<double> (cutoffRamp.target) * T);
    const double w = (2.0 / T) * std::tan (juce::MathConstants<double>::pi * static_cast<double> (frequencyHz) * T);
    const double ratio = type == lowPass ? wc / (w + wc) : w / (w + wc);

    if (ratio > 0.0)
    {
        const double db = 20.0 * std::log10 (ratio);

        if (db > -100.0)
            return static_cast<float> (db);
    }

    return -100.0f;
}
} // namespace halvex
