/*
 * Gathers each block's audio into one array of channel pointers and runs the processor over it.
 * prepare sizes the scratch buffer and channel counts on activation. beginBlock points each
 * channel at a host output or scratch and copies or zeroes its input. render then calls
 * processBlock on stretches of the block, or silence zeroes it. Both use beginBlock's pointers and
 * frame count, so it must succeed first.
 */
#include "BlockRenderer.h"

#include <algorithm>
#include <cstring>

namespace halvex::clap
{
void BlockRenderer::prepare (int processorInputs, int processorOutputs, int maxFramesToUse)
{
    // Clamped to the 8 pointers channels holds; numChannels covers the wider side.
    numInputs = std::min (processorInputs, maxChannels);
    numOutputs = std::min (processorOutputs, maxChannels);
    numChannels = std::max (numInputs, numOutputs);
    // At least 1, so render's chunk is never 0 and its loop always advances.
    maxFrames = std::max (1, maxFramesToUse);
    scratch.setSize (numChannels + 1, maxFrames);
    scratch.clear();
    midi.ensureSize (2048);
}

bool BlockRenderer::beginBlock (const clap_process& process) noexcept
{
    frames = process.frames_count;
    hostOutput = process.audio_outputs_count > 0 ? process.audio_outputs : nullptr;

    // A long block fails only when some channel would use scratch, which holds maxFrames: 1024
    // frames with maxFrames 512 pass if the host output has numChannels channels.
    if (frames > static_cast<uint32_t> (maxFrames) && numChannels > 0)
    {
        // More frames than announced at activation: the scratch channels cannot hold them.
        const bool needsScratch = hostOutput == nullptr || hostOutput->channel_count < static_cast<uint32_t> (numChannels);

        if (needsScratch)
            return false;
    }

    const clap_audio_buffer* hostInput = process.audio_inputs_count > 0 ? process.audio_inputs : nullptr;

    if ((hostOutput != nullptr && hostOutput->data32 == nullptr && hostOutput->channel_count > 0)
        || (hostInput != nullptr && hostInput->data32 == nullptr && hostInput->channel_count > 0))
        return false;

    const auto hostOutputs = hostOutput != nullptr ? static_cast<int> (hostOutput->channel_count) : 0;
    const auto hostInputs = hostInput != nullptr ? static_cast<int> (hostInput->channel_count) : 0;
    const auto bytes = sizeof (float) * frames;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* target = channel < hostOutputs ? hostOutput->data32[channel] : scratch.getWritePointer (channel);

        if (target == nullptr)
            return false;

        channels[static_cast<size_t> (channel)] = target;

        // Channels past the processor's or host's inputs start silent: with 1 input and 2 outputs,
        // channel 0 is copied and channel 1 zeroed.
        const float* source = channel < numInputs && channel < hostInputs ? hostInput->data32[channel] : nullptr;

        if (source == nullptr)
            std::memset (target, 0, bytes);
        else if (source != target)
            std::memmove (target, source, bytes);
    }

    if (hostOutput != nullptr)
    {
        // 0 marks no channel constant; host channels from numOutputs on are zeroed.
        hostOutput->constant_mask = 0;
        zeroHostOutputs (static_cast<uint32_t> (numOutputs));
    }

    return true;
}

void BlockRenderer::render (juce::AudioProcessor& processor, uint32_t start, uint32_t length) noexcept
{
    // The processor never sees more frames at once than it was prepared for.
    while (length > 0)
    {
        // 1000 frames with maxFrames 512 run as 512 then 488, each view starting where the last
        // ended.
        const auto chunk = std::min (length, static_cast<uint32_t> (maxFrames));
        view.setDataToReferTo (channels.data(), numChannels, static_cast<int> (start), static_cast<int> (chunk));
        // Cleared before each call, so the processor gets an empty MIDI buffer.
        midi.clear();
        processor.processBlock (view, midi);
        start += chunk;
        length -= chunk;
    }
}

void BlockRenderer::silence() noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        if (channels[static_cast<size_t> (channel)] != nullptr)
            std::memset (channels[static_cast<size_t> (channel)], 0, sizeof (float) * frames);

    // Then every host output channel, including those beyond numChannels.
    zeroHostOutputs (0);
}

void BlockRenderer::zeroHostOutputs (uint32_t fromChannel) noexcept
{
    if (hostOutput == nullptr || hostOutput->data32 == nullptr)
        return;

    for (auto channel = fromChannel; channel < hostOutput->channel_count; ++channel)
        if (hostOutput->data32[channel] != nullptr)
            std::memset (hostOutput->data32[channel], 0, sizeof (float) * frames);
}
} // namespace halvex::clap
