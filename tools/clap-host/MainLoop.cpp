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

        // Rounded up: a loop woken a fraction of a millisecond early would find nothing due and
        // go round once more for it.
        poll (watched.data(), watched.size(), static_cast<int> (std::ceil (sleepMs)));

        for (auto* plugin : plugins)
            plugin->pumpMainThread();
    }
}
} // namespace tolvane::host
