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
        period (within the given tolerance): its period in seconds and its normalised strength
        (0: none, 1: exact). */
    struct Periodicity { double periodSeconds; double strength; };
    Periodicity echoPeriodicity (double expectedPeriod, double tolerance = 0.25) const;

    /** One spring's echo train among others: the strongest peak of the autocorrelation of the
        band around 400 Hz near the expected round trip (within the given tolerance), with its
        strength relative to the autocorrelation at zero lag; a strength of 0 where no peak lies
        in the window. */
    Periodicity roundTripPeriodicity (double expectedPeriod, double tolerance) const;

    /** Mean power in dB of the band between two frequencies. */
    double bandLevelDb (double lowHz, double highHz) const;

    /** How distinct the first echoes are: in narrow bands below the transition, the spread in dB
        between the loud and the quiet moments (90th minus 10th percentile, with the decay's
        straight line removed) over the 200 ms after the band's first arrival; the median over
        the bands. Separate chirps leave deep gaps between them; a noise-like wash measures about
        13 dB, whatever its decay. */
    double earlyChirpContrastDb() const;

    /** The level in dB of the 1/6-octave bands from 100 Hz to 8 kHz, less their mean. */
    std::vector<double> sixthOctaveSpectrumDb() const;

private:
    std::vector<float> bandEnvelope (double centreHz, double widthHz) const;

    double sampleRate;
    int size = 0;
    std::vector<float> spectrum;   // interleaved complex, size bins
};

/** RMS level in dB of a stretch of samples. */
double rmsDb (const float* samples, int count);

/** Reverberation time from the backward-integrated energy of the whole response: the slope
    between -5 and -35 dB, extended to 60 dB. */
double t60Seconds (const float* samples, int count, double sampleRate);

/** Peak level in dBFS of a drum-like loop peaking at -6 dBFS heard through the response, after
    the response is scaled to unit energy the way the engine loads it. */
double drumWetPeakDb (const float* samples, int count, double sampleRate);
} // namespace tolvane::test
