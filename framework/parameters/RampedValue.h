#pragma once

#include <cmath>
#include <cstdint>

namespace halvex
{
/** Linear smoother: a new target is reached in `length` equal steps, the last of which lands
    exactly on the target. A plain value type with no locking; owners serialise access. */
template <typename ValueType>
struct RampedValue
{
    double sampleRate = 44100.0;
    ValueType current = ValueType (0.01);
    ValueType target = ValueType (0.01);
    ValueType step = ValueType (0);
    int32_t countdown = -1;
    int32_t length = 441;

    void setTarget (ValueType newTarget) noexcept
    {
        // Re-sending the same value must neither restart nor stretch a running ramp.
        if (newTarget == target)
            return;

        target = newTarget;
        countdown = length;

        if (length < 1)
            current = newTarget;
        else
            step = (newTarget - current) / ValueType (length);
    }

    ValueType getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        current = countdown == 0 ? target : current + step;
        return current;
    }

    ValueType getCurrentValue() const noexcept { return current; }
    bool isRamping() const noexcept { return countdown > 0; }

    void settle() noexcept
    {
        current = target;
        countdown = -1;
    }

    void setCurrentAndTarget (ValueType value) noexcept
    {
        current = target = value;
        countdown = -1;
    }

    void prepare (double newSampleRate, double rampSeconds) noexcept
    {
        sampleRate = newSampleRate;
        length = (int32_t) std::floor (rampSeconds * newSampleRate);
        settle();
    }
};

using RampedFloat = RampedValue<float>;
using RampedDouble = RampedValue<double>;
} // namespace halvex
