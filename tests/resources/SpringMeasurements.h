#pragma once

#include "SpringUnits.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tolvane::test
{
/** What the spring-signature tests measure of one embedded spring response (its first channel),
    next to what its design asks for. */
struct SpringMeasurements
{
    juce::String resourceName;
    double t60 = 0.0;
    double earlyContrastDb = 0.0;
    double riseSeconds = 0.0;           // first arrival at 2 kHz less that at 200 Hz
    double lowRiseSeconds = 0.0;        // arrival rise from 0.2 to 0.45 of the transition
    double highRiseSeconds = 0.0;       // and from 0.45 to 0.7 of it
    std::vector<double> expectedPeriods;    // round trips of the springs, distinct ones only
    std::vector<double> measuredPeriods;
    std::vector<double> periodStrengths;
    double bandEdgeHz = 0.0;
    double wetPeakDb = 0.0;
    double defaultWetPeakDb = 0.0;      // with the output gain the model table gives the unit
    std::vector<double> spectrumDb;
};

/** The resource name of a generated file ("GR-1_stereo.wav" is "GR1_stereo_wav"). */
juce::String resourceNameFor (const char* fileName);

/** Measures the embedded response of a design. */
SpringMeasurements measureSpringUnit (const media::SpringUnitDesign& design);

/** How far apart two units sound: the RMS difference of their 1/6-octave spectra in units of
    3 dB, and of their echo trains' periods in units of 10 %, combined. */
double springUnitDistance (const SpringMeasurements& a, const SpringMeasurements& b);

/** Whether two files are renderings of one unit (its mono and stereo files). */
bool sameSpringUnit (const media::SpringUnitDesign& a, const media::SpringUnitDesign& b);
} // namespace tolvane::test
