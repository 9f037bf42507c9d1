#pragma once

#include "HostedPlugin.h"
#include "StereoNoise.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tolvane::bench
{
/** One activated plug-in instance in our host, fed with stereo noise: the unit every plug-in
    measurement drives. Any failure to create or activate it ends the program. */
class HostedInstance
{
public:
    HostedInstance (const host::PluginLibrary& library, double sampleRate, int maximumBlockSize);

    host::clap::clap_id idOf (const char* parameterName) const;
    double defaultValue (const char* parameterName) const;

    /** Sends the values with one block, before any paced run starts (the calling thread acts
        as the audio thread for that block). */
    void set (std::initializer_list<std::pair<const char*, double>> values, int blockSize);

    /** One block of noise through the plug-in, with the given events (audio thread). */
    void process (StereoNoise& noise, int blockSize, const host::InputEvents& events);
    void process (StereoNoise& noise, int blockSize) { process (noise, blockSize, noEvents); }

    /** The last block's output, left and right. */
    const StereoBlock& output() const noexcept { return out; }

    /** What a host's main loop does for it: timers, file descriptors, callbacks. */
    void pump() { plugin->pumpMainThread(); }

private:
    std::unique_ptr<host::HostedPlugin> plugin;
    StereoBlock in, out;
    std::vector<float*> inputs, outputs;
    host::InputEvents noEvents;
    host::OutputEvents sent;
};
} // namespace tolvane::bench
