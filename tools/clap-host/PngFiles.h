#pragma once

#include "HostWindow.h"

#include <string>

namespace tolvane::host
{
/** Writes the capture as an RGB PNG file. */
bool writePng (const Capture& capture, const std::string& path, std::string& error);
} // namespace tolvane::host
