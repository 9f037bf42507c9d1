#include "support/MessagePump.h"

namespace juce
{
// JUCE defines this for its Linux message loop but does not declare it in a public header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace tolvane::test
{
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}
} // namespace tolvane::test
