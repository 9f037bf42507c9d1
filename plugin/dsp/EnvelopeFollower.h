#pragma once

#include "framework/parameters/RampedValue.h"

#include <atomic>
#include <cstdint>

/** Peak envelope of one or two channels with separate attack and release times, and level
    readouts scaled by a ramped gain. The audio thread feeds it; the editor's meter reads it from
    the message thread, so each envelope is published as one atomic value. */
class EnvelopeFollower
{
public:
    EnvelopeFollower();

    /** Keeps the envelopes; times at or below 0 become 0.01 ms. */
    void prepare (int32_t sampleRate, double attackMs, double releaseMs, float gain) noexcept;

    /** Feeds every other sample of a block (the last one never), so on this path the envelope
        takes twice the stated attack and release times. */
    void processBlock (int32_t numSamples, const float* const* channels, bool mono) noexcept;

    float processSample (float x) noexcept { return (float) processChannelSample (0, x); }
    double processChannelSample (int channel, float x) noexcept;
    float processSampleWithGain (float x) noexcept;
    float processSampleLinear (float x) noexcept;
    float processSampleLinearWithGain (float x) noexcept;

    /** Meter reading, limited to 1; each call advances the readout gain one step. */
    float getLevel() noexcept;
    float getChannelLevel (int channel) noexcept;
    /** -97..3 dB: full scale reads 3 dB. */
    float getChannelLevelDb (int channel) noexcept;

    void reset() noexcept;
    void setAttack (double ms) noexcept;
    void setRelease (double ms) noexcept;
    void setGain (float gain) noexcept { gainRamp.setTarget (gain); }

    double getEnvelope (int channel) const noexcept { return envelope[channel].load (std::memory_order_relaxed); }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getAttackIncrement() const noexcept { return attackIncrement; }
    double getReleaseIncrement() const noexcept { return releaseIncrement; }

    /** Coefficient with which a step of the input reaches 99 % of its height in `ms`. */
    static double coefficientFor (double ms, double sampleRate) noexcept;

private:
    double nextEnvelope (double envelopeNow, float x) const noexcept;
    double step (int channel, float x) noexcept;
    double linearStep (float x) noexcept;
    void updateAttack() noexcept;
    void updateRelease() noexcept;

    std::atomic<double> envelope[2] { { 0.0 }, { 0.0 } };
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double attackMs = 5.0;
    double releaseMs = 100.0;
    double attackIncrement = 0.0;
    double releaseIncrement = 0.0;
    double sampleRate = 44100.0;
    halvex::RampedFloat gainRamp;
};

/** The editor's name for the processor's output follower. */
using LevelMeter = EnvelopeFollower;
