#pragma once

#include <cstddef>
#include <functional>

namespace halvex
{
/** Runs `aside` on a thread of its own while `here` runs on the calling thread, and returns once
    both have ended; an exception from either is rethrown after both ended (`here`'s first).
    Without a thread to be had, the two run one after the other.

    For building a response's memory: the first touch of freshly taken memory costs a page fault
    per page, and two threads take their faults at the same time. */
void runBoth (const std::function<void()>& aside, const std::function<void()>& here);

/** Fresh memory from this size on is worth a thread of its own for its first touch: its page
    faults cost far more than starting the thread. */
constexpr size_t bytesWorthAHelperThread = 256 * 1024;
} // namespace halvex
