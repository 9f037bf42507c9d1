// The case sounds: knocks on a sheet-metal case, as a handful of inharmonic plate modes
// excited by a short, filtered impact.

#include "AudioFiles.h"
#include "MediaJob.h"

namespace media
{
namespace
{
struct SlapDesign
{
    const char* fileName;
    int frames;
    double fundamentalHz;
    double decaySeconds;
    double impactBrightness;    // cut-off of the impact noise, Hz
};

const SlapDesign designs[] = {
    { "Slap1.ogg", 7776, 212.0, 0.060, 3500.0 },
    { "Slap2.ogg", 8310, 287.0, 0.050, 5200.0 },
    { "Slap3.ogg", 8650, 173.0, 0.075, 2500.0 },
    { "Slap4.ogg", 8890, 341.0, 0.045, 6500.0 },
    { "Slap5.ogg", 9120, 156.0, 0.085, 3000.0 },
    { "Slap6.ogg", 9362, 248.0, 0.065, 4400.0 },
};

// Mode ratios of a thin rectangular plate, roughly.
const double modeRatios[] = { 1.0, 1.59, 2.14, 2.30, 2.65, 2.92, 3.16, 3.50, 4.15, 4.60, 5.40, 6.21 };

juce::AudioBuffer<float> renderSlap (const SlapDesign& design)
{
    constexpr double rate = 44100.0;
    juce::Random random (seedFor (design.fileName));
    juce::AudioBuffer<float> audio (1, design.frames);
    audio.clear();
    auto* out = audio.getWritePointer (0);

    for (auto ratio : modeRatios)
    {
        const auto frequency = design.fundamentalHz * ratio * (1.0 + 0.03 * (random.nextDouble() - 0.5));
        const auto amplitude = (0.4 + 0.6 * random.nextDouble()) / std::sqrt (ratio);
        const auto decay = design.decaySeconds * (0.6 + 0.8 * random.nextDouble()) / std::sqrt (ratio);
        const auto phase = random.nextDouble() * juce::MathConstants<double>::twoPi;

        for (int i = 0; i < design.frames; ++i)
        {
            const auto t = i / rate;
            out[i] += (float) (amplitude * std::exp (-t / decay) * std::sin (juce::MathConstants<double>::twoPi * frequency * t + phase));
        }
    }

    // The hand or knuckle: a few milliseconds of filtered noise.
    juce::IIRFilter impactFilter;
    impactFilter.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, design.impactBrightness, 0.8));
    const auto impactLength = (int) (0.004 * rate);

    for (int i = 0; i < impactLength; ++i)
    {
        const auto envelope = std::exp (-5.0 * i / impactLength);
        out[i] += impactFilter.processSingleSampleRaw ((float) (1.5 * envelope * (random.nextDouble() * 2.0 - 1.0)));
    }

    // A soft onset and a faded end: no click at either edge.
    const auto attack = 16;
    const auto release = (int) (0.01 * rate);

    for (int i = 0; i < attack; ++i)
        out[i] *= (float) i / attack;

    for (int i = 0; i < release; ++i)
        out[design.frames - 1 - i] *= (float) i / release;

    audio.applyGain (0.8f / juce::jmax (1.0e-6f, audio.getMagnitude (0, design.frames)));
    return audio;
}
} // namespace

void addSlapSoundJobs (JobList& jobs)
{
    for (const auto& design : designs)
    {
        jobs.push_back ({ design.fileName, 2.0,
                          [&design] (const juce::File& target)
                          {
                              writeOggVorbis (target, renderSlap (design), 44100, 0.5f);
                          } });
    }
}
} // namespace media
