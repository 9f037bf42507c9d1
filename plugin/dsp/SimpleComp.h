#pragma once

#include "framework/parameters/RampedValue.h"

namespace chunkware_simple
{
/** One-pole smoothing coefficient derived from a time constant in milliseconds. */
class EnvelopeDetector
{
public:
    EnvelopeDetector (double timeConstantMs, double sampleRate);
    virtual ~EnvelopeDetector() = default;

    virtual void setTimeConstant (double ms);
    virtual double getTimeConstant() const { return timeConstant; }
    virtual void setSampleRate (double rate);
    virtual double getSampleRate() const { return sampleRate; }

    double getCoefficient() const noexcept { return coefficient; }

protected:
    virtual void updateCoefficient();

private:
    double sampleRate;
    double timeConstant;
    double coefficient = 0.0;
};

/** A pair of detectors: one for rising levels (attack), one for falling ones (release). */
class AttRelEnvelope
{
public:
    AttRelEnvelope (double attackMs, double releaseMs, double sampleRate);
    virtual ~AttRelEnvelope() = default;

    virtual void setAttack (double ms);
    virtual double getAttack() const { return attack.getTimeConstant(); }
    virtual void setRelease (double ms);
    virtual double getRelease() const { return release.getTimeConstant(); }
    virtual void setSampleRate (double rate);
    virtual double getSampleRate() const { return attack.getSampleRate(); }

protected:
    EnvelopeDetector attack;
    EnvelopeDetector release;
};

/** Feed-forward compressor with a stereo-linked peak detector, a soft knee, an attack/release
    envelope in dB and a smoothed makeup gain. Both channels always receive the same gain. */
class SimpleComp : public AttRelEnvelope
{
public:
    SimpleComp();

    void setSampleRate (double rate) override;
    virtual void setThreshold (double dB) { threshold = dB; }
    virtual void setRatio (double newRatio) { ratio = newRatio; }
    virtual double getThreshold() const { return threshold; }
    virtual double getRatio() const { return ratio; }

    /** Returns the detector to silence. The processor's reset calls it, so a session never
        keeps a stale or broken gain reduction. */
    virtual void resetEnvelope() { envelope = detectorFloor; }

    void process (float& left, float& right) noexcept;

    /** process on every frame of a block. A quiet block whose detector already rests gets one
        constant gain, the very gain each frame would compute, without a per-frame log and exp. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** Smoothed amount over the threshold in dB, including the detector floor. */
    double getEnvelope() const noexcept { return envelope; }

    /** Gain the envelope currently asks for, before the makeup gain. */
    double getGainReduction() const noexcept;

    static constexpr double detectorFloor = 1.0e-25;

    halvex::RampedFloat makeupGain;

private:
    double kneeFor (double over) const noexcept;
    bool restsThroughBlock (const float* left, const float* right, int numSamples) const noexcept;

    double threshold = 0.0;
    double ratio = 1.0;
    float kneeWidth = 20.0f;
    float kneeHalfWidth = 10.0f;
    double envelope = detectorFloor;
};
} // namespace chunkware_simple
