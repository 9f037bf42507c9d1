#pragma once

#include "../abi/ClapCore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace halvex::clap
{
/** Hands the host's audio to the processor in place: the inputs are copied into the output
    channels once per block, then any stretch of the block runs through processBlock. Channels the
    host lacks are served from preallocated scratch memory, so nothing allocates per block. */
class BlockRenderer
{
public:
    static constexpr int maxChannels = 8;

    /** Main thread, on activation. */
    void prepare (int processorInputs, int processorOutputs, int maxFramesToUse);

    /** Audio thread. False when the host's buffers cannot be used. */
    bool beginBlock (const clap_process& process) noexcept;
    void render (juce::AudioProcessor& processor, uint32_t start, uint32_t length) noexcept;
    void silence() noexcept;

private:
    void zeroHostOutputs (uint32_t fromChannel) noexcept;

    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> view;
    juce::MidiBuffer midi;
    std::array<float*, maxChannels> channels {};
    int numInputs = 0;
    int numOutputs = 0;
    int numChannels = 0;
    int maxFrames = 0;
    uint32_t frames = 0;
    clap_audio_buffer* hostOutput = nullptr;
};
} // namespace halvex::clap
