#pragma once

#include "framework/parameters/RampedValue.h"

#include <cstdint>

namespace halvex
{
/** Two-channel second-order filter in double precision (transposed direct form II) whose
    coefficients follow the bilinear transform with prewarping, K = tan(pi fc). Frequency, Q
    and gain glide per frame on linear ramps; coefficients are recomputed only while they do. */
class BiquadFilter
{
public:
    enum Type : int32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        notch = 3,
        peak = 4,
        lowShelf = 5,
        highShelf = 6
    };

    BiquadFilter();
    BiquadFilter (int32_t type, double fc, double q, double gainDb);
    ~BiquadFilter() = default;

    void prepare (double newSampleRate, float rampSeconds);
    void setType (int32_t newType) noexcept;
    void computeCoefficients() noexcept;

    /** Ramped settings. */
    void setFrequency (double hz) noexcept;
    void setQSetting (double newQ) noexcept;
    void setGainDbSetting (double db) noexcept;

    /** Filters one stereo frame in place. */
    void processFrame (float& left, float& right) noexcept;

    /** processFrame on every frame of a block. */
    void processBlock (float* left, float* right, int32_t numSamples) noexcept;

    /** Immediate settings: recompute at once when the value changed. */
    void setFc (double newFc) noexcept;
    void setQ (double newQ) noexcept;
    void setGainDb (double db) noexcept;

    void setAll (int32_t newType, double newFc, double newQ, double newGainDb) noexcept;
    void clear() noexcept;

    /** Forgets the signal history of both channels; settings and coefficients stay. */
    void reset() noexcept;
    void initialise() noexcept;

    double getFc() const noexcept { return fc; }
    double getQ() const noexcept { return q; }
    double getGainDb() const noexcept { return gainDb; }
    double getFrequencyHz() const noexcept { return frequencyHz; }
    double getMaxFrequency() const noexcept { return maxFrequency; }

private:
    void setPassThrough() noexcept;
    double filterSample (double x, int channel) noexcept;
    bool isRamping() const noexcept { return fcRamp.isRamping() || qRamp.isRamping() || gainRamp.isRamping(); }

    int32_t type = lowPass;
    double a0[2] { 1.0, 1.0 };
    double a1[2] {};
    double a2[2] {};
    double b1[2] {};
    double b2[2] {};
    double fc = 0.4999;
    double q = 0.707;
    double gainDb = 0.0;
    double z1[2] {};
    double z2[2] {};
    double lastFc = 0.42;
    double lastQ = 4.2;
    double lastGainDb = 4.2;
    double frequencyHz = 20000.0;
    double qSetting = 0.707;
    double gainDbSetting = 0.0;
    RampedValue<double> fcRamp;
    RampedValue<double> qRamp;
    RampedValue<double> gainRamp;
    double maxFrequency = 22000.0;
    double sampleRate = 44100.0;
};
} // namespace halvex
