#pragma once

#include "framework/parameters/RampedValue.h"

/** tanh soft clip behind the "Soft Clip" switch, given as that parameter's smoother: crossfaded
    while it moves, skipped while it rests off. Keeps no state. */
class SoftClipper
{
public:
    void processBlock (float* left, float* right, int numSamples, halvex::RampedFloat& enableSmoother) const noexcept;
};
