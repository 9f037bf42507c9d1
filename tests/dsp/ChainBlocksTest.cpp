#include "plugin/dsp/RampedDelayLine.h"
#include "plugin/dsp/SoftClipper.h"
#include "plugin/dsp/StereoBufferOps.h"
#include "plugin/dsp/ToneCircuitEq.h"
#include "plugin/dsp/WidthStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
float signalAt (int n) { return std::sin (0.37f * (float) n) + 0.01f * (float) (n % 7); }

RampedDelayLine preparedLine (float delay)
{
    RampedDelayLine line;
    line.setDelay (delay);
    line.prepare (44100.0);
    return line;
}

/** A switch smoother at rest on a value, or gliding over four frames. */
halvex::RampedFloat switchAtRest (float value)
{
    halvex::RampedFloat smoother;
    smoother.setCurrentAndTarget (value);
    return smoother;
}

halvex::RampedFloat switchGliding (float from, float to)
{
    halvex::RampedFloat smoother;
    smoother.length = 4;
    smoother.setCurrentAndTarget (from);
    smoother.setTarget (to);
    return smoother;
}

ToneCircuitEq boostedEq()
{
    ToneCircuitEq eq;
    eq.prepare (48000.0);
    eq.setBassGain (12.0f);
    eq.setBassFrequency (200.0f);
    eq.setTrebleGain (-6.0f);
    eq.setTrebleFrequency (5000.0f);
    eq.setMidFrequency (1000.0f);
    eq.setMidQ (1.0f);
    return eq;
}
} // namespace

TEST (RampedDelayLine, ZeroDelayPassesEachFrame)
{
    auto line = preparedLine (0.0f);
    for (int n = 0; n < 100; ++n)
    {
        float l = signalAt (n), r = -signalAt (n);
        line.processFrame (l, r);
        ASSERT_EQ (l, signalAt (n));
        ASSERT_EQ (r, -signalAt (n));
    }
}

TEST (RampedDelayLine, FractionalDelayInterpolatesLinearly)
{
    struct Case { float delay; int whole; float fraction; };
    const Case cases[] = { { 2.5f, 2, 0.5f }, { 7.0f, 7, 0.0f }, { 100.25f, 100, 0.25f } };

    for (const auto& c : cases)
    {
        auto line = preparedLine (c.delay);
        // Several laps of the ring: the masked write position keeps wrapping correctly.
        for (int n = 0; n < 3 * RampedDelayLine::bufferLength; ++n)
        {
            float l = signalAt (n), r = 2.0f * signalAt (n);
            line.processFrame (l, r);
            if (n > 200 && n % 997 == 0)
            {
                const float expected = signalAt (n - c.whole) * (1.0f - c.fraction) + signalAt (n - c.whole - 1) * c.fraction;
                ASSERT_NEAR (l, expected, 1e-6f) << c.delay << " @" << n;
                ASSERT_NEAR (r, 2.0f * expected, 2e-6f);
            }
        }
    }
}

TEST (RampedDelayLine, DelayStandsAfterPrepareAndGlidesAfterwards)
{
    auto line = preparedLine (100.0f);
    EXPECT_FALSE (line.getDelayRamp().isRamping());
    EXPECT_EQ (line.getDelayRamp().current, 100.0f);

    line.setDelay (200.0f);
    EXPECT_EQ (line.getDelayRamp().countdown, 4410); // pre-delay: 0.1 s

    WidthStage width;
    width.delayLine.prepare (44100.0);
    width.delayLine.setDelay (10.0f);
    EXPECT_EQ (width.delayLine.getDelayRamp().countdown, 440); // 0.01 s, widened from float
}

TEST (RampedDelayLine, OneChannelFormDelaysTheFirstChannel)
{
    auto line = preparedLine (3.0f);
    for (int n = 0; n < 50; ++n)
    {
        float x = signalAt (n);
        line.processFrame (x);
        if (n >= 3)
        {
            ASSERT_EQ (x, signalAt (n - 3));
        }
    }
}

TEST (RampedDelayLine, ClearZeroesTheMemoryAndForgetsTheFeedback)
{
    auto line = preparedLine (0.0f);
    line.setFeedback (0.5f);
    line.prepare (44100.0);

    float l = 1.0f, r = 1.0f;
    line.processFrame (l, r); // writes 1 + 0.5 * 0
    l = r = 0.0f;
    line.processFrame (l, r); // feeds back half of the last output
    EXPECT_EQ (l, 0.5f);

    line.clear();
    EXPECT_TRUE (line.isClear());
    line.clear(); // already clear: still forgets the last output
    l = r = 0.0f;
    line.processFrame (l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_FALSE (line.isClear());
}

// An owner that names its longest delay gets a ring just long enough for it at each rate; the
// longest delay must still read the true past, lap after lap.
TEST (RampedDelayLine, RingFitsTheLongestDelayAtEachRate)
{
    struct Case { double rate; int32_t ringLength; };

    for (const auto c : { Case { 44100.0, 16384 }, Case { 96000.0, 32768 }, Case { 192000.0, 65536 },
                          Case { 705600.0, RampedDelayLine::bufferLength } })
    {
        RampedDelayLine line (0.2);
        line.prepare (c.rate);
        ASSERT_EQ (line.getRingLength(), c.ringLength) << c.rate;

        const auto longest = (float) (0.2 * c.rate);
        const auto whole = juce::jmin ((int) longest, RampedDelayLine::maximumDelay - 1);
        line.setDelay ((float) whole);
        line.prepare (c.rate);

        for (int n = 0; n < 2 * c.ringLength + 500; ++n)
        {
            float l = signalAt (n), r = -signalAt (n);
            line.processFrame (l, r);

            if (n >= whole && n % 1009 == 0)
            {
                ASSERT_EQ (l, signalAt (n - whole)) << c.rate << " @" << n;
                ASSERT_EQ (r, -signalAt (n - whole)) << c.rate << " @" << n;
            }
        }
    }

    RampedDelayLine whole;
    EXPECT_EQ (whole.getRingLength(), RampedDelayLine::bufferLength) << "no longest delay named: the whole memory";
}

// The same rate again keeps what the line holds; a rate that needs another ring length would
// find the old samples at the wrong distances, so it starts clear.
TEST (RampedDelayLine, ANewRingLengthStartsClear)
{
    for (const auto& [newRate, keeps] : { std::pair { 44100.0, true }, std::pair { 96000.0, false } })
    {
        RampedDelayLine line (0.2);
        line.setDelay (1000.0f);
        line.prepare (44100.0);

        for (int n = 0; n < 5000; ++n)
        {
            float l = 1.0f, r = 1.0f;
            line.processFrame (l, r);
        }

        line.prepare (newRate);
        EXPECT_EQ (line.isClear(), ! keeps);
        float l = 0.0f, r = 0.0f;
        line.processFrame (l, r);
        EXPECT_EQ (l, keeps ? 1.0f : 0.0f) << newRate;
    }

    // The longest delay at a high rate, kept in samples, would not fit the shorter ring of a
    // lower rate: it is pulled within the ring until the owner sets the delay again.
    RampedDelayLine line (0.2);
    line.prepare (192000.0);
    line.setDelay (38400.0f);
    line.prepare (44100.0);
    EXPECT_LT (line.getDelayRamp().target, (float) line.getRingLength());
    EXPECT_FALSE (line.getDelayRamp().isRamping());
}

TEST (SoftClipper, AtRestOnClipsWithTanhAndAtRestOffPasses)
{
    SoftClipper clipper;
    float left[] = { 1.0f, 3.0f, -0.5f }, right[] = { -1.0f, 0.0f, 10.0f };

    auto on = switchAtRest (1.0f);
    clipper.processBlock (left, right, 3, on);
    EXPECT_NEAR (left[0], 0.7616f, 1e-4f);
    EXPECT_NEAR (left[1], 0.9951f, 1e-4f);
    EXPECT_FLOAT_EQ (right[2], std::tanh (10.0f));

    float passLeft[] = { 2.0f }, passRight[] = { -2.0f };
    auto off = switchAtRest (0.0f);
    clipper.processBlock (passLeft, passRight, 1, off);
    EXPECT_EQ (passLeft[0], 2.0f);
    EXPECT_EQ (passRight[0], -2.0f);
}

TEST (SoftClipper, GlidingSwitchCrossfadesFrameByFrame)
{
    SoftClipper clipper;
    std::vector<float> left (6, 2.0f), right (6, -2.0f);
    auto fadingIn = switchGliding (0.0f, 1.0f);
    clipper.processBlock (left.data(), right.data(), 6, fadingIn);

    const float c[] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR (left[(size_t) i], std::tanh (2.0f) * c[i] + 2.0f * (1.0f - c[i]), 1e-6f) << i;
        EXPECT_NEAR (right[(size_t) i], -left[(size_t) i], 1e-6f);
    }
    EXPECT_FALSE (fadingIn.isRamping());
}

TEST (EqualiserBlock, SwitchedOffAtRestCostsNothingAndFreezesTheFilter)
{
    auto frozen = boostedEq();
    auto reference = boostedEq();
    auto on = switchAtRest (1.0f);
    auto off = switchAtRest (0.0f);

    std::vector<float> l (256), r (256), refL (256), refR (256);
    const auto fill = [] (std::vector<float>& a, std::vector<float>& b, int offset)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = signalAt ((int) i + offset);
    };

    fill (l, r, 0);
    fill (refL, refR, 0);
    frozen.processBlock (l.data(), r.data(), 256, on);
    reference.processBlock (refL.data(), refR.data(), 256, on);

    fill (l, r, 256); // off: untouched, and the filter does not advance
    frozen.processBlock (l.data(), r.data(), 256, off);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_EQ (l[i], signalAt ((int) i + 256));

    fill (l, r, 512);
    fill (refL, refR, 512);
    frozen.processBlock (l.data(), r.data(), 256, on);
    reference.processBlock (refL.data(), refR.data(), 256, on);
    EXPECT_EQ (l, refL);
    EXPECT_EQ (r, refR);
}

TEST (EqualiserBlock, GlidingSwitchMixesFilteredAndDryFrames)
{
    auto crossfaded = boostedEq();
    auto filteredOnly = boostedEq();
    auto fadingOut = switchGliding (1.0f, 0.0f);
    auto on = switchAtRest (1.0f);

    std::vector<float> l (8), r (8), wetL (8), wetR (8);
    for (size_t i = 0; i < 8; ++i)
        l[i] = r[i] = wetL[i] = wetR[i] = signalAt ((int) i);

    crossfaded.processBlock (l.data(), r.data(), 8, fadingOut);
    filteredOnly.processBlock (wetL.data(), wetR.data(), 8, on);

    const float c[] = { 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (l[i], wetL[i] * c[i] + signalAt ((int) i) * (1.0f - c[i]), 1e-6f) << i;
}

TEST (StereoBufferOps, ArithmeticCoversBothChannelsAndMarksBuffersNotClear)
{
    juce::AudioBuffer<float> dst (2, 4), src (2, 4), other (2, 4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
        {
            dst.setSample (ch, i, 1.0f);
            src.setSample (ch, i, (float) (i + ch));
            other.setSample (ch, i, 10.0f);
        }

    StereoBufferOps::add (dst, src, 4);
    EXPECT_EQ (dst.getSample (1, 3), 5.0f);

    StereoBufferOps::mix (dst, src, 4, 0.5f, 2.0f);
    EXPECT_EQ (dst.getSample (0, 2), (1.0f + 2.0f) * 0.5f + 2.0f * 2.0f);

    StereoBufferOps::sum (dst, src, other, 4);
    EXPECT_EQ (dst.getSample (1, 0), 11.0f);

    StereoBufferOps::copy (dst, src, 4);
    EXPECT_EQ (dst.getSample (1, 2), 3.0f);

    StereoBufferOps::mixFirstChannel (dst, other, 4, 0.0f, 1.0f);
    StereoBufferOps::copyFirstChannel (src, other, 2);
    EXPECT_EQ (dst.getSample (0, 1), 10.0f);
    EXPECT_EQ (dst.getSample (1, 1), 2.0f);
    EXPECT_EQ (src.getSample (0, 1), 10.0f);
    EXPECT_EQ (src.getSample (0, 2), 2.0f);

    juce::AudioBuffer<float> clearA (2, 4), clearB (2, 4);
    clearA.clear();
    clearB.clear();
    StereoBufferOps::add (clearA, clearB, 0);
    EXPECT_FALSE (clearA.hasBeenCleared());
    EXPECT_FALSE (clearB.hasBeenCleared());
}

// Resting on no delay, a line only writes its memory; a delay that glides in afterwards must
// read the same past as a line that processed every frame, in both forms of the line.
TEST (RampedDelayLine, BlockPathAtNoDelayKeepsTheMemoryForALaterGlide)
{
    auto reference = preparedLine (0.0f);
    reference.setRampTime (0.01f);
    auto blockwise = reference;
    auto monoReference = reference;
    auto monoBlockwise = reference;

    constexpr int blockSize = 128;
    std::vector<float> left (blockSize), right (blockSize), mono (blockSize);
    int frame = 0;

    for (int block = 0; block < 40; ++block)
    {
        if (block == 10)
            for (auto* line : { &reference, &blockwise, &monoReference, &monoBlockwise })
                line->setDelay (300.5f);

        if (block == 25)
            for (auto* line : { &reference, &blockwise, &monoReference, &monoBlockwise })
                line->setDelay (0.0f);

        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            left[(size_t) i] = signalAt (frame);
            right[(size_t) i] = -0.5f * signalAt (frame + 3);
            mono[(size_t) i] = signalAt (frame + 11);
        }

        auto expectedLeft = left, expectedRight = right, expectedMono = mono;

        for (int i = 0; i < blockSize; ++i)
        {
            reference.processFrame (expectedLeft[(size_t) i], expectedRight[(size_t) i]);
            monoReference.processFrame (expectedMono[(size_t) i]);
        }

        blockwise.processBlock (left.data(), right.data(), blockSize);
        monoBlockwise.processBlock (mono.data(), blockSize);

        ASSERT_EQ (left, expectedLeft) << "block " << block;
        ASSERT_EQ (right, expectedRight) << "block " << block;
        ASSERT_EQ (mono, expectedMono) << "block " << block;
    }

    EXPECT_TRUE (blockwise.passesUnchanged());
}
