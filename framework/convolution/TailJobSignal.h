#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace halvex
{
/** How long the audio thread may wait for a convolver's rest-tail job at a hand-over.

    An offline render waits until the job has ended: it must be exact and repeatable, and the
    host gives it all the time it needs. In real time the wait is a share of the block's own
    duration, so a late job costs one tail block instead of the callback's deadline. */
struct TailWait
{
    /** Each convolver of an engine's pair may wait this share of the block: half of it together. */
    static constexpr double realtimeShareOfBlock = 0.25;

    bool untilDone = true;
    std::chrono::microseconds limit { 0 };

    static TailWait untilJobDone() noexcept { return {}; }

    static TailWait forBlock (bool renderingOffline, int numSamples, double sampleRate) noexcept
    {
        if (renderingOffline)
            return untilJobDone();

        const double seconds = sampleRate > 0.0 && numSamples > 0 ? realtimeShareOfBlock * numSamples / sampleRate : 0.0;
        return { false, std::chrono::microseconds (static_cast<int64_t> (seconds * 1.0e6)) };
    }
};

/** Tells the audio thread that a rest-tail job has ended. The audio thread resets it as it hands
    a job over; the background thread signals it when the job is done. It starts signalled: no
    job is pending. A wait that finds it signalled returns without taking the lock. */
class TailJobSignal
{
public:
    void reset() noexcept { done.store (false, std::memory_order_relaxed); }

    void signal()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done.store (true, std::memory_order_release);
        }

        condition.notify_all();
    }

    /** True once the job has ended; false when it is still running after the wait's limit. */
    bool wait (const TailWait& howLong)
    {
        if (done.load (std::memory_order_acquire))
            return true;

        if (! howLong.untilDone && howLong.limit.count() <= 0)
            return false;

        std::unique_lock<std::mutex> lock (mutex);
        const auto hasEnded = [this] { return done.load (std::memory_order_acquire); };

        if (howLong.untilDone)
        {
            condition.wait (lock, hasEnded);
            return true;
        }

        return condition.wait_for (lock, howLong.limit, hasEnded);
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> done { true };
};
} // namespace halvex
