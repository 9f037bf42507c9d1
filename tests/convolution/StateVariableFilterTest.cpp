/*
 * Checks StateVariableFilter: how cutoff and resonance are clamped to the rate's limits, that an
 * impulse dies away at the highest cutoff at every host rate, the second-order shape, per-channel
 * state, ramp timing, and that block and series paths match the per-sample tick bit for bit.
 * prepare sets the rate and the cutoff limit, setCutoff starts a ramp towards a target,
 * setCutoffNow jumps there, and processSample or processBlock advance the per-channel state.
 * Several tests copy one prepared filter, so that a reference and the path under test start from
 * identical state and ramps.
 */
#include "FilterResponse.h"

#include "framework/dsp/StateVariableFilter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace
{
using halvex::StateVariableFilter;
using tolvane::test::magnitudeDbAt;

TEST (StateVariableFilter, CutoffSettersKeepToTheRateLimits)
{
    StateVariableFilter filter;
    // Even before prepare the target is clamped to 1 Hz below and 22 kHz above: 0.5 becomes 1 and
    // 30000 becomes 22000.
    filter.setCutoff (0.5f);
    EXPECT_EQ (filter.getCutoffRamp().target, 1.0f);
    filter.setCutoff (30000.0f);
    EXPECT_EQ (filter.getCutoffRamp().target, 22000.0f);

    // At 96 kHz and at 44.1 kHz the limit stays at 22 kHz.
    filter.prepare (96000.0);
    EXPECT_EQ (filter.getMaxCutoff(), 22000.0f);

    filter.prepare (44100.0);
    EXPECT_EQ (filter.getMaxCutoff(), 22000.0f);

    // Below 44.1 kHz the limit keeps to the share of the rate that 22 kHz has at 44.1 kHz.
    StateVariableFilter lowRate;
    lowRate.prepare (32000.0);
    // 32000 × 22000 / 44100 ≈ 15963.7 Hz.
    EXPECT_FLOAT_EQ (lowRate.getMaxCutoff(), 32000.0f * 22000.0f / 44100.0f);
    // 20 kHz asked for lands on the 15963.7 Hz limit.
    lowRate.setCutoffNow (false, 20000.0f);
    EXPECT_EQ (lowRate.getCutoff(), lowRate.getMaxCutoff());
}

// The parameter is the sample rate handed to prepare.
class HostRate : public testing::TestWithParam<double> {};

// Close to Nyquist the single-precision recursion used to ring up instead of down: one hertz
// below it, at 22.05 or 32 kHz, an impulse grew for seconds. At its highest cutoff, at any rate
// and any damping the chain or the engine may give it, the filter dies away.
TEST_P (HostRate, AnImpulseDiesAwayWithTheCutoffAtItsLimit)
{
    // Flushes the tiny values of the decaying tail to zero so they do not run as denormals.
    const juce::ScopedNoDenormals noDenormals;
    const double rate = GetParam();
    // Samples in one second; every rate in the list is a whole number.
    const int second = static_cast<int> (rate);

    for (const float resonance : { 0.01f, 0.5f, 0.9f })
    {
        StateVariableFilter filter;
        filter.prepare (rate);
        // 30 kHz clamps to the rate's limit, e.g. 8000 × 22000 / 44100 ≈ 3990.9 Hz at 8 kHz.
        filter.setCutoffNow (false, 30000.0f);
        filter.setResonanceNow (true, resonance);

        double fourthSecond = 0.0;

        // Four seconds are run; only the squares of the last second are summed.
        for (int i = 0; i < 4 * second; ++i)
        {
            const float y = filter.processSample (i == 0 ? 1.0f : 0.0f, 0);

            if (i >= 3 * second)
                fourthSecond += static_cast<double> (y) * y;
        }

        // An RMS below 1e-5 is about -100 dB below the impulse.
        EXPECT_LT (std::sqrt (fourthSecond / second), 1.0e-5) << "resonance " << resonance;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, HostRate,
                          testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0,
                                           88200.0, 96000.0, 192000.0, 384000.0));

TEST (StateVariableFilter, ResonanceNowCoversTheEnds)
{
    StateVariableFilter filter;
    // Full resonance gives zero damping.
    filter.setResonanceNow (true, 1.0f);
    EXPECT_EQ (filter.getDamping(), 0.0f);

    // Resonance below zero clamps to 0, where Q is 0.5.
    filter.setResonanceNow (true, -0.2f);
    EXPECT_EQ (filter.getResonance(), 0.0f);
    EXPECT_EQ (filter.getQ(), 0.5f);
}

TEST (StateVariableFilter, LowPassAndHighPassHaveTheirSecondOrderShape)
{
    const double rate = 48000.0;
    const float cutoff = 1000.0f;

    for (int type : { StateVariableFilter::lowPass, StateVariableFilter::highPass })
    {
        StateVariableFilter filter;
        filter.prepare (rate);
        filter.setType (type);
        filter.setCutoffNow (false, cutoff);
        // With q = 0.70710678 this is 1 - 0.70710678 ≈ 0.2929.
        filter.setResonanceNow (false, 1.0f - 1.0f / (2.0f * 0.70710678f)); // Butterworth q
        // Brings the coefficients up to date before any tone is measured.
        filter.updateCoefficients();

        const auto tick = [&filter] (float x) { return filter.processSample (x, 0); };
        const bool low = type == StateVariableFilter::lowPass;

        EXPECT_NEAR (magnitudeDbAt (tick, cutoff, rate), -3.01, 0.05);
        // Clears the state between tones so the previous tone's ringing does not bias the next
        // reading.
        filter.reset (true);
        EXPECT_NEAR (magnitudeDbAt (tick, low ? 50.0 : 15000.0, rate), 0.0, 0.05);
        filter.reset (true);
        // 12 dB per octave: two decades away is about -80 dB.
        EXPECT_LT (magnitudeDbAt (tick, low ? 20000.0 : 10.0, rate), -50.0);
    }
}

TEST (StateVariableFilter, ChannelsKeepTheirOwnState)
{
    StateVariableFilter filter;
    filter.prepare (48000.0);
    filter.setCutoffNow (true, 500.0f);

    // An impulse on channel 0 gives a nonzero first output.
    EXPECT_NE (filter.processSample (1.0f, 0), 0.0f);
    // The same frame on channel 1 still reads an empty state.
    EXPECT_EQ (filter.processSample (0.0f, 1), 0.0f) << "channel 1 must not see channel 0's impulse";
}

TEST (StateVariableFilter, UnknownTypeIsSilentWhileTheStateAdvances)
{
    StateVariableFilter filter;
    filter.prepare (48000.0);
    filter.setCutoffNow (true, 2000.0f);
    // No output type has the value 8 here, so the output is zero.
    filter.setType (8);

    EXPECT_EQ (filter.processSample (1.0f, 0), 0.0f);
    EXPECT_EQ (filter.processSample (0.0f, 0), 0.0f);

    filter.setType (StateVariableFilter::lowPass);
    // Back on low-pass, a zero input still gives output from the impulse fed while silent.
    EXPECT_NE (filter.processSample (0.0f, 0), 0.0f) << "the impulse is still ringing in the state";
}

TEST (StateVariableFilter, PreparingAtTheStoredRateChangesNothing)
{
    StateVariableFilter filter;
    // Ramp time and target are set before prepare, so they must survive it.
    filter.setRampTime (0.05f);
    filter.setCutoff (5000.0f);
    filter.prepare (44100.0);

    // 0.05 s at 44100 Hz is 2205 frames.
    EXPECT_EQ (filter.getCutoffRamp().length, 2205);
    EXPECT_TRUE (filter.getCutoffRamp().isRamping());
}

// Each pair is a rate and the ramp's length in frames at it, 10 ms in every case.
class CutoffRampLength : public testing::TestWithParam<std::pair<double, int>> {};

TEST_P (CutoffRampLength, ReachesTheTargetAfterExactlyOneRampOfFrames)
{
    const auto [rate, frames] = GetParam();
    StateVariableFilter filter;
    filter.prepare (rate);
    filter.setCutoffNow (true, 1000.0f);
    filter.setCutoff (3000.0f);

    // One frame short of the ramp: the cutoff is within one step of 3000, a step being 2000 / 441
    // ≈ 4.5 Hz at 44.1 kHz.
    std::vector<float> left (static_cast<size_t> (frames - 1)), right (left.size());
    filter.processBlock (left.data(), right.data(), frames - 1);
    EXPECT_LT (filter.getCutoff(), 3000.0f);
    EXPECT_GT (filter.getCutoff(), 2990.0f);

    float l = 0.0f, r = 0.0f;
    // The final frame lands exactly on the target.
    filter.processBlock (&l, &r, 1);
    EXPECT_EQ (filter.getCutoff(), 3000.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, CutoffRampLength,
                          testing::Values (std::make_pair (44100.0, 441), std::make_pair (48000.0, 480), std::make_pair (96000.0, 960)));

TEST (StateVariableFilter, UnpreparedFilterGlidesUpFromTheRampsStartingValue)
{
    StateVariableFilter filter;
    // Unprepared, the ramp starts at 0.01 Hz and runs 441 frames.
    filter.setCutoff (20000.0f);

    float l = 0.0f, r = 0.0f;
    filter.processBlock (&l, &r, 1);
    // One frame in: 0.01 + 19999.99 / 441 ≈ 45.36 Hz.
    EXPECT_NEAR (filter.getCutoff(), 0.01f + (20000.0f - 0.01f) / 441.0f, 0.01f);

    std::vector<float> left (440), right (440);
    // 440 more frames complete the 441, ending exactly at 20 kHz.
    filter.processBlock (left.data(), right.data(), 440);
    EXPECT_EQ (filter.getCutoff(), 20000.0f);
}

TEST (StateVariableFilter, MagnitudeEstimate)
{
    StateVariableFilter filter;
    filter.prepare (48000.0);
    filter.setCutoffNow (true, 1000.0f);
    // At its cutoff the estimate is -6.02 dB, a gain of one half.
    EXPECT_NEAR (filter.getMagnitudeDb (1000.0f), -6.02f, 0.01f);
    filter.setType (StateVariableFilter::notch);
    // The notch's centre reads as -100 dB.
    EXPECT_EQ (filter.getMagnitudeDb (1000.0f), -100.0f);
}
/** A test signal with some level in every band the input filters touch. */
std::vector<float> testSignal (int numSamples, float phase)
{
    // A slow sine of 0.003 rad per sample (about 23 Hz at 48 kHz), a fast one of 2.1 rad per
    // sample (about 16 kHz), and a repeating pattern from -6 to 6 scaled to ±0.05.
    std::vector<float> samples ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        samples[(size_t) n] = 0.6f * std::sin (0.003f * (float) n + phase) + 0.3f * std::sin (2.1f * (float) n)
                              + 0.05f * (float) ((n * 7919) % 13 - 6) / 6.0f;
    return samples;
}

/** A processor-like input filter: cutoff glides to a new target partway through the run. */
StateVariableFilter preparedFilter (int type, float from, float to)
{
    StateVariableFilter filter;
    // The type is set before prepare, as a processor would do it.
    filter.setType (type);
    filter.prepare (48000.0);
    // The cutoff jumps to from; setCutoff then starts a 480-frame glide to to at 48 kHz.
    filter.setCutoffNow (true, from);
    filter.setCutoff (to);
    return filter;
}

// The block paths take shortcuts once the ramps rest; each frame must still come out exactly as
// the plain per-sample tick gives it, for every output type, during and after a glide.
TEST (StateVariableFilter, BlockPathsEqualTheSampleBySampleTick)
{
    constexpr int numSamples = 2000;
    const auto inLeft = testSignal (numSamples, 0.0f);
    const auto inRight = testSignal (numSamples, 1.0f);

    // Every type value from 0 to 8, including the one that gives silence.
    for (int type = 0; type <= 8; ++type)
    {
        auto reference = preparedFilter (type, 300.0f, 2500.0f);
        // A copy, so both start with the same state and the same glide.
        auto blockwise = reference;
        std::vector<float> left = inLeft, right = inRight;

        // Blocks of 333 frames: the 480-frame glide ends inside the second block.
        for (int start = 0; start < numSamples; start += 333)
            blockwise.processBlock (left.data() + start, right.data() + start, std::min (333, numSamples - start));

        for (int n = 0; n < numSamples; ++n)
        {
            // Channel 0 and then channel 1 for each frame, the order the block path keeps.
            const float expectedLeft = reference.processSampleRamped (inLeft[(size_t) n], 0);
            const float expectedRight = reference.processSampleRamped (inRight[(size_t) n], 1);
            // Exact float equality: a difference of one bit stops the test at that frame.
            ASSERT_EQ (left[(size_t) n], expectedLeft) << "type " << type << ", frame " << n;
            ASSERT_EQ (right[(size_t) n], expectedRight) << "type " << type << ", frame " << n;
        }
    }
}

TEST (StateVariableFilter, FiltersInSeriesEqualOneBlockAfterTheOther)
{
    constexpr int numSamples = 1500;
    const auto inLeft = testSignal (numSamples, 0.5f);
    const auto inRight = testSignal (numSamples, 2.0f);

    struct Case
    {
        int firstType, secondType;
        float firstTo, secondTo; // glide targets; equal to the start for a filter at rest
    };

    const Case cases[] = {
        { StateVariableFilter::lowPass, StateVariableFilter::highPass, 20000.0f, 20.0f },  // the input band at rest
        { StateVariableFilter::lowPass, StateVariableFilter::highPass, 4000.0f, 20.0f },   // low-pass gliding
        { StateVariableFilter::lowPass, StateVariableFilter::highPass, 20000.0f, 300.0f }, // high-pass gliding
        { StateVariableFilter::highPass, StateVariableFilter::lowPass, 20.0f, 20000.0f },  // another order
        { StateVariableFilter::bandPass, StateVariableFilter::notch, 1000.0f, 2000.0f },
    };

    for (const auto& c : cases)
    {
        // Single frames and odd blocks too: the two filters' frames are paired across calls.
        for (const int blockSize : { 1, 2, 7, 256 })
        {
            // A high-pass starts at 20 Hz and the others at 20 kHz; where the target equals the
            // start, the filter is at rest from the first frame.
            auto firstReference = preparedFilter (c.firstType, c.firstType == StateVariableFilter::highPass ? 20.0f : 20000.0f, c.firstTo);
            auto secondReference = preparedFilter (c.secondType, c.secondType == StateVariableFilter::highPass ? 20.0f : 20000.0f, c.secondTo);
            auto first = firstReference;
            auto second = secondReference;

            std::vector<float> expectedLeft = inLeft, expectedRight = inRight;
            std::vector<float> left = inLeft, right = inRight;

            for (int start = 0; start < numSamples; start += blockSize)
            {
                const int count = std::min (blockSize, numSamples - start);
                // The two references run one after the other over the same block in place;
                // processInSeries must give the same samples for every block size.
                firstReference.processBlock (expectedLeft.data() + start, expectedRight.data() + start, count);
                secondReference.processBlock (expectedLeft.data() + start, expectedRight.data() + start, count);
                StateVariableFilter::processInSeries (first, second, left.data() + start, right.data() + start, count);
            }

            EXPECT_EQ (left, expectedLeft) << "types " << c.firstType << " then " << c.secondType << ", blocks of " << blockSize;
            EXPECT_EQ (right, expectedRight) << "types " << c.firstType << " then " << c.secondType << ", blocks of " << blockSize;
        }
    }
}
} // namespace
