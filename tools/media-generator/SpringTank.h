#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace media
{
/** One spring line of a tank, after the parametric model of dispersive spring propagation:
    a wave crosses the spring through a delay whose group delay grows with frequency (linearly
    below the transition, and steeply near it through a cascade of stretched first-order
    allpass filters), so every arrival is an upward chirp, and is reflected at the far end
    with a frequency-dependent loss. Evaluated in the frequency domain, the feedback loop gives the
    whole train of echoes at once: echo n has crossed the cascade 2n + 1 times and is smeared
    that much more. */
struct SpringLine
{
    double pureDelaySamples = 0.0;
    double linearDispersionSamples = 0.0;   // extra group delay at the transition, growing linearly from 0 Hz
    double transitionRadians = 0.5;         // the transition as an angular frequency per sample
    int allpassCount = 100;
    int stretch = 6;                // K: the cascade's group delay peaks at fs / (2K)
    double allpassCoefficient = 0.45;
    double weightLeft = 1.0;
    double weightRight = 1.0;
};

/** What every line of a tank shares: its transducers and its decay. */
struct TankCharacter
{
    double sampleRate = 48000.0;
    double lowpassHz = 4000.0;      // steep (8th order) drop just below the transition
    double highpassHz = 80.0;
    double boomHz = 150.0;          // transducer resonance
    double boomDb = 0.0;
    double decaySeconds = 2.0;      // T60 in the low mids
    double dampingHz = 2500.0;      // above it the decay shortens with the square of frequency
    double bassDampingHz = 60.0;    // below it the decay shortens too
};

/** The impulse response of a set of spring lines, as two channels of the given length. */
juce::AudioBuffer<float> renderSpringTank (const std::vector<SpringLine>& lines, const TankCharacter& tank, int frames);

/** One-way group delay of a line at an angular frequency (radians per sample), in samples. */
double oneWayDelaySamples (const SpringLine& line, double w);
} // namespace media
