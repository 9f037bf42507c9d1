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
    double decayFraction;    // T60 in the low mids as a fraction of the file's length
    double dispersion;       // scales the spread of arrival times across frequency
    double diffuse;          // share of the energy in the noise-like late field
    StereoLayout layout;
    double viewGain;         // the gain the editor's waveform view applies to this unit's response

};

/** The 22 spring units, one per impulse-response file. */
const std::vector<SpringUnitDesign>& springUnitDesigns();

/** Sample frames of an integer PCM WAV of the given size in bytes with a 44-byte header. */
constexpr int framesInWav (int bytes, int channels, int bitsPerSample)
{
    return (bytes - 44) / (channels * bitsPerSample / 8);
}
} // namespace media
