#pragma once

#include <functional>

namespace halvex
{
/** Runs `aside` on a thread of its own while `here` runs on the calling thread, and returns once
    both have ended; an exception from either is rethrown after both ended (`here`'s first).
    Without a thread to be had, the two run one after the other.

    For building a response's memory: the first touch of freshly taken memory costs a page fault
    per page, and two threads take their faults at the same time. */
void runBoth (const std::function<void()>& aside, const std::function<void()>& here);
} // namespace halvex
