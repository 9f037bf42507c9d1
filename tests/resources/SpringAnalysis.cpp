#include "SpringAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace tolvane::test
{
namespace
{
int fftOrderFor (int count)
{
    int order = 1;

    while ((1 << (order + 1)) <= juce::jmin (count, 1 << 16))
        ++order;

    return order;
}
} // namespace

double rmsDb (const float* samples, int count)
{
    double sum = 0.0;

    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];

    return 10.0 * std::log10 (sum / juce::jmax (1, count) + 1.0e-30);
}

SpringAnalysis::SpringAnalysis (const float* samples, int count, double rate) : sampleRate (rate)
{
    const auto order = fftOrderFor (count);
    size = 1 << order;

    std::vector<juce::dsp::Complex<float>> input ((size_t) size), output ((size_t) size);

    for (int i = 0; i < size; ++i)
        input[(size_t) i] = samples[i];

    juce::dsp::FFT (order).perform (input.data(), output.data(), false);
    spectrum.resize ((size_t) size * 2);

    for (int k = 0; k < size; ++k)
    {
        spectrum[(size_t) k * 2] = output[(size_t) k].real();
        spectrum[(size_t) k * 2 + 1] = output[(size_t) k].imag();
    }
}

std::vector<float> SpringAnalysis::bandEnvelope (double centreHz, double widthHz) const
{
    // A Gaussian band on the positive frequencies only: its inverse is the analytic signal of
    // the band, whose magnitude is the envelope. The filter is zero-phase, so peaks stay put.
    std::vector<juce::dsp::Complex<float>> band ((size_t) size), envelope ((size_t) size);

    for (int k = 1; k < size / 2; ++k)
    {
        const auto frequency = k * sampleRate / size;
        const auto weight = (float) std::exp (-0.5 * juce::square ((frequency - centreHz) / widthHz));
        band[(size_t) k] = { spectrum[(size_t) k * 2] * weight, spectrum[(size_t) k * 2 + 1] * weight };
    }

    juce::dsp::FFT (fftOrderFor (size)).perform (band.data(), envelope.data(), true);

    std::vector<float> magnitude ((size_t) size);

    for (int i = 0; i < size; ++i)
        magnitude[(size_t) i] = std::abs (envelope[(size_t) i]);

    return magnitude;
}

double SpringAnalysis::firstArrivalSeconds (double centreHz) const
{
    // One bandwidth for every band, so each is smeared in time alike and the onsets compare.
    const auto envelope = bandEnvelope (centreHz, 60.0);
    const auto largest = *std::max_element (envelope.begin(), envelope.end());
    const auto onset = std::find_if (envelope.begin(), envelope.end(), [largest] (float e) { return e >= 0.25f * largest; });
    return (double) std::distance (envelope.begin(), onset) / sampleRate;
}

double SpringAnalysis::firstPeakSeconds (double centreHz) const
{
    const auto envelope = bandEnvelope (centreHz, 60.0);
    const auto largest = *std::max_element (envelope.begin(), envelope.end());
    auto i = (size_t) std::distance (envelope.begin(), std::find_if (envelope.begin(), envelope.end(), [largest] (float e) { return e >= 0.25f * largest; }));

    while (i + 1 < envelope.size() && envelope[i + 1] >= envelope[i])
        ++i;

    return (double) i / sampleRate;
}

SpringAnalysis::Periodicity SpringAnalysis::echoPeriodicity (double expectedPeriod, double tolerance) const
{
    // Narrow enough to keep each echo's chirp short, wide enough to resolve the echoes.
    const auto envelope = bandEnvelope (500.0, juce::jlimit (40.0, 150.0, 1.2 / expectedPeriod));
    const auto shortestPeriod = (1.0 - tolerance) * expectedPeriod;
    const auto longestPeriod = (1.0 + tolerance) * expectedPeriod;

    // Work on the level in dB from the loudest moment on, with its straight-line decay removed:
    // what is left is the pattern of echoes.
    // The envelope is smooth: every 16th value is plenty.
    constexpr size_t step = 16;
    const auto rate = sampleRate / step;
    const auto start = (size_t) std::distance (envelope.begin(), std::max_element (envelope.begin(), envelope.end()));
    const auto end = juce::jmin (envelope.size() * 7 / 8, start + (size_t) (0.4 * sampleRate)); // the early, distinct echoes
    std::vector<double> level;

    for (auto i = start; i < end; i += step)
        level.push_back (20.0 * std::log10 (envelope[i] + 1.0e-9));

    const auto n = (double) level.size();
    const auto meanX = (n - 1.0) / 2.0;
    const auto meanY = std::accumulate (level.begin(), level.end(), 0.0) / n;
    double sxy = 0.0, sxx = 0.0;

    for (size_t i = 0; i < level.size(); ++i)
    {
        sxy += ((double) i - meanX) * (level[i] - meanY);
        sxx += juce::square ((double) i - meanX);
    }

    const auto slope = sxy / sxx;

    for (size_t i = 0; i < level.size(); ++i)
        level[i] -= meanY + slope * ((double) i - meanX);

    auto correlation = [&level] (size_t lag)
    {
        double sum = 0.0;

        for (size_t i = 0; i + lag < level.size(); ++i)
            sum += level[i] * level[i + lag];

        return sum / (double) (level.size() - lag);
    };

    const auto atZero = correlation (0);
    Periodicity best { 0.0, -1.0 };

    for (auto lag = (size_t) (shortestPeriod * rate); lag <= (size_t) (longestPeriod * rate) && lag < level.size() / 2; ++lag)
    {
        const auto strength = correlation (lag) / atZero;

        if (strength > best.strength)
            best = { (double) lag / rate, strength };
    }

    return best;
}

SpringAnalysis::Periodicity SpringAnalysis::roundTripPeriodicity (double expectedPeriod, double tolerance) const
{
    // The autocorrelation of the band around 400 Hz: the power spectrum of each spring is a comb
    // with its own tooth spacing, so each echo train shows as a peak at its own round trip, while
    // the trains of unlike springs, which do not repeat together, add little at either. The band
    // holds a few teeth of the comb whatever the period, and is low enough for the dispersion to
    // stretch the round trip across it by only a few percent.
    const auto centreHz = 400.0;
    const auto widthHz = juce::jlimit (60.0, 300.0, 4.5 / expectedPeriod);
    std::vector<juce::dsp::Complex<float>> power ((size_t) size), correlation ((size_t) size);

    for (int k = 1; k < size / 2; ++k)
    {
        const auto frequency = k * sampleRate / size;
        const auto weight = std::exp (-juce::square ((frequency - centreHz) / widthHz));
        const auto magnitude = juce::square ((double) spectrum[(size_t) k * 2]) + juce::square ((double) spectrum[(size_t) k * 2 + 1]);
        power[(size_t) k] = { (float) (magnitude * weight), 0.0f };
    }

    juce::dsp::FFT (fftOrderFor (size)).perform (power.data(), correlation.data(), true);

    const auto atZero = std::abs (correlation[0]);
    const auto strengthAt = [&] (int lag) { return (double) std::abs (correlation[(size_t) lag]) / atZero; };
    const auto shortest = juce::jmax (1, (int) ((1.0 - tolerance) * expectedPeriod * sampleRate));
    const auto longest = juce::jmin (size / 2 - 2, (int) ((1.0 + tolerance) * expectedPeriod * sampleRate));

    // Only a peak counts: a slope that runs out of the window belongs to another train.
    Periodicity best { 0.0, -1.0 };

    for (auto lag = shortest; lag <= longest; ++lag)
    {
        const auto strength = strengthAt (lag);

        if (strength > best.strength && strength >= strengthAt (lag - 1) && strength >= strengthAt (lag + 1))
            best = { lag / sampleRate, strength };
    }

    return best.strength < 0.0 ? Periodicity { 0.0, 0.0 } : best;
}

double SpringAnalysis::bandLevelDb (double lowHz, double highHz) const
{
    double sum = 0.0;
    int bins = 0;

    for (auto k = (int) std::ceil (lowHz * size / sampleRate); k <= (int) (highHz * size / sampleRate) && k < size / 2; ++k)
    {
        sum += juce::square ((double) spectrum[(size_t) k * 2]) + juce::square ((double) spectrum[(size_t) k * 2 + 1]);
        ++bins;
    }

    return 10.0 * std::log10 (sum / juce::jmax (1, bins) + 1.0e-30);
}
} // namespace tolvane::test

namespace tolvane::test
{
double SpringAnalysis::earlyChirpContrastDb() const
{
    std::vector<double> contrasts;

    // Wide enough bands to part the echoes of the shortest springs.
    for (auto centre : { 400.0, 700.0, 1000.0 })
    {
        const auto envelope = bandEnvelope (centre, 150.0);
        const auto largest = *std::max_element (envelope.begin(), envelope.end());
        const auto onset = (size_t) std::distance (envelope.begin(), std::find_if (envelope.begin(), envelope.end(),
                                                                                    [largest] (float e) { return e >= 0.25f * largest; }));
        const auto end = juce::jmin (envelope.size(), onset + (size_t) (0.2 * sampleRate));
        std::vector<double> level;

        for (auto i = onset; i < end; ++i)
            level.push_back (20.0 * std::log10 (envelope[i] + 1.0e-12 * largest));

        if (level.size() < 16)
            continue;

        const auto n = (double) level.size();
        const auto meanX = (n - 1.0) / 2.0;
        const auto meanY = std::accumulate (level.begin(), level.end(), 0.0) / n;
        double sxy = 0.0, sxx = 0.0;

        for (size_t i = 0; i < level.size(); ++i)
        {
            sxy += ((double) i - meanX) * (level[i] - meanY);
            sxx += juce::square ((double) i - meanX);
        }

        for (size_t i = 0; i < level.size(); ++i)
            level[i] -= sxy / sxx * ((double) i - meanX);

        std::sort (level.begin(), level.end());
        contrasts.push_back (level[level.size() * 9 / 10] - level[level.size() / 10]);
    }

    if (contrasts.empty())
        return 0.0;

    std::sort (contrasts.begin(), contrasts.end());
    return contrasts[contrasts.size() / 2];
}

std::vector<double> SpringAnalysis::sixthOctaveSpectrumDb() const
{
    std::vector<double> levels;
    const auto step = std::pow (2.0, 1.0 / 6.0);

    for (auto f = 100.0; f * step <= 8000.0; f *= step)
        levels.push_back (bandLevelDb (f / std::sqrt (step), f * std::sqrt (step)));

    const auto mean = std::accumulate (levels.begin(), levels.end(), 0.0) / (double) levels.size();

    for (auto& level : levels)
        level -= mean;

    return levels;
}

double t60Seconds (const float* samples, int count, double sampleRate)
{
    std::vector<double> remaining ((size_t) count + 1, 0.0);

    for (int i = count; --i >= 0;)
        remaining[(size_t) i] = remaining[(size_t) i + 1] + (double) samples[i] * samples[i];

    if (remaining[0] <= 0.0)
        return 0.0;

    const auto levelAt = [&] (int i) { return 10.0 * std::log10 (remaining[(size_t) i] / remaining[0] + 1.0e-30); };
    int start = 0;

    while (start < count && levelAt (start) > -5.0)
        ++start;

    int end = start;

    while (end < count && levelAt (end) > -35.0)
        ++end;

    return end > start ? 2.0 * (end - start) / sampleRate : 0.0;
}

double drumWetPeakDb (const float* samples, int count, double sampleRate)
{
    // Two bars of kick and snare with a hi-hat: short loud hits whose spectrum reaches the boom.
    const auto beat = (int) (0.5 * sampleRate);
    const auto loopLength = 8 * beat;
    std::vector<double> drums ((size_t) loopLength, 0.0);
    juce::Random random (11);

    for (int b = 0; b < 8; ++b)
    {
        const auto start = b * beat;
        const auto snare = b % 2 == 1;

        for (int i = 0; i < (int) (0.25 * sampleRate) && start + i < loopLength; ++i)
        {
            const auto t = i / sampleRate;
            const auto hit = snare ? 0.6 * std::exp (-t / 0.04) * (random.nextDouble() * 2.0 - 1.0) + 0.5 * std::exp (-t / 0.03) * std::sin (2.0 * M_PI * 190.0 * t)
                                   : std::exp (-t / 0.08) * std::sin (2.0 * M_PI * (50.0 + 90.0 * std::exp (-t / 0.02)) * t);
            drums[(size_t) (start + i)] += hit;
        }
    }

    const auto drumPeak = std::accumulate (drums.begin(), drums.end(), 0.0, [] (double m, double x) { return juce::jmax (m, std::abs (x)); });

    double energy = 0.0;

    for (int i = 0; i < count; ++i)
        energy += (double) samples[i] * samples[i];

    const auto gain = juce::jlimit (0.005, 2.0, 1.0 / std::sqrt (energy + 1.0e-30)) * 0.5 / drumPeak;

    // Convolution through one transform large enough for the loop and the response.
    int order = 1;

    while ((1 << order) < loopLength + count)
        ++order;

    const auto size = 1 << order;
    std::vector<juce::dsp::Complex<float>> a ((size_t) size), b ((size_t) size), product ((size_t) size), wet ((size_t) size);

    for (int i = 0; i < loopLength; ++i)
        a[(size_t) i] = (float) drums[(size_t) i];

    for (int i = 0; i < count; ++i)
        b[(size_t) i] = samples[i];

    juce::dsp::FFT fft (order);
    fft.perform (a.data(), product.data(), false);
    fft.perform (b.data(), wet.data(), false);

    for (int k = 0; k < size; ++k)
        product[(size_t) k] *= wet[(size_t) k];

    fft.perform (product.data(), wet.data(), true);

    double peak = 0.0;

    for (int i = 0; i < size; ++i)
        peak = juce::jmax (peak, (double) std::abs (wet[(size_t) i].real()));

    return 20.0 * std::log10 (peak * gain + 1.0e-30);
}
} // namespace tolvane::test
