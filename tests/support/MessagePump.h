#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace tolvane::test
{
/** Dispatches JUCE messages on the calling (message) thread until the condition holds or
    the timeout runs out; returns whether the condition held. Tests build without modal
    loops, so this stands in for runDispatchLoopUntil. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs);

/** How long a test waits for something that should follow within a few messages: long enough
    for a slow or instrumented build, and only ever spent in full when the test fails. */
inline constexpr int generousWaitMs = 5000;

/** Dispatches whatever messages arrive during the given time. */
void pumpMessagesFor (int milliseconds);
} // namespace tolvane::test
