#pragma once

// What the product hands to the plug-in layer: who it is, and its processor. Nothing here is
// tied to a plug-in format; the layer turns it into what a host reads.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace halvex
{
/** How hosts list the plug-in before creating it. Every text is the product's own. */
struct PluginIdentity
{
    const char* id = "";
    const char* name = "";
    const char* vendor = "";
    const char* version = "";
    std::vector<const char*> features; // e.g. "audio-effect"
    const char* url = "";
    const char* manualUrl = "";
    const char* supportUrl = "";
    const char* description = "";
    /** Called when the host is done with the library and no instance is left (it may close the
        library next, and load it again later): gives back what the product keeps in the process
        for instances to come. */
    void (*releaseProcessResources)() = nullptr;
};

/** Supplied by the product, next to its createPluginFilter. */
const PluginIdentity& getPluginIdentity();

/** Optional for a processor: a state load that reports whether it accepted the bytes. A processor
    that offers it must leave everything unchanged when it returns false; the plug-in layer then
    tells the host that the load failed. */
class ValidatingStateLoader
{
public:
    virtual ~ValidatingStateLoader() = default;
    virtual bool loadStateIfValid (const void* data, int sizeInBytes) = 0;
};
} // namespace halvex

/** Supplied by the product: builds a new processor, exactly as JUCE's own plug-in formats call it. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
