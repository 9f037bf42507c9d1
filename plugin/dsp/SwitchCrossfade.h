#pragma once

#include "framework/parameters/RampedValue.h"

/** Runs a stereo stage behind an on/off switch read through the switch's smoother: at rest on
    "on" the stage runs alone, at rest on "off" it is skipped (its state stands still), and while
    the smoother moves the stage's output is crossfaded with its input. */
template <typename StereoStage>
void processWithSwitchCrossfade (float* left, float* right, int numSamples, halvex::RampedFloat& switchSmoother,
                                 StereoStage&& stage) noexcept
{
    if (switchSmoother.countdown <= 0)
    {
        if (switchSmoother.current > 0.0f)
            for (int i = 0; i < numSamples; ++i)
                stage (left[i], right[i]);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float c = switchSmoother.getNextValue();
        const float dryLeft = left[i];
        const float dryRight = right[i];
        stage (left[i], right[i]);
        left[i] = left[i] * c + dryLeft * (1.0f - c);
        right[i] = right[i] * c + dryRight * (1.0f - c);
    }
}
