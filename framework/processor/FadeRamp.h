#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace halvex
{
/** Linear gain fade applied sample by sample across all channels of a buffer.
    The value is deliberately not clamped at the far end: an ascending fade keeps rising past 1
    (later samples pass untouched), a descending one keeps falling and is held at `floor` when used. */
struct FadeRamp
{
    float step = 0.0f;
    float value = 1.0f;
    float floor = 0.0f;
    int32_t descending = 0;

    void restart() noexcept { value = descending != 0 ? 1.0f : floor; }

    bool isFinished() const noexcept { return descending != 0 ? value <= floor : value >= 1.0f; }

    void apply (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        buffer.setNotClear();
        const int numChannels = buffer.getNumChannels();
        auto* const* channels = buffer.getArrayOfWritePointers();

        for (int i = 0; i < numSamples; ++i)
        {
            if (descending != 0)
            {
                if (value < floor)
                    value = floor;

                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][i] *= value;

                value -= step;
            }
            else
            {
                if (value < 1.0f)
                    for (int ch = 0; ch < numChannels; ++ch)
                        channels[ch][i] *= value;

                value += step;
            }
        }
    }
};
} // namespace halvex
