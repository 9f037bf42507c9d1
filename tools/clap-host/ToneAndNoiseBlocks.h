#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tolvane::host
{
/** Two channels of blocks for runs that feed a plug-in as fast as it goes: the input a quiet
    tone with noise, so that every stage has work, and room for the output. */
class ToneAndNoiseBlocks
{
public:
    ToneAndNoiseBlocks (uint32_t blockSizeToUse, double sampleRateToUse)
        : blockSize (blockSizeToUse), sampleRate (sampleRateToUse)
    {
    }

    /** Fills the inputs with the block that starts at the given frame, drawing the noise from
        `random`. */
    void fill (uint64_t position, std::mt19937& random)
    {
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            const float tone = 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * (double) (position + i) / sampleRate);
            in[0][i] = tone + noise (random);
            in[1][i] = tone + noise (random);
        }
    }

    std::vector<float*>& inputs() noexcept { return inputPointers; }
    std::vector<float*>& outputs() noexcept { return outputPointers; }

private:
    const uint32_t blockSize;
    const double sampleRate;
    std::vector<std::vector<float>> in { 2, std::vector<float> (blockSize) }, out { 2, std::vector<float> (blockSize) };
    std::vector<float*> inputPointers { in[0].data(), in[1].data() }, outputPointers { out[0].data(), out[1].data() };
    std::uniform_real_distribution<float> noise { -0.1f, 0.1f };
};
} // namespace tolvane::host
