#pragma once

/** Single-precision peak follower with time-constant coefficients: a step of the input reaches
    1 - 1/e (63 %) of its height after the attack time and falls to 1/e after the release time. */
class SimpleEnvelopeFollower
{
public:
    SimpleEnvelopeFollower() = default;
    explicit SimpleEnvelopeFollower (double sampleRate) noexcept;
    ~SimpleEnvelopeFollower() = default;

    /** Input, envelope and both coefficients to 0. */
    void reset() noexcept;

    /** Each coefficient is exp (-1 / (ms * sampleRate / 1000)). A time at or below 0 (or a sample
        rate at or below 0) follows the input at once instead of running away. */
    void setAttackRelease (double attackMs, double releaseMs) noexcept;

    /** One sample; returns the envelope. */
    float process (float x) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    float getLastInput() const noexcept { return lastInput; }
    float getEnvelope() const noexcept { return envelope; }
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

    static float coefficientFor (double ms, double sampleRate) noexcept;

private:
    double sampleRate = 44100.0;
    float lastInput = 0.0f;
    float envelope = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
};
