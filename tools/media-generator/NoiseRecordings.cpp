// The units' noise floors: coloured hiss plus mains hum with its harmonics, crackle for the
// valve units. The player loops them without a crossfade, so each file is made seamless: the
// hum fits a whole number of cycles and the hiss's end is crossfaded into its beginning.

#include "AudioFiles.h"
#include "MediaJob.h"

namespace media
{
namespace
{
struct NoiseDesign
{
    const char* fileName;
    int channels;
    int sampleRate;
    int seconds;            // whole seconds: a whole number of 50 Hz and 60 Hz cycles
    double hissDb;          // RMS of the hiss, dBFS
    double hissLowpassHz;   // its colour: low for a dull hiss, high for tape-like air
    double pinkness;        // 0: white, 1: strongly tilted towards the bass
    double mainsHz;
    double humDb;
    double buzz;            // weight of the rectifier harmonics (2nd, 4th, 6th)
    double cracklesPerSecond;
};

const NoiseDesign designs[] = {
    { "SuperReverb76_noise.flac", 1, 44100, 4, -60, 9000, 0.3, 50, -58, 0.8, 3.0 },
    { "A-199_noise.flac", 1, 44100, 5, -66, 14000, 0.1, 50, -78, 0.2, 0.0 },
    { "Audition_noise.flac", 1, 44100, 6, -50, 11000, 0.2, 60, -57, 0.6, 0.0 },
    { "EchoBox_noise.flac", 1, 44100, 4, -58, 6000, 0.5, 60, -62, 0.5, 0.0 },
    { "GBS_noise.flac", 1, 44100, 8, -61, 10000, 0.3, 50, -66, 0.4, 0.0 },
    { "GR-1_noise.flac", 2, 44100, 4, -70, 15000, 0.1, 60, -80, 0.3, 0.0 },
    { "HR-12_noise.flac", 1, 44100, 6, -58, 8000, 0.4, 60, -63, 0.5, 0.0 },
    { "HVS-1_noise.flac", 1, 44100, 5, -60, 7000, 0.7, 50, -64, 0.4, 0.0 },
    { "Meza_noise.flac", 1, 44100, 6, -59, 9500, 0.3, 60, -60, 0.9, 2.0 },
    { "RA-844_noise.flac", 1, 44100, 6, -57, 12000, 0.2, 50, -84, 0.0, 0.0 },
    { "RE-200_noise.flac", 1, 44100, 8, -56, 13000, 0.2, 50, -64, 0.5, 0.0 },
    { "RE-201_noise.flac", 1, 44100, 8, -55, 14000, 0.2, 50, -63, 0.5, 0.0 },
    { "REV-25_noise.flac", 1, 44100, 8, -60, 9000, 0.3, 60, -64, 0.4, 0.0 },
    { "RV-1_noise.flac", 1, 44100, 5, -65, 11000, 0.2, 60, -70, 0.3, 0.0 },
    { "Spacexpander_noise.flac", 1, 48000, 5, -57, 7500, 0.5, 60, -55, 1.0, 5.0 },
    { "SR-202W_noise.flac", 1, 44100, 5, -63, 12000, 0.2, 60, -69, 0.3, 0.0 },
    { "Twin_noise.flac", 1, 44100, 5, -61, 9000, 0.3, 60, -59, 0.8, 2.5 },
};

float fromDb (double db) { return (float) std::pow (10.0, db / 20.0); }

/** Coloured hiss of the given length plus crossfade room, scaled to its RMS. */
std::vector<float> makeHiss (const NoiseDesign& design, int length, juce::Random& random)
{
    std::vector<float> hiss ((size_t) length);
    juce::IIRFilter lowpass, tilt;
    lowpass.setCoefficients (juce::IIRCoefficients::makeLowPass (design.sampleRate, design.hissLowpassHz, 0.7));
    tilt.setCoefficients (juce::IIRCoefficients::makeLowShelf (design.sampleRate, 400.0, 0.7, 1.0f + (float) design.pinkness * 4.0f));

    for (auto& s : hiss)
        s = random.nextFloat() * 2.0f - 1.0f;

    lowpass.processSamples (hiss.data(), length);
    tilt.processSamples (hiss.data(), length);

    double sum = 0.0;

    for (auto s : hiss)
        sum += (double) s * s;

    const auto gain = fromDb (design.hissDb) / (float) std::sqrt (sum / length);

    for (auto& s : hiss)
        s *= gain;

    return hiss;
}

/** Short, band-limited valve crackles at random times and sizes. */
void addCrackle (std::vector<float>& signal, const NoiseDesign& design, juce::Random& random)
{
    const auto count = juce::roundToInt (design.cracklesPerSecond * (double) signal.size() / design.sampleRate);

    for (int n = 0; n < count; ++n)
    {
        const auto start = random.nextInt ((int) signal.size() - 200);
        const auto size = fromDb (-50.0 + 14.0 * std::pow (random.nextDouble(), 3.0));
        const auto length = 10 + random.nextInt (60);
        auto polarity = random.nextBool() ? 1.0f : -1.0f;

        for (int i = 0; i < length; ++i)
        {
            const auto decay = std::exp (-5.0f * (float) i / (float) length);
            polarity = random.nextFloat() < 0.3f ? -polarity : polarity;
            signal[(size_t) (start + i)] += size * decay * polarity * (0.5f + 0.5f * random.nextFloat());
        }
    }
}

juce::AudioBuffer<float> renderNoise (const NoiseDesign& design)
{
    juce::Random random (seedFor (design.fileName));
    const auto length = design.seconds * design.sampleRate;
    const auto overlap = design.sampleRate / 10;
    juce::AudioBuffer<float> audio (design.channels, length);

    // Hum: mains fundamental, the rectifier's even harmonics and a little odd-harmonic hash.
    std::vector<float> hum ((size_t) length);
    const float harmonics[] = { 1.0f, (float) design.buzz, 0.35f, 0.6f * (float) design.buzz, 0.15f, 0.3f * (float) design.buzz };

    for (int h = 0; h < 6; ++h)
    {
        const auto phase = random.nextDouble() * juce::MathConstants<double>::twoPi;
        const auto w = juce::MathConstants<double>::twoPi * design.mainsHz * (h + 1) / design.sampleRate;

        for (int i = 0; i < length; ++i)
            hum[(size_t) i] += harmonics[h] * (float) std::sin (w * i + phase);
    }

    for (int c = 0; c < design.channels; ++c)
    {
        auto hiss = makeHiss (design, length + overlap, random);

        if (design.cracklesPerSecond > 0.0)
            addCrackle (hiss, design, random);

        auto* out = audio.getWritePointer (c);

        for (int i = 0; i < length; ++i)
        {
            auto sample = hiss[(size_t) i];

            // The end runs on into the beginning: the loop point falls inside continuous noise.
            if (i < overlap)
            {
                const auto x = (double) i / overlap * juce::MathConstants<double>::halfPi;
                sample = (float) (std::sin (x) * sample + std::cos (x) * hiss[(size_t) (length + i)]);
            }

            out[i] = sample + fromDb (design.humDb) * 0.5f * hum[(size_t) i];
        }
    }

    return audio;
}
} // namespace

void addNoiseRecordingJobs (JobList& jobs)
{
    for (const auto& design : designs)
    {
        jobs.push_back ({ design.fileName, 5.0 + design.seconds * design.channels,
                          [&design] (const juce::File& target)
                          {
                              writeFlac (target, renderNoise (design), design.sampleRate);
                          } });
    }
}
} // namespace media
