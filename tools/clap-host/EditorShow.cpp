#include "EditorShow.h"

#include "HostWindow.h"
#include "PngFiles.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace tolvane::host
{
namespace
{
using Clock = std::chrono::steady_clock;

/** Runs the host's main loop for the plug-in and the window for the given time. */
void runFor (HostedPlugin& plugin, HostWindow& window, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);

    do
    {
        plugin.pumpMainThread();
        window.processEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    } while (Clock::now() < end);
}

/** Follows the editor's own size requests, as a host resizes its window for them. */
void followResizeRequests (HostedPlugin& plugin, HostWindow& window, size_t& requestsSeen)
{
    const auto& resizes = plugin.requests().resizes;

    if (resizes.size() > requestsSeen)
    {
        requestsSeen = resizes.size();
        window.resize (resizes.back().first, resizes.back().second);
    }
}

/** Waits until the window shows more than one colour and two captures in a row agree. Returns
    the last capture; with requireStill false, a picture that still moves when the time is up
    (an animation) is taken as it is. */
std::optional<Capture> waitForStillPicture (HostedPlugin& plugin, HostWindow& window, size_t& requestsSeen, int timeoutMs,
                                            bool requireStill)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    std::optional<Capture> previous;

    while (Clock::now() < deadline)
    {
        runFor (plugin, window, 150);
        followResizeRequests (plugin, window, requestsSeen);

        if (! window.isMapped())
            continue;

        auto current = window.capture();

        if (! current || current->isUniform())
            continue;

        if (previous && *previous == *current)
            return current;

        previous = std::move (current);
    }

    return requireStill ? std::nullopt : previous;
}
} // namespace

bool showEditor (HostedPlugin& plugin, const ShowSettings& settings, std::string& error)
{
    const auto& instance = plugin.plugin();
    const auto* gui = plugin.extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);

    if (gui == nullptr)
    {
        error = "the plug-in offers no gui extension";
        return false;
    }

    if (! gui->is_api_supported (&instance, clap::CLAP_WINDOW_API_X11, false) || ! gui->create (&instance, clap::CLAP_WINDOW_API_X11, false))
    {
        error = "the plug-in cannot embed an editor in an X11 window";
        return false;
    }

    gui->set_scale (&instance, settings.scale); // a plug-in may follow the display's scale instead

    uint32_t width = 0, height = 0;

    if (! gui->get_size (&instance, &width, &height) || width == 0 || height == 0)
    {
        gui->destroy (&instance);
        error = "the editor reports no size";
        return false;
    }

    auto window = HostWindow::create (width, height, instance.desc->name, error);

    if (window == nullptr)
    {
        gui->destroy (&instance);
        return false;
    }

    clap::clap_window parent {};
    parent.api = clap::CLAP_WINDOW_API_X11;
    parent.x11 = window->windowId();

    bool ok = gui->set_parent (&instance, &parent);

    if (ok && gui->can_resize (&instance) && gui->adjust_size (&instance, &width, &height))
    {
        window->resize (width, height);
        gui->set_size (&instance, width, height);
    }

    ok = ok && gui->show (&instance);
    window->map();

    if (! ok)
        error = "the editor refused its parent window";

    size_t requestsSeen = plugin.requests().resizes.size();
    std::optional<Capture> picture;

    if (ok)
    {
        picture = waitForStillPicture (plugin, *window, requestsSeen, settings.paintTimeoutMs, true);

        if (! picture)
        {
            ok = false;
            error = "the editor did not paint within " + std::to_string (settings.paintTimeoutMs) + " ms";
        }
        else if (settings.whileShown)
            settings.whileShown();
    }

    if (ok && ! settings.clicks.empty())
    {
        const auto factor = (double) window->width() / (double) settings.canvasWidth;

        for (const auto& [canvasX, canvasY] : settings.clicks)
        {
            // Quick enough that two clicks at one point make a double-click.
            window->moveMouseTo ((int) std::lround (canvasX * factor), (int) std::lround (canvasY * factor));
            runFor (plugin, *window, 50);
            window->setButton (1, true);
            runFor (plugin, *window, 50);
            window->setButton (1, false);
            runFor (plugin, *window, 150);
        }

        picture = waitForStillPicture (plugin, *window, requestsSeen, settings.paintTimeoutMs, false);
        ok = picture.has_value();

        if (! ok)
            error = "the editor shows nothing after the clicks";
    }

    if (ok && ! settings.screenshotPath.empty())
        ok = writePng (*picture, settings.screenshotPath, error);

    gui->hide (&instance);
    gui->destroy (&instance);
    runFor (plugin, *window, 50);
    return ok;
}
} // namespace tolvane::host
