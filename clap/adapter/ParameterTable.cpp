/*
 * Builds the host's view of the processor's parameters: one entry per parameter with a hashed id
 * and a step count, plus an id-sorted list of pointers for lookups. Values cross between the
 * processor's normalised 0..1 and the host's range through toHostValue and toNormalised, which the
 * other methods here rely on, so a stepped parameter's host value is always a whole step index.
 * Text travels both ways, with the parameter's label appended or stripped.
 */
#include "ParameterTable.h"

#include "framework/parameters/ValueTextReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvex::clap
{
namespace
{
// Booleans count as two steps. A discrete parameter keeps its count only from 2 up to below JUCE's
// default step count, so one reporting the default is treated as continuous (0).
int stepsOf (const juce::AudioProcessorParameter& parameter)
{
    if (parameter.isBoolean())
        return 2;

    const auto steps = parameter.getNumSteps();

    if (parameter.isDiscrete() && steps >= 2 && steps < juce::AudioProcessor::getDefaultNumParameterSteps())
        return steps;

    return 0;
}

void copyText (const juce::String& text, char* out, size_t capacity)
{
    if (capacity == 0)
        return;

    // Cut on a character boundary so the host never sees half a UTF-8 sequence.
    const auto bytes = text.getNumBytesAsUTF8();
    text.copyToUTF8 (out, std::min (capacity, bytes + 1));
}
} // namespace

ParameterTable::ParameterTable (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    entries.reserve (static_cast<size_t> (parameters.size()));

    for (int i = 0; i < parameters.size(); ++i)
        entries.push_back ({ parameters[i], idFor (*parameters[i]), stepsOf (*parameters[i]), i });

    // Entries is complete before byId takes its addresses, and nothing later changes entries, so
    // the pointers stay valid.
    byId.reserve (entries.size());

    for (auto& entry : entries)
        byId.push_back (&entry);

    std::stable_sort (byId.begin(), byId.end(), [] (auto* a, auto* b) { return a->id < b->id; });

    // Two parameter IDs with the same hash would make one of them unreachable for the host.
    jassert (std::adjacent_find (byId.begin(), byId.end(), [] (auto* a, auto* b) { return a->id == b->id; }) == byId.end());
}

clap_id ParameterTable::idFor (const juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return static_cast<clap_id> (withId->getParameterID().hashCode());

    // Parameters without a string ID fall back to hashing their index as decimal text, so such an
    // id changes if the parameter's position changes.
    return static_cast<clap_id> (juce::String (parameter.getParameterIndex()).hashCode());
}

const ParameterTable::Entry* ParameterTable::at (uint32_t index) const noexcept
{
    return index < entries.size() ? &entries[index] : nullptr;
}

const ParameterTable::Entry* ParameterTable::find (clap_id id) const noexcept
{
    // Binary search over byId, which the constructor sorted by id; an unknown id yields nullptr.
    const auto it = std::lower_bound (byId.begin(), byId.end(), id, [] (const Entry* e, clap_id wanted) { return e->id < wanted; });
    return it != byId.end() && (*it)->id == id ? *it : nullptr;
}

// Stepped values map to a whole step index: with 4 steps, 0.4 becomes round(0.4 × 3) = round(1.2)
// = 1. Out-of-range input is clamped first.
double ParameterTable::toHostValue (const Entry& entry, float normalised) noexcept
{
    const auto clamped = juce::jlimit (0.0, 1.0, static_cast<double> (normalised));

    if (entry.steps == 0)
        return clamped;

    return std::round (clamped * (entry.steps - 1));
}

// Non-finite host values read as 0. A stepped value is rounded and clamped to 0..steps-1, so with
// 4 steps 2.4 becomes 2 and then 2/3 ≈ 0.667.
float ParameterTable::toNormalised (const Entry& entry, double hostValue) noexcept
{
    if (! std::isfinite (hostValue))
        hostValue = 0.0;

    if (entry.steps == 0)
        return static_cast<float> (juce::jlimit (0.0, 1.0, hostValue));

    const auto step = juce::jlimit (0.0, static_cast<double> (entry.steps - 1), std::round (hostValue));
    return static_cast<float> (step / (entry.steps - 1));
}

double ParameterTable::currentHostValue (const Entry& entry) const noexcept
{
    return toHostValue (entry, entry.parameter->getValue());
}

void ParameterTable::describe (const Entry& entry, bool isBypass, clap_param_info& info) const
{
    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.cookie = entry.parameter;

    const auto& parameter = *entry.parameter;
    clap_param_info_flags flags = 0;

    if (entry.steps > 0)
        flags |= CLAP_PARAM_IS_STEPPED;
    // A two-step parameter that is not boolean is a two-entry choice, so hosts list it as an enum.
    if (entry.steps > 2 || (entry.steps == 2 && ! parameter.isBoolean()))
        flags |= CLAP_PARAM_IS_ENUM;
    if (parameter.isAutomatable())
        flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (isBypass)
        flags |= CLAP_PARAM_IS_BYPASS;

    info.flags = flags;
    // Passing CLAP_NAME_SIZE - 1 as the name length leaves room for the terminator.
    copyText (parameter.getName (static_cast<int> (CLAP_NAME_SIZE) - 1), info.name, CLAP_NAME_SIZE);
    info.min_value = 0.0;
    info.max_value = entry.steps == 0 ? 1.0 : entry.steps - 1;
    info.default_value = toHostValue (entry, parameter.getDefaultValue());
}

bool ParameterTable::valueToText (const Entry& entry, double hostValue, char* out, uint32_t capacity) const
{
    if (out == nullptr || capacity == 0)
        return false;

    const auto& parameter = *entry.parameter;
    auto text = parameter.getText (toNormalised (entry, hostValue), static_cast<int> (capacity) - 1);
    const auto label = parameter.getLabel();

    // The label is appended only when getText has not already included it: "3.5" with label "dB"
    // gives "3.5 dB".
    if (label.isNotEmpty() && ! text.endsWith (label))
        text << ' ' << label;

    copyText (text, out, capacity);
    return true;
}

bool ParameterTable::textToValue (const Entry& entry, const char* text, double& hostValue) const
{
    if (text == nullptr)
        return false;

    auto content = juce::String::fromUTF8 (text).trim();
    const auto label = entry.parameter->getLabel();

    // Stripping the label mirrors valueToText, so its own output reads back.
    if (label.isNotEmpty() && content.endsWith (label))
        content = content.dropLastCharacters (label.length()).trimEnd();

    if (content.isEmpty())
        return false;

    // JUCE's reading answers every text; a parameter that can tell refuses a text naming no value.
    float normalised = 0.0f;

    if (auto* reader = dynamic_cast<const ValueTextReader*> (entry.parameter))
    {
        const auto read = reader->readValueForText (content);

        if (! read.has_value())
            return false;

        normalised = *read;
    }
    else
    {
        normalised = entry.parameter->getValueForText (content);
    }

    if (! std::isfinite (normalised))
        return false;

    hostValue = toHostValue (entry, normalised);
    return true;
}
} // namespace halvex::clap
