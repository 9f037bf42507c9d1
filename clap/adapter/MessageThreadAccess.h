#pragma once

#include <juce_events/juce_events.h>

namespace halvex::clap
{
/** Main-thread calls touch JUCE objects that belong to the message thread. Where a host offers
    no timer, our own thread dispatches JUCE's messages: the host's main thread holds it off for
    the duration of the call. Where the host's thread is JUCE's message thread, this costs
    nothing. Take it before any lock that the message thread may take too (the processor's). */
struct MessageThreadAccess
{
    juce::MessageManagerLock lock;
};
} // namespace halvex::clap
