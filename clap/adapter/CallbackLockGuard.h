#pragma once

#include <juce_core/juce_core.h>

#include <thread>

namespace halvex::clap
{
/** Holds the processor's callback lock around one audio block. The main thread takes that lock
    only briefly (saving state) or while it replaces the processor's insides (loading state).
    In real time the audio thread never blocks on it: it tries for at most a small, bounded time
    and otherwise leaves the block silent. Offline rendering waits, so no block is ever lost. */
class CallbackLockGuard
{
public:
    CallbackLockGuard (const juce::CriticalSection& lockToUse, bool mayWait, double maxWaitMs) noexcept
        : lock (lockToUse)
    {
        if (mayWait)
        {
            lock.enter();
            locked = true;
            return;
        }

        locked = lock.tryEnter();

        if (locked)
            return;

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;

        while (! locked && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            std::this_thread::yield();
            locked = lock.tryEnter();
        }
    }

    ~CallbackLockGuard()
    {
        if (locked)
            lock.exit();
    }

    bool isLocked() const noexcept { return locked; }

private:
    const juce::CriticalSection& lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (CallbackLockGuard)
};
} // namespace halvex::clap
