#pragma once

#include "framework/parameters/RampedValue.h"
#include "plugin/processor/SpringDriveSettings.h"

#include <cstdint>

/** Stereo waveshaper that gives each spring unit its own drive character: two curves (A and B),
    either crossfaded in parallel or split around a threshold, followed by an output level.
    Amounts, mix and level glide, so a change of spring unit never clicks. */
class SpringDriveShaper
{
public:
    enum Curve
    {
        curveA = 0,
        curveB = 1
    };

    SpringDriveShaper();

    void prepare (double sampleRate) noexcept;

    /** Takes over a unit's drive character; amounts, mix and level glide to the new values. */
    void setFromSettings (const SpringDriveSettings& settings) noexcept;

    void setCurveTypeA (int32_t type) noexcept;
    void setCurveTypeB (int32_t type) noexcept;

    /** Raw amounts (0..1) pass through the amount law of the curve's current type. */
    void setAmountA (bool force, float rawAmount) noexcept;
    void setAmountB (bool force, float rawAmount) noexcept;

    void setMix (float mix) noexcept;
    void setParallel (bool shouldBeParallel) noexcept { parallel = shouldBeParallel; }
    void setLevel (bool force, float level) noexcept;

    /** One curve's shaped value of x for the given (law-applied) amount and normalising gain. */
    float shape (int curve, float x, double amount, double gain) const noexcept;

    void processStereo (float& left, float& right) noexcept;

    /** Moves the glides on as numFrames calls of processStereo would, without shaping: for a
        chain that does not need the shaped signal (its blend gives the shape no weight). */
    void skip (int numFrames) noexcept;

    /** Amount laws, by curve type; curve B differs from A only for the stepped types. */
    static float amountLawA (int32_t type, float rawAmount) noexcept;
    static float amountLawB (int32_t type, float rawAmount) noexcept;

    /** Gain that makes an input of 1 come out at `level` on the curve's own scale. */
    static double normalisingGain (int32_t type, double amount, double level) noexcept;

    /** Odd rational approximation of tanh used by the drive curves. */
    static double rationalTanh (double y) noexcept;

    /** Safety net for the stages after the drive: wild values are replaced, not clipped. */
    static float replaceRunaway (float value) noexcept;

    int32_t getCurveTypeA() const noexcept { return curveTypeA; }
    int32_t getCurveTypeB() const noexcept { return curveTypeB; }
    bool isParallel() const noexcept { return parallel; }
    const halvex::RampedFloat& getLevelRamp() const noexcept { return levelRamp; }
    const halvex::RampedFloat& getAmountARamp() const noexcept { return amountARamp; }
    const halvex::RampedFloat& getAmountBRamp() const noexcept { return amountBRamp; }
    const halvex::RampedFloat& getMixRamp() const noexcept { return mixRamp; }

private:
    static double shapeWithType (int32_t type, double x, double amount, double gain) noexcept;

    /** The normalising gain costs a transcendental call, yet its inputs change only while a
        ramp runs: remember the last result per curve. */
    struct NormalisingGainMemo
    {
        int32_t type = -1;
        double amount = 0.0;
        double level = 0.0;
        double gain = 0.0;

        double get (int32_t newType, double newAmount, double newLevel) noexcept
        {
            if (newType != type || newAmount != amount || newLevel != level)
            {
                type = newType;
                amount = newAmount;
                level = newLevel;
                gain = normalisingGain (newType, newAmount, newLevel);
            }

            return gain;
        }
    };

    int32_t curveTypeA = 0;
    int32_t curveTypeB = 0;
    bool parallel = true;
    halvex::RampedFloat levelRamp;
    halvex::RampedFloat amountARamp;
    halvex::RampedFloat amountBRamp;
    halvex::RampedFloat mixRamp; // holds 1 - mix
    NormalisingGainMemo gainMemoA, gainMemoB;
};
