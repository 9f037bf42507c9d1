/*
 * Builds, once per processor, the list of mono and stereo main-bus layouts the processor accepts,
 * its current layout first, each with an id equal to its position. at and find look entries up,
 * describe turns one into a clap_audio_ports_config and apply switches the processor to it.
 * describePort reports the current main port and does not use the list.
 */
#include "AudioLayouts.h"

#include <cstring>

namespace halvex::clap
{
namespace
{
juce::AudioChannelSet channelSetFor (int channels)
{
    return juce::AudioChannelSet::canonicalChannelSet (channels);
}

const char* portTypeFor (int channels)
{
    // Only 1 and 2 channels have a CLAP port type; any other count, which describePort can meet on
    // a wider bus, gets an empty string.
    return channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : "";
}

// Starts from the current layout and replaces only the first input and output bus, so further
// buses stay as they are and a processor without an input bus still has none.
juce::AudioProcessor::BusesLayout busesLayoutFor (const juce::AudioProcessor& processor, int inputs, int outputs)
{
    auto buses = processor.getBusesLayout();

    if (! buses.inputBuses.isEmpty())
        buses.inputBuses.getReference (0) = channelSetFor (inputs);
    if (! buses.outputBuses.isEmpty())
        buses.outputBuses.getReference (0) = channelSetFor (outputs);

    return buses;
}

juce::String layoutName (int inputs, int outputs)
{
    // Lengths are 1 or 2 here: 1/1 gives "Mono", 2/2 "Stereo", 1/2 "Mono to stereo", 2/1 "Stereo
    // to mono".
    if (inputs == outputs)
        return inputs == 1 ? "Mono" : "Stereo";

    return juce::String (inputs == 1 ? "Mono" : "Stereo") + " to " + (outputs == 1 ? "mono" : "stereo");
}
} // namespace

AudioLayouts::AudioLayouts (juce::AudioProcessor& processorToUse) : processor (processorToUse)
{
    const int currentIn = processor.getMainBusNumInputChannels();
    const int currentOut = processor.getMainBusNumOutputChannels();
    // With a current 2/2 and every candidate accepted, ids are 0 = 2/2, 1 = 1/1, 2 = 1/2, 3 = 2/1,
    // the later 2/2 dropped as known; a current layout outside 1 to 2 channels is skipped.
    const std::pair<int, int> candidates[] { { currentIn, currentOut }, { 1, 1 }, { 1, 2 }, { 2, 2 }, { 2, 1 } };

    for (auto [inputs, outputs] : candidates)
    {
        if (inputs < 1 || outputs < 1 || inputs > 2 || outputs > 2)
            continue;

        const bool known = std::any_of (layouts.begin(), layouts.end(), [&] (const Layout& l) { return l.inputs == inputs && l.outputs == outputs; });

        if (! known && processor.checkBusesLayoutSupported (busesLayoutFor (processor, inputs, outputs)))
            layouts.push_back ({ static_cast<clap_id> (layouts.size()), inputs, outputs });
    }
}

const AudioLayouts::Layout* AudioLayouts::at (uint32_t index) const noexcept
{
    return index < layouts.size() ? &layouts[index] : nullptr;
}

const AudioLayouts::Layout* AudioLayouts::find (clap_id id) const noexcept
{
    for (auto& layout : layouts)
        if (layout.id == id)
            return &layout;

    return nullptr;
}

void AudioLayouts::describe (const Layout& layout, clap_audio_ports_config& config) const
{
    // Fields not set below stay zero.
    std::memset (&config, 0, sizeof (config));
    config.id = layout.id;
    layoutName (layout.inputs, layout.outputs).copyToUTF8 (config.name, CLAP_NAME_SIZE);
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = static_cast<uint32_t> (layout.inputs);
    config.main_input_port_type = portTypeFor (layout.inputs);
    config.has_main_output = true;
    config.main_output_channel_count = static_cast<uint32_t> (layout.outputs);
    config.main_output_port_type = portTypeFor (layout.outputs);
}

bool AudioLayouts::apply (const Layout& layout) const
{
    return processor.setBusesLayout (busesLayoutFor (processor, layout.inputs, layout.outputs));
}

bool AudioLayouts::describePort (const juce::AudioProcessor& processor, bool isInput, clap_audio_port_info& info)
{
    const auto* bus = processor.getBus (isInput, 0);

    // No bus, or one without channels, means no port: false.
    if (bus == nullptr || bus->getNumberOfChannels() == 0)
        return false;

    const int channels = bus->getNumberOfChannels();
    const int otherChannels = isInput ? processor.getMainBusNumOutputChannels() : processor.getMainBusNumInputChannels();

    std::memset (&info, 0, sizeof (info));
    info.id = 0;
    bus->getName().copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = static_cast<uint32_t> (channels);
    info.port_type = portTypeFor (channels);
    // Both main ports have id 0, so equal counts, say 2 in and 2 out, pair them for in-place
    // processing; 1 in and 2 out gives CLAP_INVALID_ID.
    info.in_place_pair = channels == otherChannels ? 0 : CLAP_INVALID_ID;
    return true;
}
} // namespace halvex::clap
