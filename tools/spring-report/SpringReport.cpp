// One row per spring response: what the spring-signature tests measure, next to the design.

#include "SpringMeasurements.h"

#include <cstdio>

int main()
{
    using namespace tolvane::test;
    const auto& designs = media::springUnitDesigns();
    std::vector<SpringMeasurements> measured;

    for (const auto& design : designs)
        measured.push_back (measureSpringUnit (design));

    std::printf ("%-22s %5s %11s %6s %8s %7s %6s %-26s %-14s %6s %7s %7s %s\n", "unit", "T60", "range", "chirp", "rise ms",
                 "steep", "edge", "periods ms (expected)", "strengths", "fT", "wet dB", "out dB", "nearest");

    for (size_t i = 0; i < designs.size(); ++i)
    {
        const auto& d = designs[i];
        const auto& m = measured[i];
        juce::String periods, strengths;

        for (size_t p = 0; p < m.measuredPeriods.size(); ++p)
        {
            periods << juce::String (1000.0 * m.measuredPeriods[p], 1) << "(" << juce::String (1000.0 * m.expectedPeriods[p], 1) << ") ";
            strengths << juce::String (m.periodStrengths[p], 2) << " ";
        }

        auto nearest = 1.0e9;
        juce::String nearestName;

        for (size_t j = 0; j < designs.size(); ++j)
        {
            if (j == i || sameSpringUnit (d, designs[j]))
                continue;

            const auto distance = springUnitDistance (m, measured[j]);

            if (distance < nearest)
            {
                nearest = distance;
                nearestName = measured[j].resourceName;
            }
        }

        std::printf ("%-22s %5.2f %5.2f-%5.2f %6.1f %8.1f %7.1f %6.0f %-26s %-14s %6.0f %7.1f %7.1f %s %.2f\n", d.fileName, m.t60,
                     d.shortestDecay, d.longestDecay, m.earlyContrastDb, 1000.0 * m.riseSeconds,
                     m.highRiseSeconds / juce::jmax (1.0e-6, m.lowRiseSeconds), m.bandEdgeHz, periods.toRawUTF8(),
                     strengths.toRawUTF8(), d.transitionHz, m.wetPeakDb, m.defaultWetPeakDb, nearestName.toRawUTF8(), nearest);
    }

    return 0;
}
