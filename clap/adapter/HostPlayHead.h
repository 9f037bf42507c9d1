#pragma once

#include "../abi/ClapCore.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace halvex::clap
{
/** The host's transport of the current block, as JUCE's play head. Updated on the audio thread
    before each block; read by the processor inside processBlock. */
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    void setSampleRate (double rate) noexcept { sampleRate = rate; }

    void update (const clap_event_transport* transport) noexcept
    {
        hasTransport = transport != nullptr;

        if (hasTransport)
            current = *transport;
    }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    clap_event_transport current {};
    bool hasTransport = false;
    double sampleRate = 44100.0;
};
} // namespace halvex::clap
