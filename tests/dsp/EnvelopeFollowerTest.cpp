#include "plugin/dsp/EnvelopeFollower.h"
#include "plugin/dsp/SimpleEnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Drives both envelopes to the given levels with a near-instant attack. */
void holdLevels (EnvelopeFollower& follower, float left, float right)
{
    follower.setAttack (0.0);
    for (int i = 0; i < 64; ++i)
    {
        follower.processChannelSample (0, left);
        follower.processChannelSample (1, right);
    }
}
} // namespace

TEST (EnvelopeFollower, ConstructionCoefficientsAreFiveAndHundredMillisecondsAt44k)
{
    EnvelopeFollower follower;
    EXPECT_DOUBLE_EQ (follower.getAttackCoefficient(), 0.9793314582608171);
    EXPECT_DOUBLE_EQ (follower.getReleaseCoefficient(), 0.9989562887678463);
    EXPECT_DOUBLE_EQ (follower.getAttackIncrement(), 1.0 / 220.5);
    EXPECT_DOUBLE_EQ (follower.getReleaseIncrement(), 1.0 / 4410.0);
}

TEST (EnvelopeFollower, StepReachesNinetyNinePercentAfterTheAttackTime)
{
    EnvelopeFollower follower;
    follower.prepare (44100, 5.0, 100.0, 1.0f);

    float value = 0.0f;
    for (int i = 0; i < 220; ++i)
        value = follower.processSample (1.0f);
    EXPECT_NEAR (value, 0.98990f, 1e-5f);
    EXPECT_NEAR (follower.processSample (1.0f), 0.99010f, 1e-5f);
}

TEST (EnvelopeFollower, ZeroTimesBecomeAHundredthOfAMillisecond)
{
    EnvelopeFollower follower;
    follower.prepare (48000, 0.0, -5.0, 1.0f);
    EXPECT_DOUBLE_EQ (follower.getAttackCoefficient(), EnvelopeFollower::coefficientFor (0.01, 48000.0));
    EXPECT_DOUBLE_EQ (follower.getReleaseCoefficient(), EnvelopeFollower::coefficientFor (0.01, 48000.0));
}

TEST (EnvelopeFollower, BlockPathUsesEveryOtherSampleAndNeverTheLast)
{
    struct Case { int n; int hotIndex; bool counts; };
    const Case cases[] = { { 1, 0, false }, { 4, 0, true }, { 4, 1, false }, { 4, 3, false },
                           { 5, 0, false }, { 5, 1, true }, { 5, 3, true },  { 5, 4, false } };

    for (const auto& c : cases)
    {
        EnvelopeFollower follower;
        std::vector<float> left ((size_t) c.n, 0.0f), right ((size_t) c.n, 0.0f);
        left[(size_t) c.hotIndex] = 1.0f;
        const float* channels[] = { left.data(), right.data() };
        follower.processBlock (c.n, channels, false);
        EXPECT_EQ (follower.getEnvelope (0) > 0.0, c.counts) << c.n << " @" << c.hotIndex;
        EXPECT_EQ (follower.getEnvelope (1), 0.0);
    }
}

TEST (EnvelopeFollower, MonoBlockTouchesOnlyTheFirstEnvelope)
{
    EnvelopeFollower follower;
    const float ones[] = { 1.0f, 1.0f, 1.0f, 1.0f };
    const float* channels[] = { ones, ones };
    follower.processBlock (4, channels, true);
    EXPECT_GT (follower.getEnvelope (0), 0.0);
    EXPECT_EQ (follower.getEnvelope (1), 0.0);
}

TEST (EnvelopeFollower, LevelReadingsAverageTheChannelsAndStopAtOne)
{
    EnvelopeFollower follower;
    follower.prepare (44100, 5.0, 100.0, 1.0f);
    holdLevels (follower, 0.8f, 0.6f);
    EXPECT_NEAR (follower.getLevel(), 0.7f, 1e-6f);

    holdLevels (follower, 1.5f, 1.5f);
    EXPECT_EQ (follower.getLevel(), 1.0f);
    EXPECT_EQ (follower.getChannelLevel (0), 1.0f);
}

TEST (EnvelopeFollower, DecibelReadingIsOffsetAndBounded)
{
    EnvelopeFollower follower;
    follower.prepare (44100, 5.0, 100.0, 1.0f);

    holdLevels (follower, 1.0f, 0.5f);
    EXPECT_NEAR (follower.getChannelLevelDb (0), 3.0f, 1e-4f);
    EXPECT_NEAR (follower.getChannelLevelDb (1), 20.0f * std::log10 (0.5f) + 3.0f, 1e-4f);

    EnvelopeFollower silent;
    EXPECT_EQ (silent.getChannelLevelDb (0), -97.0f);
}

TEST (EnvelopeFollower, NewGainArrivesAfterAMillisecondOfReadingsNotSamples)
{
    EnvelopeFollower follower;
    follower.prepare (48000, 5.0, 100.0, 1.0f);
    holdLevels (follower, 1.0f, 1.0f);
    follower.prepare (48000, 5.0, 100.0, 0.5f);

    for (int i = 0; i < 1000; ++i) // audio alone does not move the readout gain
        follower.processChannelSample (0, 1.0f);

    float reading = 0.0f;
    for (int i = 1; i <= 47; ++i)
        reading = follower.getLevel();
    EXPECT_GT (reading, 0.5f);
    EXPECT_NEAR (follower.getLevel(), 0.5f, 1e-6f);
}

TEST (EnvelopeFollower, LinearModeMovesByItsIncrementButNotPastTheInput)
{
    EnvelopeFollower follower;
    follower.prepare (1000, 10.0, 100.0, 1.0f); // attack 10 samples, release 100
    EXPECT_NEAR (follower.processSampleLinear (1.0f), 0.1f, 1e-6f);
    EXPECT_NEAR (follower.processSampleLinear (0.15f), 0.15f, 1e-6f);
    EXPECT_NEAR (follower.processSampleLinear (0.0f), 0.14f, 1e-6f);
}

TEST (EnvelopeFollower, ResetClearsBothEnvelopes)
{
    EnvelopeFollower follower;
    holdLevels (follower, 0.5f, 0.5f);
    follower.reset();
    EXPECT_EQ (follower.getEnvelope (0), 0.0);
    EXPECT_EQ (follower.getEnvelope (1), 0.0);
}

//==============================================================================
TEST (SimpleEnvelopeFollower, CoefficientsAreTimeConstants)
{
    struct Case { double sampleRate, attackMs, releaseMs, attack, release; };
    const Case cases[] = { { 44100.0, 10.0, 100.0, std::exp (-1.0 / 441.0), std::exp (-1.0 / 4410.0) },
                           { 48000.0, 1.0, 50.0, std::exp (-1.0 / 48.0), std::exp (-1.0 / 2400.0) },
                           { 48000.0, 0.0, -20.0, 0.0, 0.0 } };

    for (const auto& c : cases)
    {
        SimpleEnvelopeFollower follower (c.sampleRate);
        follower.setAttackRelease (c.attackMs, c.releaseMs);
        EXPECT_FLOAT_EQ (follower.getAttackCoefficient(), (float) c.attack) << c.attackMs;
        EXPECT_FLOAT_EQ (follower.getReleaseCoefficient(), (float) c.release) << c.releaseMs;
    }

    EXPECT_EQ (SimpleEnvelopeFollower().getSampleRate(), 44100.0);
}

TEST (SimpleEnvelopeFollower, RisesAndFallsByOneTimeConstantInTheGivenTime)
{
    SimpleEnvelopeFollower follower (48000.0);
    follower.setAttackRelease (1.0, 10.0); // 48 and 480 samples

    float envelope = 0.0f;
    for (int i = 0; i < 48; ++i)
        envelope = follower.process (-1.0f);
    EXPECT_NEAR (envelope, 1.0f - std::exp (-1.0f), 1e-4f);
    EXPECT_EQ (follower.getLastInput(), 1.0f);

    for (int i = 0; i < 480; ++i)
        envelope = follower.process (0.0f);
    EXPECT_NEAR (envelope, (1.0f - std::exp (-1.0f)) * std::exp (-1.0f), 1e-4f);
}

TEST (SimpleEnvelopeFollower, ZeroOrNegativeTimesFollowAtOnceWithoutRunningAway)
{
    SimpleEnvelopeFollower follower (44100.0);
    follower.setAttackRelease (-5.0, 0.0);

    EXPECT_EQ (follower.process (0.5f), 0.5f);
    EXPECT_EQ (follower.process (0.25f), 0.25f);
    EXPECT_EQ (follower.process (0.0f), 0.0f);
}

TEST (SimpleEnvelopeFollower, ResetClearsTheValues)
{
    SimpleEnvelopeFollower follower;
    follower.setAttackRelease (5.0, 50.0);
    follower.process (0.8f);
    follower.reset();

    EXPECT_EQ (follower.getEnvelope(), 0.0f);
    EXPECT_EQ (follower.getLastInput(), 0.0f);
    EXPECT_EQ (follower.getAttackCoefficient(), 0.0f);
    EXPECT_EQ (follower.getReleaseCoefficient(), 0.0f);
}
