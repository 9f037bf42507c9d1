#include "SwitchTimes.h"

#include "HostedInstance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace tolvane::bench
{
namespace
{
constexpr int switchCount = 10;
constexpr int longestWindow = 64;
constexpr double soundingLevel = 1.0e-3;

double windowLevel (const StereoBlock& block, int start, int count)
{
    double sum = 0.0;

    for (int i = start; i < start + count; ++i)
    {
        const auto s = static_cast<size_t> (i);
        sum += static_cast<double> (block.left[s]) * block.left[s] + static_cast<double> (block.right[s]) * block.right[s];
    }

    return std::sqrt (sum / (2.0 * count));
}

/** Alternately the longest unit and the next longest ones, starting from the second longest. */
std::vector<SpringUnit> switchTargets (const std::vector<SpringUnit>& units)
{
    std::vector<SpringUnit> targets;
    const auto others = std::min<size_t> (units.size() - 1, switchCount / 2);

    for (int i = 0; i < switchCount; ++i)
        targets.push_back (i % 2 == 0 ? units[0] : units[1 + (static_cast<size_t> (i / 2) + 1) % others]);

    return targets;
}
} // namespace

std::vector<SwitchTime> measureSwitches (const host::PluginLibrary& library, const std::vector<SpringUnit>& units,
                                         const PacingSettings& settings)
{
    if (units.size() < 2)
        return {};

    HostedInstance instance (library, settings.sampleRate, settings.blockSize);
    StereoNoise noise (settings.sampleRate);
    const int blockSize = settings.blockSize;
    const int window = std::min (longestWindow, blockSize);
    const host::InputEvents noEvents;
    const auto springType = instance.idOf ("Spring Type");

    // The starting unit sounds, settled, before the first switch.
    instance.set ({ { "Dry", 0.0 }, { "Noise", 0.0 }, { "Spring Type", static_cast<double> (units[1].index) } }, blockSize);
    auto settle = settings;
    settle.measuredSeconds = 0.1;
    runPaced (settle, [&] (int) { instance.process (noise, blockSize); return true; }, [&] { instance.pump(); });

    std::vector<SwitchTime> times;
    std::string current = units[1].name;

    for (const auto& target : switchTargets (units))
    {
        host::InputEvents change;
        change.addParameterValue (0, springType, static_cast<double> (target.index));

        auto run = settings;
        run.warmUpSeconds = 0.0;
        run.measuredSeconds = 5.0;
        double lowest = std::numeric_limits<double>::max();
        double sounding = -1.0;
        int playOnUntil = -1;
        double longestCallback = 0.0;

        runPaced (run, [&] (int block)
                  {
                      const auto callStart = std::chrono::steady_clock::now();
                      instance.process (noise, blockSize, block == 0 ? change : noEvents);
                      const std::chrono::duration<double> call = std::chrono::steady_clock::now() - callStart;
                      longestCallback = std::max (longestCallback, call.count());

                      for (int start = 0; start + window <= blockSize; start += window)
                      {
                          const double level = windowLevel (instance.output(), start, window);

                          // The switch's trough: the old unit faded out and the new one not yet
                          // up. A switch whose new unit fades in as soon as the old one is silent
                          // has no silent window (below -80 dB); its lowest window counts instead.
                          if (level < lowest)
                          {
                              lowest = level;
                              sounding = -1.0;
                              playOnUntil = -1;
                          }
                          else if (sounding < 0.0 && lowest < soundingLevel && level > soundingLevel)
                          {
                              sounding = (static_cast<double> (block) * blockSize + start) / settings.sampleRate;
                              // The unit plays on a little, so the next switch starts from a settled
                              // one; a lower window meanwhile would start the count again.
                              playOnUntil = block + static_cast<int> (0.3 * settings.sampleRate / blockSize);
                          }
                      }

                      return playOnUntil < 0 || block < playOnUntil;
                  },
                  [&] { instance.pump(); });

        times.push_back ({ current, target.name, sounding, longestCallback });
        current = target.name;
    }

    return times;
}
} // namespace tolvane::bench
