#pragma once

#include "ClapTestSupport.h"
#include "HostWindow.h"
#include "XErrorLog.h"
#include "clap/adapter/X11OwnConnection.h"
#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <memory>

extern "C" const halvex::clap::clap_plugin_entry clap_entry;

namespace tolvane::test
{
inline constexpr uint32_t editorColour = 0xff2f4f4f;  // the test editor's darkslategrey
inline constexpr uint32_t clickedColour = 0xffffa500; // orange, once clicked

/** The in-process test plug-in's editor embedded, as a host embeds it, in an X11 window of the
    host's (our clap-host's), with the host's loop run between the steps and silent audio
    processed as a host with its transport stopped does. */
class EmbeddedEditor
{
public:
    explicit EmbeddedEditor (const HostLoop& loop)
        : instance (host::PluginLibrary::wrap (clap_entry, "in-process"), optionsFor (loop))
    {
        gui = instance->extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
        audioRuns = instance->activate (48000.0, 64);
    }

    ~EmbeddedEditor()
    {
        if (created)
            gui->destroy (&plugin());
    }

    static bool displayAvailable()
    {
        const char* name = std::getenv ("DISPLAY");
        return name != nullptr && *name != '\0';
    }

    const clap::clap_plugin& plugin() const { return instance->plugin(); }

    /** create, set_scale, get_size, a window of that size, set_parent, show: true when each
        said so. */
    bool open (double scale = 1.0)
    {
        created = gui->create (&plugin(), clap::CLAP_WINDOW_API_X11, false);
        uint32_t width = 0, height = 0;

        if (! created || ! gui->set_scale (&plugin(), scale) || ! gui->get_size (&plugin(), &width, &height))
            return false;

        window = newWindow (width, height);
        return window != nullptr && attachTo (*window) && gui->show (&plugin());
    }

    std::unique_ptr<host::HostWindow> newWindow (uint32_t width, uint32_t height)
    {
        std::string error;
        auto made = host::HostWindow::create (width, height, "host", error);
        EXPECT_NE (made, nullptr) << error;

        if (made != nullptr)
            made->map();

        return made;
    }

    bool attachTo (host::HostWindow& parent)
    {
        clap::clap_window handle {};
        handle.api = clap::CLAP_WINDOW_API_X11;
        handle.x11 = parent.windowId();
        return gui->set_parent (&plugin(), &handle);
    }

    void close()
    {
        gui->hide (&plugin());
        destroy();
    }

    void destroy()
    {
        gui->destroy (&plugin());
        created = false;
    }

    /** The host stops the plug-in's audio: deactivated, it gets no more blocks. */
    void deactivate()
    {
        instance->deactivate();
        audioRuns = false;
    }

    /** The host's main loop and its audio, for a while. */
    void runHost (int milliseconds)
    {
        waitUntil ([] { return false; }, milliseconds);
    }

    bool waitUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            instance->pumpMainThread();

            if (window != nullptr)
                window->processEvents();

            if (audioRuns)
                renderConstant (*instance, 0.0f, 64, instance->mainChannels (true), instance->mainChannels (false));

            juce::Thread::sleep (5);
        }

        return true;
    }

    /** A click with the left button where the pointer is, with the host's loop run between. */
    void clickWherePointerIs (host::HostWindow& where)
    {
        where.setButton (1, true);
        runHost (50);
        where.setButton (1, false);
    }

    /** Presses the left button at a point of the window and drags a little to the right,
        keeping it pressed, with the host's loop run between the steps. */
    void pressAndDrag (host::HostWindow& where, int x, int y)
    {
        where.moveMouseTo (x, y);
        runHost (50);
        where.setButton (1, true);
        runHost (50);

        for (int step = 1; step <= 3; ++step)
        {
            where.moveMouseTo (x + 10 * step, y);
            runHost (30);
        }
    }

    /** Moves the pointer to a point of the window and clicks there. */
    void clickAt (host::HostWindow& where, int x, int y)
    {
        where.moveMouseTo (x, y);
        runHost (50);
        clickWherePointerIs (where);
    }

    /** The colour the window shows at a point, or 0 while it shows nothing yet. */
    uint32_t colourAt (host::HostWindow& where, uint32_t x, uint32_t y)
    {
        const auto picture = where.capture();
        return picture && x < picture->width && y < picture->height ? picture->pixels[y * picture->width + x] : 0u;
    }

    bool shows (host::HostWindow& where, uint32_t x, uint32_t y, uint32_t colour)
    {
        return waitUntil ([&] { return colourAt (where, x, y) == colour; });
    }

    static std::vector<host::LoggedXError> pluginsXErrors()
    {
        std::vector<host::LoggedXError> theirs;

        for (const auto& error : host::XErrorLog::errors())
            if (! error.onHostConnection)
                theirs.push_back (error);

        return theirs;
    }


    HostedInstance instance;
    const clap::clap_plugin_gui* gui = nullptr;
    std::unique_ptr<host::HostWindow> window;

private:
    bool created = false;
    bool audioRuns = false;
};

inline std::string describe (const std::vector<host::LoggedXError>& errors)
{
    std::string text;

    for (const auto& error : errors)
        text += error.describe() + "\n";

    return text;
}
} // namespace tolvane::test
