#pragma once

#include <vector>

namespace tolvane::test
{
/** Measurements that tell a spring tank's response from other sounds. Each works on the first
    power-of-two stretch of the samples that fits (up to 65536 frames). */
class SpringAnalysis
{
public:
    SpringAnalysis (const float* samples, int count, double sampleRate);

    /** Seconds from the start until the band around the given frequency first reaches a quarter
        of its largest level: the onset of the first arrival in that band. */
    double firstArrivalSeconds (double centreHz) const;

    /** Seconds from the start to the band's first peak after its onset. */
    double firstPeakSeconds (double centreHz) const;

    /** The strongest repetition of the echo pattern in the band around 500 Hz near the expected
        period (within 25 %): its period in seconds and its normalised strength (0: none, 1: exact). */
    struct Periodicity { double periodSeconds; double strength; };
    Periodicity echoPeriodicity (double expectedPeriod) const;

    /** Mean power in dB of the band between two frequencies. */
    double bandLevelDb (double lowHz, double highHz) const;

private:
    std::vector<float> bandEnvelope (double centreHz, double widthHz) const;

    double sampleRate;
    int size = 0;
    std::vector<float> spectrum;   // interleaved complex, size bins
};

/** RMS level in dB of a stretch of samples. */
double rmsDb (const float* samples, int count);
} // namespace tolvane::test
