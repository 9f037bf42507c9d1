#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace tolvane::test
{
/** Magnitude in dB at a frequency of a filter's impulse response (long enough to have died
    away), measured by a single-bin DFT. */
inline double magnitudeDbAt (const std::function<float (float)>& tick, double frequency, double sampleRate, int length = 16384)
{
    std::complex<double> sum;

    for (int n = 0; n < length; ++n)
    {
        const double h = tick (n == 0 ? 1.0f : 0.0f);
        sum += h * std::polar (1.0, -2.0 * M_PI * frequency * n / sampleRate);
    }

    return 20.0 * std::log10 (std::abs (sum));
}
} // namespace tolvane::test
