/*
 * Checks a stereo compressor whose detector envelope, the amount in dB over the threshold after a
 * soft knee, steps toward each new target with the attack coefficient when rising and the release
 * coefficient when falling. The applied gain in dB is that envelope times (ratio − 1). The fixture
 * fixes sample rate, ratio and times; each test then sets a threshold, drives process in place and
 * reads getEnvelope or the output-to-input ratio. The last test requires processBlock to leave
 * every frame and the envelope bit-identical to a copy fed frame by frame.
 */
#include "plugin/dsp/SimpleComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using chunkware_simple::SimpleComp;

namespace
{
/** The processor's set-up: 0.4942 (about 2:1), 10 ms attack, 120 ms release. */
struct ChainCompressor : ::testing::Test
{
    // These values fix the step coefficients the first test recomputes: 10 ms at 48 kHz is 480
    // samples, so the attack coefficient is exp(−1/480).
    ChainCompressor()
    {
        comp.setSampleRate (48000.0);
        comp.setRatio (0.4942);
        comp.setAttack (10.0);
        comp.setRelease (120.0);
    }

    /** Feeds a steady level long enough for the envelope to settle; returns the last gain. */
    double settleAt (float amplitude, int frames = 96000)
    {
        // process overwrites both samples in place, so the level is written again before every
        // frame; 96000 frames is 2 s, about 16 release time constants of 120 ms.
        float l = amplitude, r = amplitude;
        for (int i = 0; i < frames; ++i)
        {
            l = amplitude;
            r = amplitude;
            comp.process (l, r);
        }
        // With silent input the output ratio would be 0/0, so the gain is read from
        // getGainReduction instead, which the silence test shows is linear.
        return amplitude != 0.0f ? (double) l / amplitude : comp.getGainReduction();
    }

    SimpleComp comp;
};

double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace

TEST_F (ChainCompressor, RisingLevelsUseTheAttackAndFallingOnesTheRelease)
{
    // Input 1.0 is 0 dBFS, so it lies 100 dB over this threshold.
    comp.setThreshold (-100.0);
    float l = 1.0f, r = 1.0f;
    comp.process (l, r); // 100 dB over: the knee passes it straight
    // One one-pole step from the starting envelope detectorFloor toward the knee's output: new =
    // target + attack·(old − target).
    const double knee = 100.0 + SimpleComp::detectorFloor;
    const double attack = std::exp (-1.0 / 480.0); // 10 ms at 48 kHz
    EXPECT_NEAR (attack, 0.99792, 1e-5);
    EXPECT_NEAR (comp.getEnvelope(), knee + attack * (SimpleComp::detectorFloor - knee), 1e-9);

    settleAt (1.0f);
    const double before = comp.getEnvelope();
    l = r = 0.0f; // silence: the knee floor of 2.5 dB lies below the envelope
    // The target now lies below the envelope, so the same step formula uses the release
    // coefficient.
    comp.process (l, r);
    const double release = std::exp (-1000.0 / (120.0 * 48000.0));
    EXPECT_NEAR (release, 0.999826, 1e-6);
    EXPECT_NEAR (comp.getEnvelope(), 2.5 + release * (before - 2.5), 1e-9);
}

TEST_F (ChainCompressor, StaticCurveFollowsTheSoftKnee)
{
    comp.setThreshold (-20.0);

    // Input level relative to the threshold -> settled envelope (amount over it after the knee).
    struct Case { double overDb; double envelope; };
    // Under and at the threshold the envelope rests on the 2.5 dB floor; the knee points fit (over
    // + 10)²/40, so 5 dB over gives 15²/40 = 5.625, and from 10 dB over the amount passes
    // straight.
    const Case cases[] = { { -30.0, 2.5 }, { 0.0, 2.5 }, { 5.0, 5.625 }, { 10.0, 10.0 }, { 20.0, 20.0 } };

    for (const auto& c : cases)
    {
        // The amplitude sits overDb above −20 dBFS: 5 dB over is 10^(−15/20) ≈ 0.178.
        const auto amplitude = (float) std::pow (10.0, (-20.0 + c.overDb) / 20.0);
        const double gain = settleAt (amplitude);
        EXPECT_NEAR (comp.getEnvelope(), c.envelope, 1e-4) << c.overDb;
        // A 10 dB envelope gives 10·(0.4942 − 1) = −5.058 dB of gain.
        EXPECT_NEAR (toDb (gain), c.envelope * (0.4942 - 1.0), 1e-3) << c.overDb;
    }
}

TEST_F (ChainCompressor, SilenceSettlesOnTheKneeFloor)
{
    // Silence is still compressed: the 2.5 dB floor times (0.4942 − 1) is −1.2645 dB, a linear
    // gain of 0.8645.
    const double gain = settleAt (0.0f);
    EXPECT_NEAR (gain, 0.8645, 1e-4);
    EXPECT_NEAR (toDb (gain), -1.2645, 1e-4);
}

TEST_F (ChainCompressor, BothChannelsGetTheGainOfTheLouderOne)
{
    comp.setThreshold (-20.0);
    for (int i = 0; i < 48000; ++i)
    {
        // The right channel is 0 dBFS, 20 dB over the threshold; the left alone would sit 26 dB
        // under it, yet both get the louder channel's gain, whatever its sign.
        float l = 0.05f, r = -1.0f;
        comp.process (l, r);
        if (i == 47999)
        {
            EXPECT_NEAR (l / 0.05f, r / -1.0f, 1e-6f);
            // 20·(0.4942 − 1) = −10.116 dB once a second has settled the envelope.
            EXPECT_NEAR (toDb (r / -1.0f), 20.0 * (0.4942 - 1.0), 1e-3);
        }
    }
}

TEST (SimpleComp, FreshCompressorIsTransparent)
{
    // Ratio 1 makes (ratio − 1) zero, so the output is bit-exact whatever the envelope does.
    SimpleComp comp;
    float l = 0.5f, r = -0.25f;
    comp.process (l, r);
    EXPECT_EQ (l, 0.5f);
    EXPECT_EQ (r, -0.25f);
    EXPECT_EQ (comp.getThreshold(), 0.0);
    EXPECT_EQ (comp.getRatio(), 1.0);
}

TEST (SimpleComp, MakeupGainRampsInEqualStepsOverTenMilliseconds)
{
    SimpleComp comp; // ratio 1: the detector has no effect on the gain
    comp.setSampleRate (44100.0);
    // The glide runs 10 ms, 441 frames at 44.1 kHz, from 1 to 3 in equal steps of 2/441.
    comp.makeupGain.setTarget (3.0f);

    float previous = 1.0f;
    for (int i = 1; i <= 441; ++i)
    {
        float l = 1.0f, r = 1.0f;
        comp.process (l, r);
        // The last frame is checked for landing exactly on the target instead of for its step
        // size.
        if (i < 441)
        {
            EXPECT_NEAR (l - previous, 2.0f / 441.0f, 1e-5f) << i;
        }
        previous = l;
    }
    EXPECT_EQ (previous, 3.0f);
}

TEST (SimpleComp, NonFiniteSampleLeavesTheDetectorIntact)
{
    SimpleComp comp;
    comp.setSampleRate (48000.0);
    comp.setRatio (0.5);
    comp.setThreshold (-20.0);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        float l = 0.5f, r = 0.5f;
        // One ordinary frame first, so the envelope holds a real value to compare against.
        comp.process (l, r);
        const double envelope = comp.getEnvelope();

        l = bad;
        r = 0.1f;
        // A single non-finite channel freezes the detector for the frame, even though the other
        // channel carries a finite 0.1.
        comp.process (l, r);
        EXPECT_EQ (comp.getEnvelope(), envelope);

        l = r = 0.5f;
        comp.process (l, r);
        EXPECT_TRUE (std::isfinite (comp.getEnvelope()));
        EXPECT_TRUE (std::isfinite (l));
        EXPECT_GT (l, 0.0f);
    }
}

TEST (SimpleComp, ResetEnvelopeReturnsToSilence)
{
    SimpleComp comp;
    comp.setThreshold (-40.0);
    float l = 1.0f, r = 1.0f;
    // 0 dBFS is 40 dB over, so one attack step from the floor already lifts the envelope above 1.
    comp.process (l, r);
    ASSERT_GT (comp.getEnvelope(), 1.0);

    comp.resetEnvelope();
    EXPECT_EQ (comp.getEnvelope(), SimpleComp::detectorFloor);
}

namespace
{
struct BlockScene
{
    const char* name;
    int blocks;
    float level;       // peak of the block's signal
    bool nanInside;    // one NaN sample in each block
    float makeupTarget; // < 0: unchanged
    double threshold;
};
} // namespace

// The block path gives a quiet block with a resting detector one constant gain; every frame and
// the detector itself must still come out exactly as frame-by-frame processing leaves them, also
// across loud passages, the long release back to rest, non-finite samples and makeup glides.
TEST_F (ChainCompressor, BlockPathEqualsFrameByFrameProcessing)
{
    // Scenes run in order on shared state, each starting where the last left the detector: 600
    // blocks of 256 frames is 3.2 s, a 0.3 peak is about 10.5 dB under the 0 dB threshold and 1.8
    // about 5.1 dB over it.
    const BlockScene scenes[] = {
        { "quiet until the detector rests", 600, 0.3f, false, -1.0f, 0.0 },
        { "over the threshold", 40, 1.8f, false, -1.0f, 0.0 },
        { "release back to rest", 1200, 0.3f, false, -1.0f, 0.0 },
        { "NaN inside quiet blocks", 20, 0.3f, true, -1.0f, 0.0 },
        { "makeup glide", 20, 0.3f, false, 2.0f, 0.0 },
        { "silence", 50, 0.0f, false, -1.0f, 0.0 },
        { "lower threshold, signal over it", 100, 0.3f, false, -1.0f, -25.0 },
        { "lower threshold, quiet under it", 1500, 0.01f, false, -1.0f, -25.0 },
    };

    // Copied after the fixture's set-up, so both paths start identical.
    SimpleComp frameByFrame = comp;
    constexpr int blockSize = 256;
    std::vector<float> left (blockSize), right (blockSize), expectedLeft (blockSize), expectedRight (blockSize);
    // Counts across all scenes, so the tones' phase never jumps between them.
    int frame = 0;

    for (const auto& scene : scenes)
    {
        if (scene.makeupTarget > 0.0f)
        {
            comp.makeupGain.setTarget (scene.makeupTarget);
            frameByFrame.makeupGain.setTarget (scene.makeupTarget);
        }

        comp.setThreshold (scene.threshold);
        frameByFrame.setThreshold (scene.threshold);

        for (int b = 0; b < scene.blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++frame)
            {
                left[(size_t) i] = scene.level * std::sin (0.01f * (float) frame);
                right[(size_t) i] = scene.level * std::cos (0.013f * (float) frame);
            }

            // Frame 17 is skipped below because NaN never compares equal; every other frame still
            // has to match.
            if (scene.nanInside)
                right[17] = std::numeric_limits<float>::quiet_NaN();

            expectedLeft = left;
            expectedRight = right;

            for (int i = 0; i < blockSize; ++i)
                frameByFrame.process (expectedLeft[(size_t) i], expectedRight[(size_t) i]);

            comp.processBlock (left.data(), right.data(), blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                if (scene.nanInside && i == 17)
                    continue;

                ASSERT_EQ (left[(size_t) i], expectedLeft[(size_t) i]) << scene.name << ", block " << b << ", frame " << i;
                ASSERT_EQ (right[(size_t) i], expectedRight[(size_t) i]) << scene.name << ", block " << b << ", frame " << i;
            }

            // Exact equality: the block path must leave the detector on the same bits, not just
            // close.
            ASSERT_EQ (comp.getEnvelope(), frameByFrame.getEnvelope()) << scene.name << ", block " << b;
        }
    }
}
