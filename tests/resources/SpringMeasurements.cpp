#include "SpringMeasurements.h"

#include "EmbeddedMedia.h"
#include "SpringAnalysis.h"

#include <algorithm>
#include <cmath>

namespace tolvane::test
{
juce::String resourceNameFor (const char* fileName)
{
    return juce::String (fileName).removeCharacters ("-").replaceCharacter ('.', '_');
}

SpringMeasurements measureSpringUnit (const media::SpringUnitDesign& design)
{
    SpringMeasurements m;
    m.resourceName = resourceNameFor (design.fileName);
    const auto decoded = decodeEmbeddedAudio (m.resourceName.toRawUTF8());

    if (! decoded.has_value())
        return m;

    const auto* samples = decoded->samples.getReadPointer (0);
    const auto frames = decoded->samples.getNumSamples();
    const auto rate = decoded->sampleRate;
    const SpringAnalysis analysis (samples, frames, rate);

    m.t60 = t60Seconds (samples, frames, rate);
    m.earlyContrastDb = analysis.earlyChirpContrastDb();
    m.riseSeconds = analysis.firstArrivalSeconds (2000.0) - analysis.firstArrivalSeconds (200.0);

    const auto arrival = [&] (double fraction) { return analysis.firstArrivalSeconds (fraction * design.transitionHz); };
    m.lowRiseSeconds = arrival (0.45) - arrival (0.2);
    m.highRiseSeconds = arrival (0.7) - arrival (0.45);

    for (const auto& voice : media::springVoices (design))
    {
        // Measured at 400 Hz, where the round trip is already a little longer than at the lowest frequencies.
        const auto period = 2.0 * voice.oneWayDelaySeconds / std::pow (1.0 - juce::square (400.0 / design.transitionHz), 1.5);

        // Channel 0 hears the first tank; springs within 5 % of one another make one train.
        if (voice.secondTank && design.layout == media::StereoLayout::twoTanks)
            continue;

        if (std::none_of (m.expectedPeriods.begin(), m.expectedPeriods.end(), [period] (double p) { return std::abs (p / period - 1.0) < 0.05; }))
            m.expectedPeriods.push_back (period);
    }

    for (auto period : m.expectedPeriods)
    {
        const auto found = analysis.roundTripPeriodicity (period, 0.05);
        m.measuredPeriods.push_back (found.periodSeconds);
        m.periodStrengths.push_back (found.strength);
    }

    const auto passBand = analysis.bandLevelDb (400.0, 1200.0);

    for (double f = 1500.0; f < 12000.0 && m.bandEdgeHz == 0.0; f *= 1.02)
        if (analysis.bandLevelDb (f * 0.98, f * 1.02) < passBand - 20.0)
            m.bandEdgeHz = f;

    m.wetPeakDb = drumWetPeakDb (samples, frames, rate);
    m.defaultWetPeakDb = m.wetPeakDb + juce::Decibels::gainToDecibels (design.outputGain);
    m.spectrumDb = analysis.sixthOctaveSpectrumDb();
    return m;
}

double springUnitDistance (const SpringMeasurements& a, const SpringMeasurements& b)
{
    double sum = 0.0;
    const auto bands = std::min (a.spectrumDb.size(), b.spectrumDb.size());

    for (size_t i = 0; i < bands; ++i)
        sum += juce::square (a.spectrumDb[i] - b.spectrumDb[i]);

    const auto spectral = std::sqrt (sum / (double) juce::jmax ((size_t) 1, bands)) / 3.0;
    // Every echo train of one unit against the nearest of the other's, both ways: a unit of more
    // springs differs by the trains the other lacks.
    const auto unmatched = [] (const std::vector<double>& from, const std::vector<double>& to)
    {
        double squares = 0.0;
        int found = 0;

        for (auto p : from)
        {
            if (p <= 0.0)
                continue;

            auto nearest = 1.0e9;

            for (auto q : to)
                if (q > 0.0)
                    nearest = std::min (nearest, std::abs (std::log (p / q)) / std::log (1.1));

            if (nearest < 1.0e9)
            {
                squares += nearest * nearest;
                ++found;
            }
        }

        return found > 0 ? squares / found : 0.0;
    };

    const auto period = std::sqrt (0.5 * (unmatched (a.measuredPeriods, b.measuredPeriods) + unmatched (b.measuredPeriods, a.measuredPeriods)));
    return std::sqrt (spectral * spectral + period * period);
}

bool sameSpringUnit (const media::SpringUnitDesign& a, const media::SpringUnitDesign& b)
{
    const auto stem = [] (const char* name) { return juce::String (name).upToFirstOccurrenceOf ("_stereo", false, false).upToFirstOccurrenceOf (".", false, false); };
    return stem (a.fileName) == stem (b.fileName);
}
} // namespace tolvane::test
