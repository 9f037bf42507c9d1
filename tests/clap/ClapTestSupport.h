#pragma once

#include "HostedPlugin.h"
#include "Rendering.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

namespace tolvane::test
{
namespace clap = halvex::clap;
using host::HostedPlugin;
using host::InputEvents;
using host::OutputEvents;

inline constexpr const char* pluginId = "com.Marrowkind.Tolvane";

/** Our host around one plug-in instance; the library comes from the test (in process or
    the built .clap). */
struct HostedInstance
{
    host::PluginLibrary library;
    std::unique_ptr<HostedPlugin> plugin;

    HostedInstance (host::PluginLibrary lib, const host::HostOptions& options = {}) : library (std::move (lib))
    {
        std::string error;
        plugin = HostedPlugin::create (library, pluginId, options, error);

        if (plugin == nullptr)
            ADD_FAILURE() << error;
    }

    HostedPlugin* operator->() const { return plugin.get(); }
    HostedPlugin& operator*() const { return *plugin; }
};

/** The three ways a host drives a plug-in's editor: its timer and its watch of JUCE's file
    descriptors, its timer alone, or neither (the plug-in's own message thread). */
struct HostLoop
{
    const char* name;
    bool timerSupport;
    bool fileDescriptorSupport;
};

inline const HostLoop everyHostLoop[] {
    { "TimerAndDescriptors", true, true },
    { "TimerOnly", true, false },
    { "OwnMessageThread", false, false },
};

inline void PrintTo (const HostLoop& loop, std::ostream* out)
{
    *out << loop.name;
}

inline std::string hostLoopName (const testing::TestParamInfo<HostLoop>& info)
{
    return info.param.name;
}

inline host::HostOptions optionsFor (const HostLoop& loop)
{
    host::HostOptions chosen;
    chosen.timerSupport = loop.timerSupport;
    chosen.fileDescriptorSupport = loop.fileDescriptorSupport;
    return chosen;
}

/** The id, as a host sees it, of the parameter with this display name. */
inline clap::clap_id parameterId (const HostedPlugin& plugin, const std::string& name)
{
    const auto info = plugin.findParameter (name);
    EXPECT_TRUE (info.has_value()) << name;
    return info ? info->id : clap::CLAP_INVALID_ID;
}

/** Renders a constant signal through the activated plug-in in one call per block size given. */
inline host::Channels renderConstant (HostedPlugin& plugin, float level, uint32_t frames, uint32_t inputs, uint32_t outputs,
                                      std::vector<host::ScheduledChange> changes = {}, host::RenderSettings settings = {})
{
    const host::Channels input (inputs, std::vector<float> (frames, level));
    auto output = host::renderThrough (plugin, input, outputs, std::move (changes), settings);
    EXPECT_TRUE (output.has_value());
    return output.value_or (host::Channels {});
}

/** Calls the host's main loop until the condition holds (or a second passes). */
inline bool pumpUntil (HostedPlugin& plugin, const std::function<bool()>& condition, int timeoutMs = 1000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        plugin.pumpMainThread();
        juce::Thread::sleep (2);
    }

    return true;
}

/** What a host does for a while after a call: its main loop, then a flush and (when active) a
    block, so every way a report can reach it is open. */
inline void runHostFor (HostedPlugin& plugin, int milliseconds)
{
    pumpUntil (plugin, [] { return false; }, milliseconds);

    OutputEvents out;
    plugin.flush (InputEvents {}, out);

    if (plugin.isActive())
        renderConstant (plugin, 0.5f, 64, 2, 2);

    plugin.pumpMainThread();
}
} // namespace tolvane::test
