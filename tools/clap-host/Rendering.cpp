#include "Rendering.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tolvane::host
{
std::optional<Channels> renderThrough (HostedPlugin& plugin, const Channels& input, uint32_t outputChannels,
                                       std::vector<ScheduledChange> changes, const RenderSettings& settings)
{
    const uint64_t total = input.empty() ? 0 : input.front().size();
    Channels output (outputChannels, std::vector<float> (total));
    std::stable_sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.frame < b.frame; });

    std::mt19937 random (settings.randomBlockSeed.value_or (0));
    std::uniform_int_distribution<uint32_t> blockSizes (1, std::max (1u, settings.blockSize));

    // The plug-in sees the host's own buffers: a fresh block of memory per call, never the
    // whole file, just as a live host hands it one period at a time.
    Channels inBlock (input.size(), std::vector<float> (settings.blockSize));
    Channels outBlock (outputChannels, std::vector<float> (settings.blockSize));
    std::vector<float*> inPointers, outPointers;

    for (auto& channel : inBlock)
        inPointers.push_back (channel.data());
    for (auto& channel : outBlock)
        outPointers.push_back (channel.data());

    size_t nextChange = 0;
    uint64_t position = 0;

    while (position < total || (total == 0 && nextChange < changes.size()))
    {
        const auto wanted = settings.randomBlockSeed.has_value() ? blockSizes (random) : settings.blockSize;
        const auto frames = static_cast<uint32_t> (std::min<uint64_t> (wanted, total - position));

        InputEvents events;

        while (nextChange < changes.size() && (changes[nextChange].frame < position + frames || position + frames >= total))
        {
            const auto& change = changes[nextChange++];
            const auto offset = change.frame > position ? change.frame - position : 0;
            events.addParameterValue (static_cast<uint32_t> (std::min<uint64_t> (offset, frames == 0 ? 0 : frames - 1)), change.id, change.value);
        }

        for (size_t c = 0; c < input.size(); ++c)
            std::copy_n (input[c].begin() + static_cast<std::ptrdiff_t> (position), frames, inBlock[c].begin());

        OutputEvents out;

        if (plugin.process (inPointers, outPointers, frames, events, out) == clap::CLAP_PROCESS_ERROR)
            return std::nullopt;

        for (size_t c = 0; c < outputChannels; ++c)
            std::copy_n (outBlock[c].begin(), frames, output[c].begin() + static_cast<std::ptrdiff_t> (position));

        position += frames;
        plugin.pumpMainThread();

        if (frames == 0)
            break;
    }

    return output;
}

std::optional<Channels> generateSignal (const std::string& kind, uint32_t channels, uint64_t frames, double sampleRate)
{
    Channels signal (channels, std::vector<float> (frames));
    constexpr float level = 0.5f;
    std::minstd_rand noise (12345);
    std::uniform_real_distribution<float> uniform (-level, level);

    for (uint64_t i = 0; i < frames; ++i)
    {
        float value = 0.0f;

        if (kind == "sine")
            value = level * static_cast<float> (std::sin (2.0 * M_PI * 440.0 * static_cast<double> (i) / sampleRate));
        else if (kind == "noise")
            value = uniform (noise);
        else if (kind == "impulse")
            value = i == 0 ? level : 0.0f;
        else if (kind == "dc")
            value = level;
        else if (kind != "silence")
            return std::nullopt;

        for (auto& channel : signal)
            channel[i] = value;
    }

    return signal;
}
} // namespace tolvane::host
