// The 22 spring impulse responses: each unit's springs rendered by the dispersive spring
// model, plus a faint noise-like late field, levelled for the waveform view and faded out.

#include "AudioFiles.h"
#include "MediaJob.h"
#include "SpringTank.h"
#include "SpringUnits.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace media
{
namespace
{
double jitter (juce::Random& random, double amount)
{
    return 1.0 + amount * (2.0 * random.nextDouble() - 1.0);
}

std::vector<SpringLine> makeLines (const SpringUnitDesign& design, juce::Random& random)
{
    const auto rate = (double) design.sampleRate;
    const auto voices = springVoices (design);
    std::vector<SpringLine> lines;

    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& voice = voices[i];
        SpringLine line;
        // Small tolerances on top of the build: no two units of one design ring alike.
        line.lowDelaySamples = voice.oneWayDelaySeconds * rate * jitter (random, 0.005);
        line.transitionRadians = 2.0 * M_PI * design.transitionHz / rate * jitter (random, 0.01);
        line.decayScale = voice.decayScale;

        const auto weight = voice.weight * jitter (random, 0.05);

        switch (design.layout)
        {
            case StereoLayout::mono:
                line.weightLeft = weight;
                line.weightRight = 0.0;
                break;

            case StereoLayout::twoTanks:
                // Each channel has its own tank; a little of the other leaks across.
                line.weightLeft = weight * (voice.secondTank ? 0.1 : 1.0);
                line.weightRight = weight * (voice.secondTank ? 1.0 : 0.1);
                break;

            case StereoLayout::spread:
            {
                // One set of springs heard by two pickups, each spring with its own pair of weights.
                const std::pair<double, double> pickups[] = { { 1.0, 0.15 }, { 0.15, 1.0 }, { 0.7, -0.7 } };
                const auto [left, right] = pickups[i % std::size (pickups)];
                line.weightLeft = weight * left;
                line.weightRight = weight * right;
                break;
            }
        }

        lines.push_back (line);
    }

    return lines;
}

TankCharacter makeTank (const SpringUnitDesign& design)
{
    TankCharacter tank;
    tank.sampleRate = design.sampleRate;
    tank.lowpassHz = 0.9 * design.transitionHz;
    tank.highpassHz = design.highpassHz;
    tank.boomHz = design.boomHz;
    tank.boomDb = design.boomDb;
    // The damping of the highs and the shorter-lived second springs leave the whole response a
    // little shorter than its low mids.
    tank.decaySeconds = design.decaySeconds / 0.9;
    tank.dampingHz = design.dampingHz;
    return tank;
}

double energy (const float* samples, int count)
{
    double sum = 0.0;

    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];

    return sum;
}

/** Band-limited noise that sets in after the first arrival and dies away a little faster than
    the springs: the coupled modes of the tank that the line model leaves out. */
void addLateField (juce::AudioBuffer<float>& audio, const SpringUnitDesign& design, const TankCharacter& tank,
                   double onsetSamples, juce::Random& random)
{
    if (design.diffuse <= 0.0)
        return;

    const auto rate = tank.sampleRate;
    const auto decayPerSample = std::pow (10.0, -3.0 / (0.8 * tank.decaySeconds * rate));
    // Scattering between the coils builds up over many round trips, so the first echoes stay clear.
    const auto rise = 0.15 * rate;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        // As steep as the springs' own drop above the transition.
        juce::IIRFilter lowpasses[4], high;
        const double lowpassQs[] = { 0.51, 0.6, 0.9, 2.56 }; // 8th-order Butterworth sections

        for (int i = 0; i < 4; ++i)
            lowpasses[i].setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 0.7 * tank.lowpassHz, lowpassQs[i]));

        high.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 2.0 * tank.highpassHz, 0.7));

        juce::HeapBlock<float> noise ((size_t) audio.getNumSamples());
        auto level = 1.0;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto t = i - onsetSamples;
            const auto envelope = t <= 0.0 ? 0.0 : juce::square (1.0 - std::exp (-t / rise)) * level;
            level *= t > 0.0 ? decayPerSample : 1.0;
            noise[i] = (float) (envelope * (random.nextDouble() * 2.0 - 1.0));
        }

        for (auto& lowpass : lowpasses)
            lowpass.processSamples (noise.get(), audio.getNumSamples());

        high.processSamples (noise.get(), audio.getNumSamples());

        const auto springs = energy (audio.getReadPointer (c), audio.getNumSamples());
        const auto field = energy (noise.get(), audio.getNumSamples());

        if (field > 0.0)
            audio.addFrom (c, 0, noise.get(), audio.getNumSamples(),
                           (float) std::sqrt (design.diffuse / (1.0 - design.diffuse) * springs / field));
    }
}

void normaliseAndFade (juce::AudioBuffer<float>& audio, double viewGain)
{
    // The engine normalises every response's energy when it loads it, so the level stored here
    // only matters to the waveform view: there the peak shows at about 80 % of full scale.
    const auto peak = juce::jmax (1.0e-30, (double) audio.getMagnitude (0, audio.getNumSamples()));
    audio.applyGain ((float) (juce::jmin (0.95, 0.8 / viewGain) / peak));

    const auto fadeLength = audio.getNumSamples() / 30;
    const auto fadeStart = audio.getNumSamples() - fadeLength;

    for (int i = 0; i < fadeLength; ++i)
    {
        const auto g = (float) (0.5 + 0.5 * std::cos (M_PI * (i + 1) / fadeLength));

        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.setSample (c, fadeStart + i, audio.getSample (c, fadeStart + i) * g);
    }
}

juce::AudioBuffer<float> renderUnit (const SpringUnitDesign& design)
{
    juce::Random random (seedFor (design.fileName));
    const auto lines = makeLines (design, random);
    const auto tank = makeTank (design);
    auto rendered = renderSpringTank (lines, tank, design.frames);

    juce::AudioBuffer<float> audio (design.channels, design.frames);

    for (int c = 0; c < design.channels; ++c)
        audio.copyFrom (c, 0, rendered, c, 0, design.frames);

    auto firstArrival = 1.0e9;

    for (const auto& line : lines)
        firstArrival = juce::jmin (firstArrival, oneWayDelaySamples (line, 2.0 * M_PI * 200.0 / tank.sampleRate));

    addLateField (audio, design, tank, firstArrival, random);
    normaliseAndFade (audio, design.viewGain);
    return audio;
}
} // namespace

void addImpulseResponseJobs (JobList& jobs)
{
    for (const auto& design : springUnitDesigns())
    {
        jobs.push_back ({ design.fileName, 10.0 + design.frames * design.channels * 1.0e-4,
                          [&design] (const juce::File& target)
                          {
                              writeWav (target, renderUnit (design), design.sampleRate, design.bitsPerSample);
                          } });
    }
}
} // namespace media
