#include "framework/parameters/RampedValue.h"

#include <gtest/gtest.h>

#include <vector>

using halvex::RampedDouble;
using halvex::RampedFloat;

namespace
{
template <typename Ramp>
std::vector<double> draw (Ramp& ramp, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back ((double) ramp.getNextValue());
    return values;
}

RampedFloat fourSampleRampAtZero()
{
    RampedFloat ramp;
    ramp.length = 4;
    ramp.setCurrentAndTarget (0.0f);
    return ramp;
}
} // namespace

TEST (RampedValue, FreshRecordRestsOnItsInitialValue)
{
    RampedFloat ramp;
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_FLOAT_EQ (ramp.getCurrentValue(), 0.01f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.01f);
}

TEST (RampedValue, RampTakesEqualStepsAndLandsOnTarget)
{
    auto ramp = fourSampleRampAtZero();
    ramp.setTarget (1.0f);
    EXPECT_EQ (draw (ramp, 6), (std::vector<double> { 0.25, 0.5, 0.75, 1.0, 1.0, 1.0 }));
    EXPECT_FALSE (ramp.isRamping());
}

TEST (RampedValue, SameTargetMidRampChangesNothing)
{
    auto ramp = fourSampleRampAtZero();
    ramp.setTarget (1.0f);
    ramp.getNextValue();
    ramp.setTarget (1.0f);
    EXPECT_EQ (draw (ramp, 3), (std::vector<double> { 0.5, 0.75, 1.0 }));
}

TEST (RampedValue, NewTargetMidRampRestartsFullLengthFromCurrent)
{
    auto ramp = fourSampleRampAtZero();
    ramp.setTarget (1.0f);
    ramp.getNextValue(); // 0.25
    ramp.getNextValue(); // 0.5
    ramp.setTarget (0.0f);
    EXPECT_EQ (draw (ramp, 5), (std::vector<double> { 0.375, 0.25, 0.125, 0.0, 0.0 }));
}

TEST (RampedValue, PrepareDerivesLengthFromRateAndSettles)
{
    struct Case { double rate; double seconds; int length; };
    for (auto c : { Case { 44100.0, 0.01, 441 }, Case { 48000.0, 0.01, 480 }, Case { 96000.0, 0.01, 960 }, Case { 50.0, 0.01, 0 } })
    {
        RampedFloat ramp;
        ramp.setTarget (0.5f);
        ramp.getNextValue();
        ramp.prepare (c.rate, c.seconds);
        EXPECT_EQ (ramp.length, c.length) << c.rate;
        EXPECT_FALSE (ramp.isRamping());
        EXPECT_FLOAT_EQ (ramp.getCurrentValue(), 0.5f);
    }
}

TEST (RampedValue, ZeroLengthJumpsAtOnce)
{
    RampedFloat ramp;
    ramp.prepare (50.0, 0.01);
    ramp.setTarget (0.8f);
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_FLOAT_EQ (ramp.getCurrentValue(), 0.8f);
}

TEST (RampedValue, LongRampsEndExactlyOnTargetInBothWidths)
{
    RampedFloat single;
    single.prepare (96000.0, 0.37);
    single.setCurrentAndTarget (0.1f);
    single.setTarget (0.7f);
    float lastSingle = 0.0f;
    for (int i = 0; i < single.length; ++i)
        lastSingle = single.getNextValue();
    EXPECT_EQ (lastSingle, 0.7f);

    RampedDouble wide;
    wide.prepare (96000.0, 0.37);
    wide.setCurrentAndTarget (1234.5);
    wide.setTarget (20.25);
    double lastWide = 0.0;
    for (int i = 0; i < wide.length; ++i)
        lastWide = wide.getNextValue();
    EXPECT_EQ (lastWide, 20.25);
}
