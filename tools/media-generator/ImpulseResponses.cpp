// The 22 spring impulse responses: each unit's springs rendered by the dispersive spring
// model, plus a faint noise-like late field, normalised to one loudness and faded out.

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

SpringLine makeLine (const SpringUnitDesign& design, double lengthCm, juce::Random& random)
{
    const auto rate = (double) design.sampleRate;
    SpringLine line;
    line.stretch = juce::jmax (2, juce::roundToInt (rate / (2.0 * design.transitionHz)));

    // Longer springs disperse more; the allpass cascade carries that spread, the plain delay the rest.
    const auto cascadeSamples = lengthCm * 40.0 * (rate / 48000.0) * design.dispersion * jitter (random, 0.05);
    line.allpassCount = juce::jmax (6, juce::roundToInt (cascadeSamples / line.stretch));
    line.allpassCoefficient = 0.45 * jitter (random, 0.08);
    line.pureDelaySamples = lengthCm * 0.6e-3 * rate * jitter (random, 0.03);
    line.reflection = random.nextBool() ? 1.0 : -1.0;
    return line;
}

std::vector<SpringLine> makeLines (const SpringUnitDesign& design, juce::Random& random)
{
    std::vector<SpringLine> lines;
    const auto count = design.springLengthsCm.size();

    auto addChannelSet = [&] (double left, double right)
    {
        for (auto length : design.springLengthsCm)
        {
            auto line = makeLine (design, length, random);
            line.weightLeft = left * jitter (random, 0.2);
            line.weightRight = right * jitter (random, 0.2);
            lines.push_back (line);
        }
    };

    switch (design.layout)
    {
        case StereoLayout::mono:
            addChannelSet (1.0, 0.0);
            break;

        case StereoLayout::twoTanks:
            for (size_t i = 0; i < count; ++i)
            {
                const auto leftTank = i < count / 2;
                auto line = makeLine (design, design.springLengthsCm[i], random);
                line.weightLeft = (leftTank ? 1.0 : 0.12) * jitter (random, 0.2);
                line.weightRight = (leftTank ? 0.12 : 1.0) * jitter (random, 0.2);
                lines.push_back (line);
            }
            break;

        case StereoLayout::spread:
            // One pickup per channel: the same springs, each set with its own tolerances.
            addChannelSet (1.0, 0.1);
            addChannelSet (0.1, 1.0);
            break;
    }

    return lines;
}

TankCharacter makeTank (const SpringUnitDesign& design)
{
    TankCharacter tank;
    tank.sampleRate = design.sampleRate;
    tank.lowpassHz = 0.92 * design.sampleRate / (2.0 * juce::jmax (2, juce::roundToInt (design.sampleRate / (2.0 * design.transitionHz))));
    tank.highpassHz = design.highpassHz;
    tank.boomHz = design.boomHz;
    tank.boomDb = design.boomDb;
    tank.decaySeconds = design.decayFraction * design.frames / design.sampleRate;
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
    const auto rise = 0.03 * rate;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        juce::IIRFilter lowA, lowB, high;
        lowA.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 0.7 * tank.lowpassHz, 0.6));
        lowB.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 0.7 * tank.lowpassHz, 0.9));
        high.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 2.0 * tank.highpassHz, 0.7));

        juce::HeapBlock<float> noise ((size_t) audio.getNumSamples());
        auto level = 1.0;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto t = i - onsetSamples;
            const auto envelope = t <= 0.0 ? 0.0 : (1.0 - std::exp (-t / rise)) * level;
            level *= t > 0.0 ? decayPerSample : 1.0;
            noise[i] = (float) (envelope * (random.nextDouble() * 2.0 - 1.0));
        }

        lowA.processSamples (noise.get(), audio.getNumSamples());
        lowB.processSamples (noise.get(), audio.getNumSamples());
        high.processSamples (noise.get(), audio.getNumSamples());

        const auto springs = energy (audio.getReadPointer (c), audio.getNumSamples());
        const auto field = energy (noise.get(), audio.getNumSamples());

        if (field > 0.0)
            audio.addFrom (c, 0, noise.get(), audio.getNumSamples(),
                           (float) std::sqrt (design.diffuse / (1.0 - design.diffuse) * springs / field));
    }
}

void normaliseAndFade (juce::AudioBuffer<float>& audio)
{
    // The same energy for every unit, so switching units keeps the loudness.
    double total = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        total += energy (audio.getReadPointer (c), audio.getNumSamples());

    const auto targetEnergy = 0.3;
    auto gain = std::sqrt (targetEnergy * audio.getNumChannels() / juce::jmax (1.0e-30, total));
    gain = juce::jmin (gain, 0.95 / juce::jmax (1.0e-30, (double) audio.getMagnitude (0, audio.getNumSamples())));
    audio.applyGain ((float) gain);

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
        firstArrival = juce::jmin (firstArrival, oneWayDelaySamples (line, 200.0, tank.sampleRate));

    addLateField (audio, design, tank, firstArrival, random);
    normaliseAndFade (audio);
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
