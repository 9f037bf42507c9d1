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

SpringLine makeLine (const SpringUnitDesign& design, double lengthCm, juce::Random& random)
{
    const auto rate = (double) design.sampleRate;
    SpringLine line;
    line.stretch = juce::jmax (2, juce::roundToInt (rate / (2.0 * design.transitionHz)));

    // Longer springs disperse more. The linear part spreads the chirp across the band, the
    // allpass cascade bends it up steeply towards the transition.
    const auto spread = design.dispersion * jitter (random, 0.005);
    line.transitionRadians = 2.0 * M_PI * design.transitionHz / rate;
    line.linearDispersionSamples = (9.0 + 0.6 * lengthCm) * 1.0e-3 * rate * spread;
    const auto cascadeSamples = lengthCm * 20.0 * (rate / 48000.0) * spread;
    line.allpassCount = juce::jmax (4, juce::roundToInt (cascadeSamples / line.stretch));
    line.allpassCoefficient = 0.45 * jitter (random, 0.01);
    // Springs of one length match closely: their first arrivals add up, their later echoes drift apart.
    line.pureDelaySamples = lengthCm * 0.6e-3 * rate * jitter (random, 0.005);
    return line;
}

std::vector<SpringLine> makeLines (const SpringUnitDesign& design, juce::Random& random)
{
    std::vector<SpringLine> lines;
    const auto count = design.springLengthsCm.size();

    // A spring shorter than the unit's main ones is a smaller voice in the mix.
    const auto longest = *std::max_element (design.springLengthsCm.begin(), design.springLengthsCm.end());
    auto voice = [longest] (double length) { return length < 0.9 * longest ? 0.2 : 1.0; };

    // The springs of one tank match closely; a second tank (the other channel) is built to its
    // own tolerances, which keeps the channels apart.
    auto addSpring = [&] (double length, double left, double right, bool secondTank)
    {
        auto line = makeLine (design, secondTank ? length * 1.045 : length, random);

        if (secondTank)
        {
            line.linearDispersionSamples *= 0.96;
            line.allpassCoefficient *= 1.04;
        }

        line.weightLeft = left * voice (length) * jitter (random, 0.2);
        line.weightRight = right * voice (length) * jitter (random, 0.2);
        lines.push_back (line);
    };

    switch (design.layout)
    {
        case StereoLayout::mono:
            for (auto length : design.springLengthsCm)
                addSpring (length, 1.0, 0.0, false);
            break;

        case StereoLayout::twoTanks:
            for (size_t i = 0; i < count; ++i)
            {
                const auto leftTank = i < count / 2;
                addSpring (design.springLengthsCm[i], leftTank ? 1.0 : 0.1, leftTank ? 0.1 : 1.0, ! leftTank);
            }
            break;

        case StereoLayout::spread:
        {
            // One set of springs heard by two pickups: each spring is built to its own
            // tolerance and reaches the channels with its own pair of weights.
            const std::pair<double, double> pickups[] = { { 1.0, 0.15 }, { 0.15, 1.0 }, { 0.7, -0.7 } };

            for (size_t i = 0; i < count; ++i)
            {
                const auto [left, right] = pickups[i % std::size (pickups)];
                addSpring (design.springLengthsCm[i] * (1.0 + 0.035 * ((double) i - 1.0)), left, right, false);
            }
            break;
        }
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
            const auto envelope = t <= 0.0 ? 0.0 : (1.0 - std::exp (-t / rise)) * level;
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
