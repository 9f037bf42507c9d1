/*
 * Builds a fixed stretch of stereo noise and hands it out block after block in a loop. It also
 * makes the harness contender, which only copies that noise from an input block to an output
 * block.
 */
#include "StereoNoise.h"

#include <algorithm>
#include <random>

namespace tolvane::bench
{
StereoNoise::StereoNoise (double sampleRate, double seconds)
    : left (static_cast<size_t> (sampleRate * seconds)), right (left.size())
{
    // A fixed seed gives every run and every contender the same noise.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.1f, 0.1f);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = uniform (random);
        right[i] = uniform (random);
    }
}

void StereoNoise::next (float* const* destination, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        // Wraps to the start, so a block that crosses the end is copied in pieces: with 96000
        // samples and position 95900, a block of 256 takes 100 samples, then 156 from the start.
        if (position == left.size())
            position = 0;

        const auto count = std::min (static_cast<size_t> (numSamples - done), left.size() - position);
        std::copy_n (left.data() + position, count, destination[0] + done);
        std::copy_n (right.data() + position, count, destination[1] + done);
        position += count;
        done += static_cast<int> (count);
    }
}

Contender makeHarness (int blockSize, StereoNoise& noise)
{
    auto input = std::make_shared<StereoBlock> (blockSize);
    auto output = std::make_shared<StereoBlock> (blockSize);

    return { "harness (copy process)",
             [input, output, blockSize, &noise] (int)
             {
                 noise.next (input->pointers(), blockSize);
                 std::copy (input->left.begin(), input->left.end(), output->left.begin());
                 std::copy (input->right.begin(), input->right.end(), output->right.begin());
                 return true;
             },
             {},
             {},
             {} };
}
} // namespace tolvane::bench
