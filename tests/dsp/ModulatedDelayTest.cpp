#include "plugin/dsp/DelayRingBuffer.h"
#include "plugin/dsp/ModulatedDelay.h"
#include "plugin/dsp/SineLfo.h"
#include "plugin/dsp/WavetableLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (DelayRingBuffer, FirstThreeSamplesAreMirroredBehindTheEnd)
{
    DelayRingBuffer ring;
    ring.setSize (8);
    ring.push (1.0f);
    ring.push (2.0f); // written at index 1: mirrored at 9
    EXPECT_EQ (ring.at (9), 2.0f);
    EXPECT_EQ (ring.at (8), 1.0f);

    ring.push (3.0f);
    ring.push (4.0f); // index 3: no mirror
    EXPECT_EQ (ring.at (10), 3.0f);
    EXPECT_EQ (ring.read (1), 4.0f);
    EXPECT_EQ (ring.read (4), 1.0f);

    for (int i = 0; i < 6; ++i) // wraps round to index 1 without touching its mirror
        ring.pushPlain (9.0f);
    EXPECT_EQ (ring.at (1), 9.0f);
    EXPECT_EQ (ring.at (9), 2.0f);
}

// The HQ block path steps the oscillators for a chunk first (one control at a time, or a whole
// run of them with their sines taken together) and delays the chunk afterwards; the frames must
// come out exactly as one frame at a time, while the amount glides in and out too.
TEST (ModulatedDelay, ControlsSteppedAheadDelayExactlyAsFrameByFrame)
{
    ModulatedDelay frameByFrame, ahead, inRuns;

    for (auto* delay : { &frameByFrame, &ahead, &inRuns })
    {
        delay->prepare (48000.0);
        delay->rateModulator.prepare (48000.0);
        delay->rateModulator.seedRandomSteps (5);
        delay->amountRamp.prepare (48000.0, 0.01);
        delay->amountRamp.setTarget (1.0f);
    }

    constexpr int chunk = 64;
    std::vector<float> left (chunk), right (chunk);

    for (int block = 0; block < 200; ++block)
    {
        if (block == 120 || block == 160)
            for (auto* delay : { &frameByFrame, &ahead, &inRuns })
                delay->amountRamp.setTarget (block == 120 ? 0.0f : 1.0f);

        for (int i = 0; i < chunk; ++i)
        {
            left[(size_t) i] = std::sin (0.01f * (float) (block * chunk + i));
            right[(size_t) i] = std::cos (0.013f * (float) (block * chunk + i));
        }

        auto expectedLeft = left, expectedRight = right;

        for (int i = 0; i < chunk; ++i)
            frameByFrame.process (expectedLeft[(size_t) i], expectedRight[(size_t) i]);

        ModulatedDelay::Control controls[chunk];

        for (auto& control : controls)
            control = ahead.nextControl();

        auto runLeft = left, runRight = right;
        ahead.processBlockWith (left.data(), right.data(), chunk, controls);
        ASSERT_EQ (left, expectedLeft) << "block " << block;
        ASSERT_EQ (right, expectedRight) << "block " << block;

        // Runs of uneven lengths, so that the amount's glides end inside them.
        ModulatedDelay::Control runs[chunk];
        const int split = 1 + (block * 23) % (chunk - 1);
        inRuns.nextControls (runs, split);
        inRuns.nextControls (runs + split, chunk - split);
        EXPECT_EQ (inRuns.getLastDelay(), frameByFrame.getLastDelay()) << "block " << block;
        EXPECT_EQ (inRuns.getLastLfoValue(), frameByFrame.getLastLfoValue()) << "block " << block;
        inRuns.processBlockWith (runLeft.data(), runRight.data(), chunk, runs);
        ASSERT_EQ (runLeft, expectedLeft) << "block " << block;
        ASSERT_EQ (runRight, expectedRight) << "block " << block;
    }
}

TEST (ModulatedDelay, PrepareScalesTheSwingAndTheDepthGlide)
{
    ModulatedDelay delay;
    delay.prepare (48000.0);
    EXPECT_EQ (delay.getMaxModulation(), 96);
    EXPECT_EQ (delay.getDepthRamp().length, 2400);
    EXPECT_EQ (delay.getRateRamp().length, 480);

    delay.prepare (44100.0);
    EXPECT_EQ (delay.getMaxModulation(), 88);
}

TEST (ModulatedDelay, HermiteInterpolationHitsItsNodesAndLines)
{
    EXPECT_DOUBLE_EQ (ModulatedDelay::hermite (0.3, -0.2, 0.7, 0.1, 0.0), -0.2);
    EXPECT_DOUBLE_EQ (ModulatedDelay::hermite (0.3, -0.2, 0.7, 0.1, 1.0), 0.7);
    EXPECT_DOUBLE_EQ (ModulatedDelay::hermite (0.0, 1.0, 2.0, 3.0, 0.25), 1.25);
    // Catmull-Rom: slope at y1 is half the span y0..y2.
    EXPECT_NEAR (ModulatedDelay::hermite (0.0, 0.0, 1.0, 1.0, 0.5), 0.5, 1e-12);
}

TEST (ModulatedDelay, ReadsTheDelayedSignalAtTheModulatedPosition)
{
    // The processor's set-up: depth 0.05 at full amount.
    ModulatedDelay delay;
    delay.setDepth (0.05f);
    delay.setRate (1.0f);
    delay.prepare (44100.0);
    delay.amountRamp.setCurrentAndTarget (1.0f);

    // A ramp signal: the Hermite read of a straight line is exact, so each output is the input
    // value h frames before the current one.
    for (int n = 0; n < 3000; ++n)
    {
        float l = 0.001f * (float) (n % 300), r = -l;
        const int sinceWrap = n % 300;
        delay.process (l, r);
        const float h = delay.getLastDelay();

        ASSERT_GE (h, 3.0f);
        ASSERT_LE (h, 3.0f + 88.0f * 0.05f + 1e-4f);

        if (n >= 300 && sinceWrap > 12) // the line's history is the same ramp
        {
            ASSERT_NEAR (l, 0.001f * ((float) sinceWrap - h), 2e-5f) << n;
            ASSERT_NEAR (r, -l, 1e-6f);
        }
    }
}

TEST (ModulatedDelay, ZeroAmountPassesTheSignalWhileTheLineKeepsFilling)
{
    ModulatedDelay delay;
    delay.prepare (44100.0);
    delay.amountRamp.setCurrentAndTarget (0.0f);

    for (int n = 0; n < 50; ++n)
    {
        float l = (float) n, r = (float) -n;
        delay.process (l, r);
        ASSERT_EQ (l, (float) n);
        ASSERT_EQ (r, (float) -n);
    }

    delay.amountRamp.setCurrentAndTarget (1.0f);
    float l = 50.0f, r = -50.0f;
    delay.process (l, r);
    const float expected = 50.0f - delay.getLastDelay();
    EXPECT_NEAR (l, expected, 1e-3f); // history written while bypassed
}

TEST (SineLfo, StartsAtHalfAndStaysInTheUnitRange)
{
    SineLfo lfo;
    lfo.setup (1000.0f, 250.0f); // a quarter period per sample
    EXPECT_FLOAT_EQ (lfo.tick(), 0.5f);
    EXPECT_NEAR (lfo.tick(), 1.0f, 1e-6f);
    EXPECT_NEAR (lfo.tick(), 0.5f, 1e-6f);
    EXPECT_NEAR (lfo.tick(), 0.0f, 1e-6f);

    lfo.setFrequency (0.0f);
    EXPECT_FLOAT_EQ (lfo.getFrequency(), 0.0001f);
}

TEST (WavetableLfo, TablesHoldTheirWaveforms)
{
    WavetableLfo lfo;
    EXPECT_FLOAT_EQ (lfo.getTableValue (WavetableLfo::triangle, 256), 1.0f);
    EXPECT_FLOAT_EQ (lfo.getTableValue (WavetableLfo::triangle, 768), -1.0f);
    EXPECT_FLOAT_EQ (lfo.getTableValue (WavetableLfo::saw, 1023), 1.0f);
    EXPECT_FLOAT_EQ (lfo.getTableValue (WavetableLfo::saw, 1024), 0.0f); // right neighbour of 1023
    EXPECT_NEAR (lfo.getTableValue (WavetableLfo::sine, 256), 1.0f, 1e-7f);
    EXPECT_FLOAT_EQ (lfo.getTableValue (WavetableLfo::square, 511), 1.0f);
    EXPECT_FLOAT_EQ (lfo.getTableValue (WavetableLfo::square, 512), -1.0f);

    const float low = lfo.getTableValue (WavetableLfo::randomSteps, 0);
    const float high = lfo.getTableValue (WavetableLfo::randomSteps, 512);
    for (int k = 0; k < 512; ++k)
    {
        ASSERT_EQ (lfo.getTableValue (WavetableLfo::randomSteps, k), low);
        ASSERT_EQ (lfo.getTableValue (WavetableLfo::randomSteps, k + 512), high);
    }
    EXPECT_EQ (lfo.getTableValue (WavetableLfo::randomSteps, 1024), high);
}

TEST (WavetableLfo, RateIsLimitedAndUnchangedRatesAreIgnored)
{
    WavetableLfo lfo;
    lfo.prepare (48000.0);
    lfo.setRate (0.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 0.01f);
    EXPECT_FLOAT_EQ (lfo.getIncrement(), 1024.0f * 0.01f / 48000.0f);

    lfo.setRate (3.5f);
    lfo.setRate (3.5f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 3.5f);
    EXPECT_NEAR (lfo.getSmoothFeedback(), std::exp (-2.0 * 3.141592653589793 * 100.0 / 48000.0), 1e-12);
}

TEST (WavetableLfo, TriangleIsReadAtThePhaseAndSmoothed)
{
    // Before prepare the smoother's corner sits at 0.45 of the sample rate. A rate of a quarter
    // of the rate steps 256 points per tick: the triangle's corners 0, 1, 0, -1, 0, ...
    WavetableLfo lfo;
    lfo.amplitudeRamp.setCurrentAndTarget (0.5f);
    lfo.setRate (44100.0f / 4.0f);

    const double e = std::exp (-2.0 * 3.141592653589793 * 0.45);
    const float corners[] = { 0.0f, 1.0f, 0.0f, -1.0f };
    double state = 0.0;

    for (int i = 0; i < 12; ++i)
    {
        state = state * e + corners[i % 4] * (1.0 - e);
        EXPECT_NEAR (lfo.tick (WavetableLfo::triangle), ((float) state + 1.0f) * 0.5f * 0.5f, 1e-6f) << i;
    }
}

TEST (WavetableLfo, RandomOutputIsAStepThatMovesOnlyAtHalfCycles)
{
    WavetableLfo lfo;
    lfo.prepare (1024.0); // one table point per tick at 1 Hz; the smoother settles in a few ticks
    lfo.amplitudeRamp.setCurrentAndTarget (1.0f);

    for (int i = 0; i < 4096; ++i)
    {
        const float out = lfo.tick (WavetableLfo::randomSteps);
        if (i % 512 >= 40)
        {
            ASSERT_NEAR (out, (lfo.getTableValue (WavetableLfo::randomSteps, i % 1024) + 1.0f) * 0.5f, 1e-5f) << i;
        }
    }
}

TEST (WavetableLfo, TwoOscillatorsBuiltTogetherDrawDifferentRandomSteps)
{
    WavetableLfo left, right;
    EXPECT_NE (left.getTableValue (WavetableLfo::randomSteps, 0), right.getTableValue (WavetableLfo::randomSteps, 0));
    EXPECT_NE (left.getTableValue (WavetableLfo::randomSteps, 512), right.getTableValue (WavetableLfo::randomSteps, 512));
}
