#include "MainLoop.h"

#include <poll.h>

#include <algorithm>
#include <cmath>

namespace tolvane::host
{
void runMainLoopUntil (const std::vector<HostedPlugin*>& plugins, std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;

    for (auto now = steady_clock::now(); now < deadline; now = steady_clock::now())
    {
        std::vector<pollfd> watched;
        double sleepMs = duration<double, std::milli> (deadline - now).count();

        for (auto* plugin : plugins)
        {
            const auto descriptors = plugin->descriptorsToWatch();
            watched.insert (watched.end(), descriptors.begin(), descriptors.end());

            if (const auto untilTimer = plugin->millisecondsUntilNextTimer())
                sleepMs = std::min (sleepMs, *untilTimer);
        }

        // To the nanosecond, as a host that keeps a clock per timer sleeps: milliseconds rounded
        // up would gather timers registered a little apart into one wakeup, which hosts do not.
        const auto sleepNs = static_cast<long long> (std::ceil (sleepMs * 1.0e6));
        const timespec timeout { static_cast<time_t> (sleepNs / 1000000000), static_cast<long> (sleepNs % 1000000000) };
        ppoll (watched.data(), watched.size(), &timeout, nullptr);

        for (auto* plugin : plugins)
            plugin->pumpMainThread();
    }
}
} // namespace tolvane::host
