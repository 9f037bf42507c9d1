/*
 * Builds the CLAP event lists the host passes to process and flush calls. InputEvents keeps
 * parameter value events sorted by time, and its static callbacks find the object again through
 * the list's ctx pointer. OutputEvents records the value and gesture events the plug-in pushes and
 * refuses any others.
 */
#include "EventLists.h"

#include <algorithm>

namespace tolvane::host
{
void InputEvents::addParameterValue (uint32_t time, clap::clap_id id, double value)
{
    clap::clap_event_param_value event {};
    event.header = { sizeof (event), time, clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    // Setting these fields to -1 asks for the value on every note, port, channel and key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;

    // upper_bound puts the event after others of the same time, so equal times keep the order they
    // were added in: adding at 64 to times 0, 64, 64 inserts at index 3.
    const auto position = std::upper_bound (events.begin(), events.end(), time,
                                            [] (uint32_t t, const auto& e) { return t < e.header.time; });
    events.insert (position, event);
}

uint32_t InputEvents::sizeOf (const clap::clap_input_events* list)
{
    return static_cast<uint32_t> (static_cast<const InputEvents*> (list->ctx)->events.size());
}

const clap::clap_event_header* InputEvents::get (const clap::clap_input_events* list, uint32_t index)
{
    const auto& events = static_cast<const InputEvents*> (list->ctx)->events;
    return index < events.size() ? &events[index].header : nullptr;
}

bool OutputEvents::tryPush (const clap::clap_output_events* list, const clap::clap_event_header* event)
{
    auto& self = *static_cast<OutputEvents*> (list->ctx);

    if (event == nullptr || event->space_id != clap::CLAP_CORE_EVENT_SPACE_ID)
        return false;

    if (event->type == clap::CLAP_EVENT_PARAM_VALUE && event->size >= sizeof (clap::clap_event_param_value))
    {
        const auto& value = *reinterpret_cast<const clap::clap_event_param_value*> (event);
        self.events.push_back ({ event->type, value.param_id, value.value });
        return true;
    }

    if ((event->type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == clap::CLAP_EVENT_PARAM_GESTURE_END)
        && event->size >= sizeof (clap::clap_event_param_gesture))
    {
        self.events.push_back ({ event->type, reinterpret_cast<const clap::clap_event_param_gesture*> (event)->param_id, 0.0 });
        return true;
    }

    return false;
}
} // namespace tolvane::host
