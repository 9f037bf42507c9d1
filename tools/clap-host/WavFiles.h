#pragma once

#include "Rendering.h"

#include <string>

namespace tolvane::host
{
struct WavContent
{
    Channels channels;
    double sampleRate = 0.0;
};

std::optional<WavContent> readWav (const std::string& path, std::string& error);

/** Writes 32-bit float samples, so the file holds exactly what the plug-in produced. */
bool writeWav (const std::string& path, const Channels& channels, double sampleRate, std::string& error);
} // namespace tolvane::host
