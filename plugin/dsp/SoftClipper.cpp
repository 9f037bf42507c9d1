#include "plugin/dsp/SoftClipper.h"

#include "plugin/dsp/SwitchCrossfade.h"

#include <cmath>

void SoftClipper::processBlock (float* left, float* right, int numSamples, halvex::RampedFloat& enableSmoother) const noexcept
{
    processWithSwitchCrossfade (left, right, numSamples, enableSmoother, [] (float& l, float& r)
    {
        l = std::tanh (l);
        r = std::tanh (r);
    });
}
