/*
 * Cuts a window out of an impulse response and shapes its ends with fades. Linear fades use a
 * direct ramp. Other curve values drive CurveGenerator, a one-pole recurrence whose values are
 * written forwards or backwards so that the fade-in always rises from the window's start and the
 * fade-out always falls towards its end.
 */
#include "framework/convolution/ConvolverEngine.h"

#include <algorithm>
#include <cmath>

namespace halvex
{
namespace
{
/** One-pole generators for the exponential fade curves: a falling one from 1 towards 0 and a
    rising one from 0 towards 1, each reaching its end (within float precision) in `steps`. */
class CurveGenerator
{
public:
    CurveGenerator (float curve, int steps)
    {
        constexpr float K = 13.815510749816895f; // ln(10^6)
        const double lf = std::max (1.0, static_cast<double> (static_cast<float> (steps)));
        falling = curve > 0.5f;

        const float x = 2.0f * (curve - 0.5f);
        // K makes d span 1e-6 to 1: the falling d reaches 1e-6 at curve 1, the rising one at curve
        // 0, and both near 1 as the curve nears 0.5.
        const float d = falling ? std::exp ((1.0f - x) * K - K) : std::exp (2.0f * curve * K - K);
        // coef^steps equals d / (1 + d), so the falling value -d + (1 + d)·coef^k reaches 0, and
        // the rising (1 + d)·(1 - coef^k) reaches 1, exactly at k = steps.
        coef = static_cast<float> (std::exp (-std::log ((1.0 + d) / d) / lf));
        offset = falling ? static_cast<float> (-d * (1.0f - coef)) : static_cast<float> ((1.0f - coef) * (1.0f + d));
        value = falling ? 1.0f : 0.0f;
    }

    /** g(k), then advances to g(k + 1). */
    float next() noexcept
    {
        const float current = value;
        // The clamp keeps float rounding from carrying the value past 0 or 1.
        value = falling ? std::max (0.0f, value * coef + offset) : std::min (1.0f, value * coef + offset);
        return current;
    }

    bool isFalling() const noexcept { return falling; }

private:
    bool falling = false;
    float coef = 0.0f, offset = 0.0f, value = 0.0f;
};

// Out-of-range indices are skipped, so the fade loops may step past either end of the buffer (a
// fade-out longer than the window gives negative indices) without checks of their own.
void scaleSample (juce::AudioBuffer<float>& buffer, int numChannels, int index, float gain) noexcept
{
    if (index < 0 || index >= buffer.getNumSamples())
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.getWritePointer (ch)[index] *= gain;
}
} // namespace

juce::AudioBuffer<float> ConvolverEngine::cropWithFades (const juce::AudioBuffer<float>& source, float startFraction,
                                                         float endFraction, float fadeInFraction, float fadeInCurveValue,
                                                         float fadeOutLength, float fadeOutCurveValue)
{
    const int len = source.getNumSamples();
    const int numChannels = source.getNumChannels();

    // Nothing to crop from: an empty response rather than a read before the start.
    if (len <= 0)
        return juce::AudioBuffer<float> (numChannels, 0);

    const int s = static_cast<int> (startFraction * static_cast<float> (len));
    const int e = static_cast<int> (static_cast<float> (len) * endFraction);
    // Example: len 1000, start 0.25 and end 0.75 give first 250, last 750, n 500. A start at or
    // past the end falls back to len - 2, and an end before the start still leaves one sample.
    const int first = std::clamp (s < len ? s : len - 2, 0, len - 1);
    const int last = std::min (e, len);
    const int n = std::max (1, last - first);

    juce::AudioBuffer<float> result (numChannels, n);
    result.clear();

    // Channels past the second stay silent, as does the whole result for a cleared source.
    if (! source.hasBeenCleared())
        for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
            result.copyFrom (ch, 0, source, ch, first, std::min (n, len - first));

    // Linear curves scale every channel, the exponential ones the first two of a stereo buffer.
    const int exponentialChannels = numChannels == 2 ? 2 : std::min (numChannels, 1);

    if (fadeInFraction > 0.0f)
    {
        // n 500 and fadeIn 0.1 give nIn 50; the linear ramp gives sample 0 gain 0 and sample 49
        // gain 0.98.
        const int nIn = static_cast<int> (static_cast<float> (n) * fadeInFraction);

        if (fadeInCurveValue == 0.5f)
        {
            for (int i = 0; i < nIn; ++i)
                scaleSample (result, numChannels, i, static_cast<float> (i) / static_cast<float> (nIn));
        }
        else
        {
            CurveGenerator generator (fadeInCurveValue, nIn);

            // This takes nIn + 1 values, g(0) to g(nIn). A falling generator is written from the
            // back, so sample 0 gets 0 and sample nIn gets 1 in both shapes.
            for (int k = 0; k <= nIn; ++k)
                scaleSample (result, exponentialChannels, generator.isFalling() ? nIn - k : k, generator.next());
        }
    }

    if (fadeOutLength > 0.0f)
    {
        // f is the first faded sample and lo the fade length: n 500 and fadeOutLength 0.2 give f
        // 400 and lo 100.
        const int f = static_cast<int> (static_cast<float> (n) - fadeOutLength * static_cast<float> (n));
        const int lo = n - f;

        if (fadeOutCurveValue == 0.5f)
        {
            // The gain falls from 1 at f to 1 / lo on the last sample, never reaching 0.
            for (int j = 0; j < lo; ++j)
                scaleSample (result, numChannels, f + j, 1.0f - static_cast<float> (j) / static_cast<float> (lo));
        }
        else
        {
            CurveGenerator generator (fadeOutCurveValue, lo);

            if (generator.isFalling())
            {
                for (int k = 0; k < lo; ++k)
                    scaleSample (result, exponentialChannels, f + k, generator.next());
            }
            else
            {
                generator.next(); // g(0) would fall one past the last sample

                // Written from the back, the last sample gets g(1) and sample f gets g(lo) = 1.
                for (int k = 1; k <= lo; ++k)
                    scaleSample (result, exponentialChannels, n - k, generator.next());
            }
        }
    }

    return result;
}
} // namespace halvex
