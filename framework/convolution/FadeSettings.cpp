#include "framework/convolution/FadeSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvex
{
namespace
{
/** Walks the law sample by sample: s(i) = s(i-1) * b + k, which is
    (base^(2i/n) - 1) / (base^2 - 1) in exact arithmetic. Where base^(2/n) comes out as exactly
    1 (a base of 1, or a very long fade) the recursion would degenerate into s(i) = i, a gain of
    up to n; the law's limit there is the straight line i / n. */
struct FadeWalk
{
    FadeWalk (double base, int n)
    {
        b = std::pow (base, 2.0 / n);
        const double p = std::pow (b, static_cast<double> (n));

        if (b == p || ! std::isfinite (b) || ! std::isfinite (p))
        {
            linearStep = 1.0 / n;
            b = 1.0;
            k = 0.0;
        }
        else
        {
            k = (b - 1.0) / (p - 1.0);
        }
    }

    double next() noexcept
    {
        s = linearStep > 0.0 ? s + linearStep : s * b + k;
        return std::min (s, 1.0);
    }

    double b = 1.0, k = 0.0, s = 0.0, linearStep = 0.0;
};
} // namespace

void FadeSettings::set (float newFadeIn, float newFadeInCurve, float newFadeOut, float newFadeOutCurve, float newRangeDb) noexcept
{
    fadeIn = newFadeIn;
    fadeInCurve = newFadeInCurve;
    fadeOut = newFadeOut;
    fadeOutCurve = newFadeOutCurve;
    rangeDb = newRangeDb;
}

double FadeSettings::curveBase (float curve, float range) noexcept
{
    const float usable = range - 6.0f;

    if (curve <= 0.5f)
    {
        const float x = 2.0f * curve * usable - range;

        if (x <= -100.0f)
            return std::numeric_limits<double>::infinity();

        const float level = std::pow (10.0f, x / 20.0f);
        return 1.0 / static_cast<double> (level) - 1.0;
    }

    const float y = 2.0f * usable * (1.0f - curve) - range;

    if (y <= -100.0f)
        return 0.0;

    const float level = std::pow (10.0f, y / 20.0f);
    return 1.0 / (1.0 - static_cast<double> (level)) - 1.0;
}

double FadeSettings::gainAt (double x, double base) noexcept
{
    x = std::clamp (x, 0.0, 1.0);

    if (base == 1.0 || ! std::isfinite (base) || base <= 0.0)
        return x;

    return std::clamp ((std::pow (base, 2.0 * x) - 1.0) / (base * base - 1.0), 0.0, 1.0);
}

void FadeSettings::apply (juce::AudioBuffer<float>& buffer, int numSamples) const
{
    const float in = fadeIn.load();
    const float inCurve = fadeInCurve.load();
    const float out = fadeOut.load();
    const float outCurve = fadeOutCurve.load();
    const float range = rangeDb.load();

    const int N = std::min (numSamples, buffer.getNumSamples());

    if (N <= 0)
        return;

    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    if (in > 0.0f)
    {
        const int n = std::min (juce::roundToInt (static_cast<float> (N) * in), N);

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][0] = 0.0f;

        if (n > 1)
        {
            FadeWalk walk (curveBase (inCurve, range), n);

            for (int i = 1; i < n; ++i)
            {
                const double s = walk.next();

                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][i] = static_cast<float> (static_cast<double> (channels[ch][i]) * s);
            }
        }
    }

    if (out < 1.0f)
    {
        const int m = std::min (juce::roundToInt ((1.0f - out) * static_cast<float> (N)), N);

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][N - 1] = 0.0f;

        if (m > 1)
        {
            FadeWalk walk (curveBase (outCurve, range), m);

            for (int t = 1; t < m; ++t)
            {
                const auto s = static_cast<float> (walk.next());

                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][N - 1 - t] *= s;
            }
        }
    }

    buffer.setNotClear();
}
} // namespace halvex
