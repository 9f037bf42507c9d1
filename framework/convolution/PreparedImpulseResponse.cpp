#include "framework/convolution/ConvolverEngine.h"

#include <utility>

namespace halvex
{
void ConvolverEngine::replacePreparedImpulseResponse (juce::AudioBuffer<float>& newResponse)
{
    const std::lock_guard<std::mutex> hold (preparedResponseLock);
    std::swap (preparedImpulseResponse, newResponse);
}

const juce::AudioBuffer<float>& ConvolverEngine::getRawImpulseResponse() const noexcept
{
    static const juce::AudioBuffer<float> noResponse;
    return rawImpulseResponse != nullptr ? *rawImpulseResponse : noResponse;
}

void ConvolverEngine::copyPreparedImpulseResponse (juce::AudioBuffer<float>& destination) const
{
    // Memory is found outside the lock, so a replacement waits for no more than the copy
    // itself; only a response that changed size in between is sized for under the lock.
    int channels = 0, length = 0;
    {
        const std::lock_guard<std::mutex> hold (preparedResponseLock);
        channels = preparedImpulseResponse.getNumChannels();
        length = preparedImpulseResponse.getNumSamples();
    }

    destination.setSize (channels, length, false, false, true);

    const std::lock_guard<std::mutex> hold (preparedResponseLock);
    channels = preparedImpulseResponse.getNumChannels();
    length = preparedImpulseResponse.getNumSamples();
    destination.setSize (channels, length, false, false, true);

    // A silent response stays marked clear in the copy, so readers can skip its samples.
    if (preparedImpulseResponse.hasBeenCleared())
        destination.clear();
    else
        for (int channel = 0; channel < channels; ++channel)
            destination.copyFrom (channel, 0, preparedImpulseResponse, channel, 0, length);
}
} // namespace halvex
