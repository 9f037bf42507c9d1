#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tolvane::bench
{
/** How many times each thread of this process has gone to sleep so far of its own accord
    (voluntary_ctxt_switches in /proc/self/task/TID/status): each sleep ends in a wakeup. */
struct ThreadSleeps
{
    pid_t thread;
    std::string name; // as /proc/self/task/TID/comm gives it (at most 15 characters)
    long sleeps;
};

std::vector<ThreadSleeps> countThreadSleeps();

struct ThreadWakeupRate
{
    pid_t thread;
    std::string name;
    double perSecond;
};

/** Each thread's wakeups per second between two counts taken seconds apart; a thread that
    started in between counts from zero, one that ended is left out. */
std::vector<ThreadWakeupRate> wakeupRates (const std::vector<ThreadSleeps>& before, const std::vector<ThreadSleeps>& after,
                                           double seconds);
} // namespace tolvane::bench
