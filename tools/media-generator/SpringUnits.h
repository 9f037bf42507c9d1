#pragma once

#include <vector>

namespace media
{
/** How a unit's springs reach the two channels of a stereo file. */
enum class StereoLayout
{
    mono,       // one channel: every spring summed
    twoTanks,   // the first half of the springs feeds the left channel, the rest the right
    spread      // every spring feeds both channels with its own pair of weights
};

/** The design of one spring unit's impulse response. */
struct SpringUnitDesign
{
    const char* fileName;
    int channels;
    int sampleRate;
    int bitsPerSample;
    int frames;
    std::vector<double> springLengthsCm;
    double transitionHz;     // where the dispersion peaks and the energy falls away
    double dampingHz;        // low: a dark unit; high: a bright one
    double highpassHz;
    double boomHz;
    double boomDb;
    double decaySeconds;     // T60 in the low mids
    double shortestDecay;    // the range a unit of this build and size rings for
    double longestDecay;
    double diffuse;          // share of the energy in the noise-like late field
    StereoLayout layout;
    double viewGain;         // the gain the editor's waveform view applies to this unit's response
    double outputGain;       // the gain the model table applies to this unit's wet signal
};

/** One spring of a unit as built: no two springs of a tank are wound alike, so each has its own
    delay and damping even where the nominal lengths match. */
struct SpringVoice
{
    double oneWayDelaySeconds;  // at low frequencies; the echoes repeat at twice this
    double decayScale;          // its decay time relative to the unit's
    double weight;              // its share at the pickup
    bool secondTank;            // belongs to the unit's second tank
};

/** The 22 spring units, one per impulse-response file. */
const std::vector<SpringUnitDesign>& springUnitDesigns();

/** The springs of a unit, in the order of its nominal lengths. */
std::vector<SpringVoice> springVoices (const SpringUnitDesign& design);

/** Sample frames of an integer PCM WAV of the given size in bytes with a 44-byte header. */
constexpr int framesInWav (int bytes, int channels, int bitsPerSample)
{
    return (bytes - 44) / (channels * bitsPerSample / 8);
}
} // namespace media
