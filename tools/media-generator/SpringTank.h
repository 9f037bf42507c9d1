#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace media
{
/** One spring line of a tank. Its group delay follows the lowest branch of a thin helix's
    dispersion relation, which saturates at the transition frequency: nearly flat at low
    frequencies and rising ever more steeply towards the transition,
        delay (f) = lowDelay / (1 - (f / transition)^2)^(3/2),
    so every arrival is an upward chirp whose low end stays compact. Waves are reflected at the
    far end with a frequency-dependent loss. Evaluated in the frequency domain, the feedback loop
    gives the whole train of echoes at once: echo n has crossed the spring 2n + 1 times. */
struct SpringLine
{
    double lowDelaySamples = 1000.0;    // one-way group delay at low frequencies
    double transitionRadians = 0.5;     // the transition as an angular frequency per sample
    double decayScale = 1.0;            // this spring's decay time relative to the tank's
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
