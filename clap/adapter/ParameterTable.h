#pragma once

#include "../abi/ClapParamsAndState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace halvex::clap
{
/** The processor's parameters as a host sees them: one entry per parameter in the processor's
    order, identified by the hash of the parameter ID. Continuous parameters travel as their
    normalised value (0..1); two-state and choice parameters as their step index, so that hosts
    offer every choice. Built once on the main thread; lookups afterwards never allocate. */
class ParameterTable
{
public:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        clap_id id = CLAP_INVALID_ID;
        int steps = 0; // 0 for a continuous parameter
        int index = 0;
    };

    explicit ParameterTable (juce::AudioProcessor& processor);

    uint32_t size() const noexcept { return static_cast<uint32_t> (entries.size()); }
    const Entry* at (uint32_t index) const noexcept;
    const Entry* find (clap_id id) const noexcept;

    static clap_id idFor (const juce::AudioProcessorParameter& parameter);
    static double toHostValue (const Entry& entry, float normalised) noexcept;
    static float toNormalised (const Entry& entry, double hostValue) noexcept;

    double currentHostValue (const Entry& entry) const noexcept;
    void describe (const Entry& entry, bool isBypass, clap_param_info& info) const;
    bool valueToText (const Entry& entry, double hostValue, char* out, uint32_t capacity) const;
    bool textToValue (const Entry& entry, const char* text, double& hostValue) const;

private:
    std::vector<Entry> entries;
    std::vector<const Entry*> byId;
};
} // namespace halvex::clap
