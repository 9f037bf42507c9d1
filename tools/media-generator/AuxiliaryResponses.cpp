// The two short helper responses: a pair of decorrelating, nearly flat responses for the
// width stage and a gentle pre-amp colouring for the high-quality stage.

#include "AudioFiles.h"
#include "MediaJob.h"

#include <complex>

namespace media
{
namespace
{
/** A real response of the given length whose spectrum has unit magnitude at every bin and a
    random phase: flat in level, but unrelated in time to another such response. */
std::vector<double> flatRandomPhaseResponse (int length, juce::Random& random)
{
    std::vector<std::complex<double>> spectrum ((size_t) length);
    spectrum[0] = 1.0;

    for (int k = 1; k <= length / 2; ++k)
    {
        const auto value = (k * 2 == length) ? std::complex<double> (random.nextBool() ? 1.0 : -1.0, 0.0)
                                             : std::polar (1.0, random.nextDouble() * juce::MathConstants<double>::twoPi);
        spectrum[(size_t) k] = value;
        spectrum[(size_t) (length - k)] = std::conj (value);
    }

    std::vector<double> response ((size_t) length);

    for (int n = 0; n < length; ++n)
        for (int k = 0; k < length; ++k)
            response[(size_t) n] += (spectrum[(size_t) k] * std::polar (1.0, juce::MathConstants<double>::twoPi * k * n / length)).real() / length;

    return response;
}

juce::AudioBuffer<float> renderStereoResponse()
{
    constexpr int frames = 24;
    juce::Random random (seedFor ("stereoIR.wav"));
    juce::AudioBuffer<float> audio (2, frames);

    for (int c = 0; c < 2; ++c)
    {
        const auto response = flatRandomPhaseResponse (frames, random);

        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, (float) (0.9 * response[(size_t) i]));
    }

    return audio;
}

juce::AudioBuffer<float> renderPreAmpResponse()
{
    // Mostly the direct sound, with a touch of a warm one-pole low-pass and a soft tail.
    constexpr int frames = 32;
    constexpr double rate = 44100.0;
    const auto pole = std::exp (-juce::MathConstants<double>::twoPi * 7000.0 / rate);
    juce::AudioBuffer<float> audio (1, frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto lowpass = (1.0 - pole) * std::pow (pole, i);
        const auto window = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * i / frames);
        audio.setSample (0, i, (float) (0.8 * ((i == 0 ? 0.75 : 0.0) + 0.25 * lowpass * window)));
    }

    return audio;
}
} // namespace

void addAuxiliaryResponseJobs (JobList& jobs)
{
    jobs.push_back ({ "stereoIR.wav", 0.1, [] (const juce::File& target) { writeWav (target, renderStereoResponse(), 48000, 24); } });
    jobs.push_back ({ "PreAmp.wav", 0.1, [] (const juce::File& target) { writeWav (target, renderPreAmpResponse(), 44100, 16); } });
}
} // namespace media
