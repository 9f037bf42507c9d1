/*
 * Checks FadeRamp's gain ramp on buffers of ones, so each sample read back is the gain applied to
 * it: an upward ramp that passes samples untouched once past 1, a downward ramp held at its floor,
 * and the value restart gives each direction.
 */
#include "framework/processor/FadeRamp.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> onesBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, samples);
    return buffer;
}
} // namespace

TEST (FadeRamp, AscendingFadeScalesEveryChannelAlikeThenPassesUntouched)
{
    // Steps of 0.25 upward from 0 give 0, 0.25, 0.5, 0.75, then 1 from the fifth sample on, the
    // same on both channels.
    halvex::FadeRamp ramp { 0.25f, 0.0f, 0.0f, 0 };
    auto buffer = onesBuffer (2, 6);
    ramp.apply (buffer, 6);

    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (buffer.getSample (ch, i), expected[i]) << ch << ":" << i;

    EXPECT_TRUE (ramp.isFinished());
    EXPECT_GT (ramp.value, 1.0f); // not clamped at the far end
}

TEST (FadeRamp, DescendingFadeIsHeldAtItsFloor)
{
    // Steps of 0.5 down from 1 give 1 and 0.5; the next step would reach 0, so the floor of 0.2
    // holds from the third sample on.
    halvex::FadeRamp ramp { 0.5f, 1.0f, 0.2f, 1 };
    auto buffer = onesBuffer (1, 5);
    ramp.apply (buffer, 5);

    const float expected[] = { 1.0f, 0.5f, 0.2f, 0.2f, 0.2f };
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), expected[i]) << i;
    EXPECT_TRUE (ramp.isFinished());
}

TEST (FadeRamp, RestartStartsFromTheDirectionsOrigin)
{
    // Whatever value the ramp held before, restart sets an upward ramp to its floor (0.3 here) and
    // a downward ramp to 1, neither finished.
    halvex::FadeRamp up { 0.1f, 5.0f, 0.3f, 0 };
    up.restart();
    EXPECT_FLOAT_EQ (up.value, 0.3f);
    EXPECT_FALSE (up.isFinished());

    halvex::FadeRamp down { 0.1f, -4.0f, 0.0f, 1 };
    down.restart();
    EXPECT_FLOAT_EQ (down.value, 1.0f);
    EXPECT_FALSE (down.isFinished());
}
