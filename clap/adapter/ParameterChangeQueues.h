#pragma once

#include "../abi/ClapCore.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace halvex::clap
{
/** Changes made by the editor (or the processor itself) on their way to the host, in order:
    gesture begin, values, gesture end. Written on any thread but the audio thread (writers are
    serialised by a spin lock), read without locking by whichever of process and flush runs. */
class OutgoingParameterEvents
{
public:
    enum class Kind : uint8_t
    {
        gestureBegin,
        value,
        gestureEnd
    };

    struct Event
    {
        Kind kind;
        clap_id id;
        double value;
    };

    /** False when the queue is full and the event was dropped. */
    bool push (const Event& event)
    {
        const juce::SpinLock::ScopedLockType writers (writerLock);
        const auto scope = fifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;

        events[static_cast<size_t> (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)] = event;
        return true;
    }

    template <typename Sink>
    void drain (Sink&& sink)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { sink (events[static_cast<size_t> (index)]); });
    }

private:
    static constexpr int capacity = 2048;
    juce::AbstractFifo fifo { capacity };
    std::array<Event, capacity> events {};
    juce::SpinLock writerLock;
};

/** Marks the parameters that the host changed on the audio thread, so the main thread can tell
    the processor's listeners (the editor) without the audio thread ever calling them. */
class HostChangedParameters
{
public:
    explicit HostChangedParameters (int numParameters)
        : flags (std::make_unique<std::atomic<bool>[]> (static_cast<size_t> (numParameters))), size (numParameters)
    {
        for (int i = 0; i < size; ++i)
            flags[static_cast<size_t> (i)].store (false, std::memory_order_relaxed);
    }

    void mark (int index) noexcept
    {
        flags[static_cast<size_t> (index)].store (true, std::memory_order_release);
        any.store (true, std::memory_order_release);
    }

    bool anyMarked() const noexcept { return any.load (std::memory_order_acquire); }

    template <typename Callback>
    void forEachMarked (Callback&& callback)
    {
        if (! any.exchange (false, std::memory_order_acq_rel))
            return;

        for (int i = 0; i < size; ++i)
            if (flags[static_cast<size_t> (i)].exchange (false, std::memory_order_acq_rel))
                callback (i);
    }

private:
    std::unique_ptr<std::atomic<bool>[]> flags;
    int size;
    std::atomic<bool> any { false };
};
} // namespace halvex::clap
