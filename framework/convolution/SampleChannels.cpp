/*
 * Keeps all channels in one Buffer<float>, each starting on an aligned stride, and rebuilds the
 * AudioBuffer view over it at every reshape. setSize clears through that view, release empties
 * both, and swapWith exchanges both together.
 */
#include "framework/convolution/SampleChannels.h"

#include <vector>

namespace halvex
{
void SampleChannels::setSize (int numChannels, int numSamples)
{
    setSizeUncleared (numChannels, numSamples);
    view.clear();
}

void SampleChannels::setSizeUncleared (int numChannels, int numSamples)
{
    if (numChannels <= 0 || numSamples <= 0)
    {
        release();
        return;
    }

    // With 16 floats per alignment, 100 samples round up to a stride of 112, so two channels want
    // 224 floats.
    const size_t stride = ((size_t) numSamples + floatsPerAlignment - 1) / floatsPerAlignment * floatsPerAlignment;
    const size_t wanted = stride * (size_t) numChannels;

    if (wanted != storage.getSize())
    {
        // The view is dropped first, so it never points into storage that the resize moves or
        // frees.
        view = juce::AudioBuffer<float>();

        try
        {
            storage.resizeUncleared (wanted);
        }
        catch (const std::bad_alloc&)
        {
            release();
            throw;
        }
    }

    std::vector<float*> channels ((size_t) numChannels);

    for (int ch = 0; ch < numChannels; ++ch)
        channels[(size_t) ch] = storage.get() + (size_t) ch * stride;

    view = juce::AudioBuffer<float> (channels.data(), numChannels, numSamples);
}

void SampleChannels::release() noexcept
{
    view = juce::AudioBuffer<float>();
    storage.release();
}

void SampleChannels::swapWith (SampleChannels& other) noexcept
{
    storage.swapWith (other.storage);
    std::swap (view, other.view);
}
} // namespace halvex
