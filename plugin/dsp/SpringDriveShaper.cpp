#include "plugin/dsp/SpringDriveShaper.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr double inverseTanhOfOne = 1.31303528549933;
constexpr float runawayLimit = 7.9f;
constexpr float runawayReplacement = 0.99f;

double curveAtAmount (int32_t type, double amount) noexcept
{
    switch (type)
    {
        case 0: return SpringDriveShaper::rationalTanh (amount);
        case 1: return std::sinh (amount);
        case 2: return std::sin (amount);
        case 3: return 1.0;
        case 4: return std::floor (amount);
        case 5: return std::round (amount);
        default: return amount;
    }
}
} // namespace

SpringDriveShaper::SpringDriveShaper()
{
    levelRamp.setCurrentAndTarget (1.0f);
    setAmountA (true, 0.0f);
    setAmountB (true, 0.0f);
    setMix (0.5f);
}

void SpringDriveShaper::prepare (double sampleRate) noexcept
{
    levelRamp.prepare (sampleRate, 0.01);
    amountARamp.prepare (sampleRate, 0.001);
    amountBRamp.prepare (sampleRate, 0.001);
    mixRamp.prepare (sampleRate, 0.001);
}

void SpringDriveShaper::setFromSettings (const SpringDriveSettings& settings) noexcept
{
    curveTypeA = settings.curveTypeA;
    curveTypeB = settings.curveTypeB;
    levelRamp.settle();
    amountARamp.settle();
    amountBRamp.settle();

    amountARamp.setTarget (amountLawA (curveTypeA, settings.amountA));
    amountBRamp.setTarget (amountLawB (curveTypeB, settings.amountB));
    mixRamp.setTarget (1.0f - settings.mix);
    levelRamp.setTarget (settings.level);
    parallel = settings.parallel;
}

void SpringDriveShaper::setCurveTypeA (int32_t type) noexcept
{
    curveTypeA = type;
    levelRamp.settle();
    amountARamp.settle();
    amountBRamp.settle();
}

void SpringDriveShaper::setCurveTypeB (int32_t type) noexcept
{
    curveTypeB = type;
    levelRamp.settle();
    amountARamp.settle();
    amountBRamp.settle();
}

void SpringDriveShaper::setAmountA (bool force, float rawAmount) noexcept
{
    amountARamp.setTarget (amountLawA (curveTypeA, rawAmount));
    if (force)
        amountARamp.settle();
}

void SpringDriveShaper::setAmountB (bool force, float rawAmount) noexcept
{
    amountBRamp.setTarget (amountLawB (curveTypeB, rawAmount));
    if (force)
        amountBRamp.settle();
}

void SpringDriveShaper::setMix (float mix) noexcept
{
    mixRamp.setTarget (1.0f - mix);
}

void SpringDriveShaper::setLevel (bool force, float level) noexcept
{
    levelRamp.setTarget (level);
    if (force)
        levelRamp.settle();
}

float SpringDriveShaper::amountLawA (int32_t type, float x) noexcept
{
    if (type < 2)
        return 20.0f * x + 0.1f;
    if (type == 2)
        return 20.0f * x * x + 1.0f;
    if (type == 3)
        return 10.0f * x * x + 1.0f;
    return 19.0f * x + 2.0f;
}

float SpringDriveShaper::amountLawB (int32_t type, float x) noexcept
{
    return type >= 4 ? 19.0f * x + 1.0f : amountLawA (type, x);
}

double SpringDriveShaper::rationalTanh (double y) noexcept
{
    const double ax = std::abs (y);
    const double y2 = y * y;
    return y * (2.45550750702956 + 2.45550750702956 * ax + (0.893229853513558 + 0.821226666969744 * ax) * y2)
           / (2.44506634652299 + (2.44506634652299 + y2) * std::abs (y + 0.814642734961073 * y * ax));
}

double SpringDriveShaper::normalisingGain (int32_t type, double amount, double level) noexcept
{
    if (type == 3 || amount == 0.0)
        return level;

    const double atAmount = curveAtAmount (type, amount);
    if (atAmount == 0.0 || std::isnan (atAmount))
        return level;

    return level / atAmount;
}

double SpringDriveShaper::shapeWithType (int32_t type, double x, double amount, double gain) noexcept
{
    switch (type)
    {
        case 0: return gain * rationalTanh (amount * x);
        case 1: return gain * std::sinh (amount * x);
        case 2: return inverseTanhOfOne * rationalTanh (gain * std::sin (amount * x));
        case 3: return gain * amount * x;
        case 4: return gain * std::floor (amount * x);
        case 5: return gain * std::round (amount * x);
        default: return x;
    }
}

float SpringDriveShaper::shape (int curve, float x, double amount, double gain) const noexcept
{
    return (float) shapeWithType (curve == curveA ? curveTypeA : curveTypeB, x, amount, gain);
}

float SpringDriveShaper::replaceRunaway (float value) noexcept
{
    if (value > runawayLimit)
        return runawayReplacement;
    if (value < -runawayLimit)
        return -runawayReplacement;
    return value;
}

void SpringDriveShaper::skip (int numFrames) noexcept
{
    // The shaper remembers nothing of the signal; only its glides move with time.
    for (auto* ramp : { &levelRamp, &amountARamp, &amountBRamp, &mixRamp })
        for (int i = 0; i < numFrames && ramp->isRamping(); ++i)
            ramp->getNextValue();
}

void SpringDriveShaper::processStereo (float& left, float& right) noexcept
{
    const double level = levelRamp.getNextValue();

    if (parallel)
    {
        const double a = amountARamp.getNextValue();
        const double gainA = gainMemoA.get (curveTypeA, a, level);
        const float aLeft = shape (curveA, left, a, gainA);
        const float aRight = shape (curveA, right, a, gainA);

        const double b = amountBRamp.getNextValue();
        const double gainB = gainMemoB.get (curveTypeB, b, level);
        const float bLeft = shape (curveB, left, b, gainB);
        const float bRight = shape (curveB, right, b, gainB);

        const float m = mixRamp.getNextValue();
        left = aLeft * (1.0f - m) + bLeft * m;
        right = aRight * (1.0f - m) + bRight * m;
    }
    else
    {
        const float m = mixRamp.getNextValue();
        const float threshold = (m - 0.5f) * -2.0f;

        const double a = amountARamp.getNextValue();
        const double gainA = gainMemoA.get (curveTypeA, a, level);
        const float highLeft = left >= threshold ? shape (curveA, left, a, gainA) : left;
        const float highRight = right >= threshold ? shape (curveA, right, a, gainA) : right;

        const double b = amountBRamp.getNextValue();
        const double gainB = gainMemoB.get (curveTypeB, b, level);
        const float lowLeft = left < threshold ? shape (curveB, left, b, gainB) : left;
        const float lowRight = right < threshold ? shape (curveB, right, b, gainB) : right;

        left = (highLeft + lowLeft) * 0.5f;
        right = (highRight + lowRight) * 0.5f;
    }

    left = replaceRunaway (left);
    right = replaceRunaway (right);
}
