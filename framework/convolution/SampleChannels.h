#pragma once

#include "framework/convolution/Buffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace halvex
{
/** Channels of samples held in SampleMemory and worked on through a juce::AudioBuffer that
    refers to them. The loaders build responses of megabytes on threads that come and go; in
    a juce::AudioBuffer of its own such a response would come from the thread's malloc arena,
    which keeps what is freed for good: over a long session of switches and edits the process
    would grow to several times its fresh size. A large block of SampleMemory goes back to the
    system when it is freed.

    The view is never resized: setSize here is the only way to change the shape. Movable (the
    view keeps referring to the same storage); not copyable. */
class SampleChannels
{
public:
    SampleChannels() = default;

    /** Cleared. Throws std::bad_alloc when the memory cannot be had. */
    SampleChannels (int numChannels, int numSamples) { setSize (numChannels, numSamples); }

    SampleChannels (SampleChannels&& other) noexcept { swapWith (other); }

    SampleChannels& operator= (SampleChannels&& other) noexcept
    {
        SampleChannels gone;
        gone.swapWith (other);
        swapWith (gone);
        return *this;
    }

    /** Cleared. Keeps the storage when the shape fits it already; throws std::bad_alloc (leaving
        no channels) when the memory cannot be had. */
    void setSize (int numChannels, int numSamples);

    /** As setSize, but leaves the samples as they are (undefined in fresh storage), for a caller
        that writes or clears every one of them itself. */
    void setSizeUncleared (int numChannels, int numSamples);

    /** Frees the storage: no channels. */
    void release() noexcept;

    juce::AudioBuffer<float>& audio() noexcept { return view; }
    const juce::AudioBuffer<float>& audio() const noexcept { return view; }

    int getNumChannels() const noexcept { return view.getNumChannels(); }
    int getNumSamples() const noexcept { return view.getNumSamples(); }

private:
    // Each channel starts on a boundary of SampleMemory::alignment.
    static constexpr size_t floatsPerAlignment = SampleMemory::alignment / sizeof (float);

    void swapWith (SampleChannels& other) noexcept;

    Buffer<float> storage;
    juce::AudioBuffer<float> view;
};
} // namespace halvex
