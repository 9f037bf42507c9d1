#pragma once

#include "../abi/ClapAudioExtensions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace halvex::clap
{
/** The main-bus layouts a host may choose between: those of mono to mono, mono to stereo,
    stereo to stereo and stereo to mono that the processor accepts, its own current layout
    first as the default. */
class AudioLayouts
{
public:
    struct Layout
    {
        clap_id id;
        int inputs;
        int outputs;
    };

    explicit AudioLayouts (juce::AudioProcessor& processor);

    uint32_t size() const noexcept { return static_cast<uint32_t> (layouts.size()); }
    const Layout* at (uint32_t index) const noexcept;
    const Layout* find (clap_id id) const noexcept;

    void describe (const Layout& layout, clap_audio_ports_config& config) const;

    /** Puts the processor into the layout; false when the processor refuses it. */
    bool apply (const Layout& layout) const;

    /** The main input or output port of the processor's current layout. */
    static bool describePort (const juce::AudioProcessor& processor, bool isInput, clap_audio_port_info& info);

private:
    juce::AudioProcessor& processor;
    std::vector<Layout> layouts;
};
} // namespace halvex::clap
