#pragma once

#include "HostedPlugin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::host
{
using Channels = std::vector<std::vector<float>>;

/** A parameter change at an absolute frame of the rendering (frame 0: before any audio). */
struct ScheduledChange
{
    uint64_t frame;
    clap::clap_id id;
    double value;
};

struct RenderSettings
{
    double sampleRate = 48000.0;
    uint32_t blockSize = 512;
    std::optional<uint32_t> randomBlockSeed; // block sizes drawn from 1..blockSize
    bool offline = false;
};

/** Runs the whole input through the activated plug-in block by block, the host's main loop
    turning between blocks. Returns the output channels, or nothing when a block failed. */
std::optional<Channels> renderThrough (HostedPlugin& plugin, const Channels& input, uint32_t outputChannels,
                                       std::vector<ScheduledChange> changes, const RenderSettings& settings);

/** Test signals: "sine" (440 Hz), "noise", "impulse", "dc" or "silence", at -6 dBFS. */
std::optional<Channels> generateSignal (const std::string& kind, uint32_t channels, uint64_t frames, double sampleRate);
} // namespace tolvane::host
