#include "EditorShow.h"

#include "HostWindow.h"
#include "PngFiles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace tolvane::host
{
namespace
{
using Clock = std::chrono::steady_clock;

/** A host with its transport stopped still runs the plug-in's audio: silent blocks, as many as
    the time since the start asks for, so the plug-in loads and shows what it would in a host. */
class SilentAudio
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t blockSize = 512;

    explicit SilentAudio (HostedPlugin& pluginToRun)
        : plugin (pluginToRun),
          inBlocks (plugin.mainChannels (true), std::vector<float> (blockSize)),
          outBlocks (plugin.mainChannels (false), std::vector<float> (blockSize))
    {
        for (auto& channel : inBlocks)
            inPointers.push_back (channel.data());
        for (auto& channel : outBlocks)
            outPointers.push_back (channel.data());

        running = plugin.activate (sampleRate, blockSize);
    }

    ~SilentAudio() { plugin.deactivate(); }

    /** Processes the blocks that are due by now. */
    void catchUp()
    {
        const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();

        while (running && (double) processed < elapsed * sampleRate)
        {
            for (auto& channel : inBlocks)
                std::fill (channel.begin(), channel.end(), 0.0f);

            InputEvents none;
            OutputEvents ignored;
            running = plugin.process (inPointers, outPointers, blockSize, none, ignored) != clap::CLAP_PROCESS_ERROR;
            processed += blockSize;
        }
    }

private:
    HostedPlugin& plugin;
    std::vector<std::vector<float>> inBlocks, outBlocks;
    std::vector<float*> inPointers, outPointers;
    const Clock::time_point start = Clock::now();
    uint64_t processed = 0;
    bool running = false;
};

/** Runs the host's main loop for the plug-in and the window for the given time, with the
    plug-in's audio between (the one thread does both, never at the same time). */
void runFor (HostedPlugin& plugin, HostWindow& window, int milliseconds, SilentAudio* audio = nullptr)
{
    const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);

    do
    {
        if (audio != nullptr)
            audio->catchUp();
        else
            plugin.serveFlushRequest();

        plugin.pumpMainThread();
        window.processEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    } while (Clock::now() < end);
}

/** Follows the editor's own size requests, as a host resizes its window for them. */
void followResizeRequests (HostedPlugin& plugin, HostWindow& window, size_t& requestsSeen)
{
    const auto resizes = plugin.resizeRequests();

    if (resizes.size() > requestsSeen)
    {
        requestsSeen = resizes.size();
        window.resize (resizes.back().first, resizes.back().second);
    }
}

/** Waits until the window shows more than one colour and two captures in a row agree. Returns
    the last capture; with requireStill false, a picture that still moves when the time is up
    (an animation) is taken as it is. */
std::optional<Capture> waitForStillPicture (HostedPlugin& plugin, HostWindow& window, SilentAudio* audio, size_t& requestsSeen,
                                            int timeoutMs, bool requireStill)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    std::optional<Capture> previous;

    while (Clock::now() < deadline)
    {
        runFor (plugin, window, 150, audio);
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

    std::unique_ptr<SilentAudio> audio;

    if (settings.runAudio)
        audio = std::make_unique<SilentAudio> (plugin);

    size_t requestsSeen = plugin.resizeRequests().size();
    std::optional<Capture> picture;

    if (ok)
    {
        picture = waitForStillPicture (plugin, *window, audio.get(), requestsSeen, settings.paintTimeoutMs, true);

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
            runFor (plugin, *window, 50, audio.get());
            window->setButton (1, true);
            runFor (plugin, *window, 50, audio.get());
            window->setButton (1, false);
            runFor (plugin, *window, 150, audio.get());
        }

        picture = waitForStillPicture (plugin, *window, audio.get(), requestsSeen, settings.paintTimeoutMs, false);
        ok = picture.has_value();

        if (! ok)
            error = "the editor shows nothing after the clicks";
    }

    if (ok && settings.holdMs > 0)
    {
        runFor (plugin, *window, settings.holdMs, audio.get());
        picture = waitForStillPicture (plugin, *window, audio.get(), requestsSeen, settings.paintTimeoutMs, false);
        ok = picture.has_value();

        if (! ok)
            error = "the editor shows nothing after the hold";
    }

    if (ok && ! settings.screenshotPath.empty())
        ok = writePng (*picture, settings.screenshotPath, error);

    gui->hide (&instance);
    gui->destroy (&instance);
    audio.reset();
    runFor (plugin, *window, 50);
    return ok;
}
} // namespace tolvane::host
