#pragma once

#include "framework/parameters/RampedValue.h"
#include "plugin/dsp/RampedDelayLine.h"

/** The stereo width stage's state; the processing chain runs its three parts. */
struct WidthStage
{
    /** The right channel's delay at full width. */
    static constexpr double longestDelaySeconds = 0.018;

    WidthStage() { delayLine.setRampTime (0.01f); }

    /** Forgets the delayed signal; the blend, side gain and delay settings stay. */
    void reset() noexcept { delayLine.clear(); }

    /** Share of the short stereo response in the blend. */
    halvex::RampedFloat blendAmount;
    /** Side gain of the mid/side stage: 0.5 leaves the frame unchanged. */
    halvex::RampedFloat sideGain;
    /** Delays the right channel (first buffer channel only), up to longestDelaySeconds. */
    RampedDelayLine delayLine { longestDelaySeconds };
};
