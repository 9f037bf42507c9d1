/*
 * Counts how many times each thread of the running process has gone to sleep of its own accord, by
 * reading each entry under /proc/self/task. It then turns two such snapshots, taken some seconds
 * apart, into per-thread wakeup rates. countThreadSleeps takes one snapshot. wakeupRates pairs
 * each thread of the later snapshot with the earlier one by thread id.
 */
#include "ThreadWakeups.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tolvane::bench
{
namespace
{
// Returns -1 when the status file cannot be opened or has no such line, for example once the
// thread has exited; countThreadSleeps drops those threads.
long voluntarySwitches (const std::filesystem::path& task)
{
    std::ifstream status (task / "status");
    const std::string key = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.compare (0, key.size(), key) == 0)
            return std::atol (line.c_str() + key.size());

    return -1;
}

std::string threadName (const std::filesystem::path& task)
{
    std::ifstream comm (task / "comm");
    std::string name;
    std::getline (comm, name);
    return name;
}
} // namespace

std::vector<ThreadSleeps> countThreadSleeps()
{
    std::vector<ThreadSleeps> counts;
    std::error_code error;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        const auto sleeps = voluntarySwitches (task.path());

        // A thread that ended while it was read is no longer there to count.
        if (sleeps >= 0)
            counts.push_back ({ static_cast<pid_t> (std::atol (task.path().filename().c_str())), threadName (task.path()), sleeps });
    }

    return counts;
}

std::vector<ThreadWakeupRate> wakeupRates (const std::vector<ThreadSleeps>& before, const std::vector<ThreadSleeps>& after,
                                           double seconds)
{
    std::vector<ThreadWakeupRate> rates;

    for (const auto& now : after)
    {
        // A thread absent from before keeps 0 here, so its whole count becomes the rate; threads
        // only in before produce no row.
        long earlier = 0;

        for (const auto& then : before)
            if (then.thread == now.thread)
                earlier = then.sleeps;

        // Example: 1200 sleeps now, 200 before, 10 seconds apart gives 100 wakeups per second.
        rates.push_back ({ now.thread, now.name, static_cast<double> (now.sleeps - earlier) / seconds });
    }

    return rates;
}
} // namespace tolvane::bench
