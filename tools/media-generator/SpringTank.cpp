#include "SpringTank.h"

#include "Fft.h"

#include <cmath>
#include <complex>

namespace media
{
namespace
{
using Complex = std::complex<double>;

Complex butterworthLowpass (double frequency, double cutoff, int order)
{
    const Complex s (0.0, frequency / cutoff);
    Complex response (1.0, 0.0);

    for (int k = 0; k < order; ++k)
        response /= s - std::polar (1.0, M_PI * (2.0 * k + order + 1.0) / (2.0 * order));

    return response;
}

Complex secondOrderHighpass (double frequency, double cutoff)
{
    const Complex s (0.0, frequency / juce::jmax (1.0e-9, cutoff));
    return s * s / (s * s + std::sqrt (2.0) * s + 1.0);
}

Complex peak (double frequency, double centre, double gainDb, double q)
{
    const auto amplitude = std::pow (10.0, gainDb / 40.0);
    const Complex s (0.0, frequency / centre);
    return (s * s + s * (amplitude / q) + 1.0) / (s * s + s / (amplitude * q) + 1.0);
}

Complex transducers (double frequency, const TankCharacter& tank)
{
    return butterworthLowpass (frequency, tank.lowpassHz, 8)
         * secondOrderHighpass (frequency, tank.highpassHz)
         * peak (frequency, tank.boomHz, tank.boomDb, 1.2);
}

double decayAt (double frequency, const TankCharacter& tank)
{
    const auto high = frequency / tank.dampingHz;
    const auto low = tank.bassDampingHz / juce::jmax (1.0, frequency);
    return tank.decaySeconds / ((1.0 + high * high) * (1.0 + low * low));
}

// Past this fraction of the transition the delay stops growing: what lies above is the steep
// drop of the transducers, and an unbounded delay would only wrap around the render.
constexpr double saturation = 0.96;

/** One-way phase of a line: minus the integral of its group delay over frequency. */
double oneWayPhase (const SpringLine& line, double w)
{
    const auto x = w / line.transitionRadians;
    const auto scale = line.lowDelaySamples * line.transitionRadians;

    if (x <= saturation)
        return -scale * x / std::sqrt (1.0 - x * x);

    const auto atSaturation = scale * saturation / std::sqrt (1.0 - saturation * saturation);
    const auto steepest = line.lowDelaySamples / std::pow (1.0 - saturation * saturation, 1.5);
    return -atSaturation - steepest * (w - saturation * line.transitionRadians);
}

/** Response of one line at angular frequency w (radians per sample). */
Complex lineResponse (const SpringLine& line, double w, double decaySeconds, double sampleRate)
{
    // 60 dB per decay time: the loss of one round trip follows from its duration.
    const auto roundTripSeconds = 2.0 * oneWayDelaySamples (line, w) / sampleRate;
    const auto reflection = std::pow (10.0, -3.0 * roundTripSeconds / (decaySeconds * line.decayScale));
    const auto oneWay = std::polar (1.0, oneWayPhase (line, w));
    return oneWay / (1.0 - reflection * oneWay * oneWay);
}
} // namespace

double oneWayDelaySamples (const SpringLine& line, double w)
{
    const auto x = juce::jmin (saturation, w / line.transitionRadians);
    return line.lowDelaySamples / std::pow (1.0 - x * x, 1.5);
}

juce::AudioBuffer<float> renderSpringTank (const std::vector<SpringLine>& lines, const TankCharacter& tank, int frames)
{
    // Twice the length at least: what the decay leaves beyond the file wraps around far below
    // the last bit.
    const auto size = nextPowerOfTwo ((size_t) frames * 2);
    const auto bins = size / 2;
    std::vector<Complex> left (bins + 1), right (bins + 1);

    for (size_t k = 1; k < bins; ++k)
    {
        const auto frequency = (double) k * tank.sampleRate / (double) size;
        const auto w = 2.0 * M_PI * (double) k / (double) size;
        const auto common = transducers (frequency, tank);
        const auto decay = decayAt (frequency, tank);

        for (const auto& line : lines)
        {
            const auto response = common * lineResponse (line, w, decay, tank.sampleRate);
            left[k] += line.weightLeft * response;
            right[k] += line.weightRight * response;
        }
    }

    // Both real channels in one inverse transform: left in the real part, right in the imaginary.
    std::vector<Complex> packed (size);

    for (size_t k = 1; k < bins; ++k)
    {
        packed[k] = left[k] + Complex (0.0, 1.0) * right[k];
        packed[size - k] = std::conj (left[k]) + Complex (0.0, 1.0) * std::conj (right[k]);
    }

    Fft (size).inverse (packed);

    juce::AudioBuffer<float> out (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        out.setSample (0, i, (float) packed[(size_t) i].real());
        out.setSample (1, i, (float) packed[(size_t) i].imag());
    }

    return out;
}
} // namespace media
