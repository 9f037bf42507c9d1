/*
 * Wraps one hosted plug-in instance together with its own stereo input and output buffers. The
 * constructor creates and activates the instance, and ends the program on either failure.
 * Parameter lookups by name end the program when the name is unknown. set and process each run
 * exactly one block through the plug-in and then discard the events the plug-in sent back.
 */
#include "HostedInstance.h"

#include <cstdio>
#include <cstdlib>

namespace tolvane::bench
{
// inputs and outputs take the data pointers of in and out. This works only because in and out are
// declared before them in the class, so they are built first. The buffers must keep their size
// afterwards or these pointers dangle.
HostedInstance::HostedInstance (const host::PluginLibrary& library, double sampleRate, int maximumBlockSize)
    : in (maximumBlockSize), out (maximumBlockSize), inputs { in.left.data(), in.right.data() },
      outputs { out.left.data(), out.right.data() }
{
    std::string error;
    plugin = host::HostedPlugin::create (library, "com.Marrowkind.Tolvane", {}, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot create the plug-in: %s\n", error.c_str());
        std::exit (1);
    }

    if (! plugin->activate (sampleRate, static_cast<uint32_t> (maximumBlockSize)))
    {
        std::fprintf (stderr, "the plug-in refused to activate at %.0f Hz, block %d\n", sampleRate, maximumBlockSize);
        std::exit (1);
    }
}

namespace
{
host::ParameterInfo findOrExit (const host::HostedPlugin& plugin, const char* parameterName)
{
    const auto info = plugin.findParameter (parameterName);

    if (! info)
    {
        std::fprintf (stderr, "the plug-in has no parameter \"%s\"\n", parameterName);
        std::exit (1);
    }

    return *info;
}
} // namespace

host::clap::clap_id HostedInstance::idOf (const char* parameterName) const
{
    // Each call searches the plug-in's parameters by name again, so callers in a per-block path
    // should look the id up once beforehand.
    return findOrExit (*plugin, parameterName).id;
}

double HostedInstance::defaultValue (const char* parameterName) const
{
    return findOrExit (*plugin, parameterName).defaultValue;
}

void HostedInstance::set (std::initializer_list<std::pair<const char*, double>> values, int blockSize)
{
    host::InputEvents events;

    for (const auto& [name, value] : values)
        events.addParameterValue (0, idOf (name), value);

    // The block carries silence, so only the parameter changes reach the plug-in; the noise stream
    // is not advanced.
    std::fill (in.left.begin(), in.left.end(), 0.0f);
    std::fill (in.right.begin(), in.right.end(), 0.0f);
    plugin->process (inputs, outputs, static_cast<uint32_t> (blockSize), events, sent);
    // Clearing after every block keeps the plug-in's output events from piling up across calls.
    sent.events.clear();
}

void HostedInstance::process (StereoNoise& noise, int blockSize, const host::InputEvents& events)
{
    noise.next (in.pointers(), blockSize);
    plugin->process (inputs, outputs, static_cast<uint32_t> (blockSize), events, sent);
    sent.events.clear();
}
} // namespace tolvane::bench
