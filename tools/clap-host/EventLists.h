#pragma once

#include "clap/abi/ClapCore.h"

#include <vector>

namespace tolvane::host
{
namespace clap = halvex::clap;

/** Parameter events the host sends into one process or flush call, kept in time order. */
class InputEvents
{
public:
    InputEvents() = default;
    InputEvents (const InputEvents&) = delete;
    InputEvents& operator= (const InputEvents&) = delete;

    void addParameterValue (uint32_t time, clap::clap_id id, double value);
    void clear() { events.clear(); }
    bool empty() const { return events.empty(); }
    const clap::clap_input_events* list() const { return &clapList; }

private:
    std::vector<clap::clap_event_param_value> events;
    clap::clap_input_events clapList { this, &sizeOf, &get };

    static uint32_t sizeOf (const clap::clap_input_events* list);
    static const clap::clap_event_header* get (const clap::clap_input_events* list, uint32_t index);
};

/** What the plug-in sends back: values and gestures, in the order it pushed them. */
class OutputEvents
{
public:
    OutputEvents() = default;
    OutputEvents (const OutputEvents&) = delete;
    OutputEvents& operator= (const OutputEvents&) = delete;

    struct Event
    {
        uint16_t type;
        clap::clap_id id;
        double value;
    };

    std::vector<Event> events;
    const clap::clap_output_events* list() const { return &clapList; }

private:
    clap::clap_output_events clapList { this, &tryPush };

    static bool tryPush (const clap::clap_output_events* list, const clap::clap_event_header* event);
};
} // namespace tolvane::host
