#pragma once

#include "HostedPlugin.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::host
{
struct ShowSettings
{
    std::string screenshotPath;
    /** Left clicks in order, at points of the editor's canvas (canvasWidth wide). */
    std::vector<std::pair<int, int>> clicks;
    /** The canvas width the click points refer to; the window's width maps onto it. */
    int canvasWidth = 1030;
    /** The scale the host asks of the editor (set_scale). */
    double scale = 1.0;
    /** Whether the plug-in is activated and given silent audio at real-time pace while its
        editor is open, as a host with its transport stopped does. */
    bool runAudio = true;
    /** How long the editor may take to paint, and to settle after the clicks. */
    int paintTimeoutMs = 30000;
    /** How long the editor stays open after the clicks, its host loop running, for a person or
        another tool (xdotool, say) to use it before the picture is taken. */
    int holdMs = 0;
    /** Called once the editor has painted and holds still, before the clicks. */
    std::function<void()> whileShown;
};

/** Opens the plug-in's editor through its gui extension in a top-level X11 window of our own, as
    a host does (create, set_scale, get_size, set_parent, set_size, show) with the plug-in
    activated and running silent audio (unless switched off), waits until it has
    painted and its picture holds still, clicks where asked, writes a PNG of the window and
    closes the editor. Returns false with the reason in error. */
bool showEditor (HostedPlugin& plugin, const ShowSettings& settings, std::string& error);
} // namespace tolvane::host
