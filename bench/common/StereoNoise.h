#pragma once

#include "PacedRun.h"

#include <memory>
#include <vector>

namespace tolvane::bench
{
/** A few seconds of stereo noise, different per channel, handed out block after block in a
    loop: the input of every paced run. */
class StereoNoise
{
public:
    explicit StereoNoise (double sampleRate, double seconds = 2.0);

    /** Copies the next numSamples of each channel into destination[0] and destination[1]. */
    void next (float* const* destination, int numSamples);

private:
    std::vector<float> left, right;
    size_t position = 0;
};

/** Two channels of one block, for a harness or a peer's input and output. */
struct StereoBlock
{
    explicit StereoBlock (int numSamples) : left (static_cast<size_t> (numSamples)), right (static_cast<size_t> (numSamples)) {}
    StereoBlock (const StereoBlock&) = delete;
    StereoBlock& operator= (const StereoBlock&) = delete;

    float* const* pointers() noexcept { return channels; }

    std::vector<float> left, right;
    float* channels[2] { left.data(), right.data() };
};

/** The harness alone: a process that copies its noise input to the output, to be run paced
    like the others and taken out of their figures. */
Contender makeHarness (int blockSize, StereoNoise& noise);
} // namespace tolvane::bench
