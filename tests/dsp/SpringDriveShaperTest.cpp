/*
 * Checks a stereo waveshaper with two curves, A and B, each chosen by an integer type and driven
 * by an amount that a per-type law maps from a raw control value, plus a mix, an output level and
 * a parallel or split mode. Settings arrive through single setters or a SpringDriveSettings
 * record; prepare sets the sample rate and brings the glides to their targets, while later changes
 * glide, the amounts over 1 ms. Parallel mode crossfades both curves of the same input by mix;
 * split mode turns mix into a threshold that sends each sample to one curve. Results of magnitude
 * 8 or more are replaced by ±0.99.
 */
#include "plugin/dsp/SpringDriveShaper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SpringDriveSettings settings (int32_t typeA, int32_t typeB, float amountA, float amountB, float mix, float level, bool parallel)
{
    SpringDriveSettings s;
    s.curveTypeA = typeA;
    s.curveTypeB = typeB;
    s.amountA = amountA;
    s.amountB = amountB;
    s.mix = mix;
    s.level = level;
    s.parallel = parallel;
    return s;
}

/** A shaper settled on a record, so every frame uses the record's values exactly. */
SpringDriveShaper settledShaper (const SpringDriveSettings& s)
{
    // prepare after setFromSettings puts each glide on the record's value, so the first frame
    // already uses it.
    SpringDriveShaper shaper;
    shaper.setFromSettings (s);
    shaper.prepare (44100.0);
    return shaper;
}

std::pair<float, float> run (SpringDriveShaper& shaper, float left, float right)
{
    // processStereo works in place; the pair hands back both shaped samples.
    shaper.processStereo (left, right);
    return { left, right };
}
} // namespace

TEST (SpringDriveShaper, ProcessorDefaultsGiveTheDocumentedAmountsAndThreshold)
{
    SpringDriveShaper shaper;
    shaper.setCurveTypeA (2);
    shaper.setCurveTypeB (2);
    shaper.setAmountA (false, 0.83f);
    shaper.setAmountB (false, 0.64f);
    shaper.setMix (0.72f);
    shaper.setParallel (false);
    shaper.prepare (48000.0);

    // Type 2 amounts fit 1 + 20·raw²: raw 0.83 gives 1 + 20·0.6889 = 14.778, raw 0.64 gives 9.192.
    EXPECT_NEAR (shaper.getAmountARamp().target, 14.778f, 1e-4f);
    EXPECT_NEAR (shaper.getAmountBRamp().target, 9.192f, 1e-4f);
    // Mix 0.72 leaves 0.28 in the mix ramp, and (0.28 − 0.5)·(−2) is the split threshold 0.44.
    EXPECT_NEAR ((shaper.getMixRamp().target - 0.5f) * -2.0f, 0.44f, 1e-6f);
    EXPECT_FALSE (shaper.isParallel());
}

TEST (SpringDriveShaper, AmountLawsDependOnCurveTypeAndCurve)
{
    struct Case { int32_t type; float raw; float a; float b; };
    // Type −3 shares the law of types 0 and 1 at raw 0.5; type 3 fits 1 + 10·raw², giving 3.5
    // here, 11 at raw 1 and 1 at raw 0 as later tests use; type 4 gives A and B different amounts,
    // as does type 99 at raw 0.
    const Case cases[] = { { 0, 0.5f, 10.1f, 10.1f }, { 1, 0.5f, 10.1f, 10.1f }, { -3, 0.5f, 10.1f, 10.1f },
                           { 2, 0.5f, 6.0f, 6.0f },   { 3, 0.5f, 3.5f, 3.5f },   { 4, 0.5f, 11.5f, 10.5f },
                           { 99, 0.0f, 2.0f, 1.0f } };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (SpringDriveShaper::amountLawA (c.type, c.raw), c.a) << c.type;
        EXPECT_FLOAT_EQ (SpringDriveShaper::amountLawB (c.type, c.raw), c.b) << c.type;
    }
}

TEST (SpringDriveShaper, RationalTanhIsOddAndSlightlyOvershootsForLargeArguments)
{
    // Close to tanh without equalling it: tanh(1) ≈ 0.76159 against 0.76184 here, and at the
    // amount 14.778 the value passes 1.
    EXPECT_NEAR (SpringDriveShaper::rationalTanh (1.0), 0.76184, 1e-5);
    EXPECT_DOUBLE_EQ (SpringDriveShaper::rationalTanh (-0.3), -SpringDriveShaper::rationalTanh (0.3));
    EXPECT_NEAR (SpringDriveShaper::rationalTanh (14.778), 1.0016, 1e-4);
    EXPECT_EQ (SpringDriveShaper::rationalTanh (0.0), 0.0);
}

TEST (SpringDriveShaper, NormalisedCurvesBringAFullScaleInputToTheLevel)
{
    // Parallel with mix 1 leaves curve A alone.
    for (int32_t type : { 0, 1 })
    {
        // Types 0 and 1 are normalised, so a full-scale ±1 leaves as ±level exactly.
        auto shaper = settledShaper (settings (type, type, 0.4f, 0.4f, 1.0f, 0.8f, true));
        const auto [l, r] = run (shaper, 1.0f, -1.0f);
        EXPECT_NEAR (l, 0.8f, 1e-6f) << type;
        EXPECT_NEAR (r, -0.8f, 1e-6f) << type;
    }

    auto sineIntoTanh = settledShaper (settings (2, 2, 0.3f, 0.3f, 1.0f, 1.0f, true));
    // Type 2 at level 1 turns a full-scale left input into a fixed multiple of rationalTanh(1.0).
    EXPECT_NEAR (run (sineIntoTanh, 1.0f, 0.0f).first, 1.31303528549933 * SpringDriveShaper::rationalTanh (1.0), 1e-6);
}

TEST (SpringDriveShaper, LinearCurveKeepsItsAmountAsGain)
{
    // Amount 3.5 (raw 0.5), level 0.8: the output is level * amount * x, not level * x.
    auto shaper = settledShaper (settings (3, 3, 0.5f, 0.5f, 1.0f, 0.8f, true));
    // 0.8·3.5·0.25 = 0.7: the linear curve's amount acts as a gain.
    EXPECT_NEAR (run (shaper, 0.25f, -0.1f).first, 0.8f * 3.5f * 0.25f, 1e-6f);
}

TEST (SpringDriveShaper, SteppedCurveBelowOneFallsBackToThePlainLevel)
{
    SpringDriveShaper shaper;
    shaper.setCurveTypeA (4);
    const double gain = SpringDriveShaper::normalisingGain (4, 0.5, 0.7);
    EXPECT_DOUBLE_EQ (gain, 0.7); // floor (0.5) = 0 cannot normalise
    // The values fit floor(amount·x)·gain: floor(0.45) = 0 gives 0, floor(−0.45) = −1 gives −0.7.
    EXPECT_FLOAT_EQ (shaper.shape (SpringDriveShaper::curveA, 0.9f, 0.5, gain), 0.0f);
    EXPECT_FLOAT_EQ (shaper.shape (SpringDriveShaper::curveA, -0.9f, 0.5, gain), -0.7f);
}

TEST (SpringDriveShaper, ParallelModeCrossfadesTheCurvesOfTheSameInput)
{
    // Curve A linear (amount 1), curve B a pass-through type: mix 0.25 gives 0.25 A + 0.75 B.
    auto shaper = settledShaper (settings (3, 99, 0.0f, 0.0f, 0.25f, 2.0f, true));
    const auto [l, r] = run (shaper, 0.5f, -0.2f);
    EXPECT_NEAR (l, 0.25f * (2.0f * 0.5f) + 0.75f * 0.5f, 1e-6f);
    EXPECT_NEAR (r, 0.25f * (2.0f * -0.2f) + 0.75f * -0.2f, 1e-6f);
}

TEST (SpringDriveShaper, SplitModeSendsEachSideOfTheThresholdToItsCurve)
{
    // Mix 0.5: threshold 0. Curve A: linear, amount 1, level 2 (doubles). Curve B: floor with
    // amount 1 and level 2. Each sample leaves as the mean of itself and its curve's value.
    auto shaper = settledShaper (settings (3, 4, 0.0f, 0.0f, 0.5f, 2.0f, false));
    // With threshold 0 the positive left sample goes to curve A and the negative right one to
    // curve B.
    const auto [high, low] = run (shaper, 0.5f, -0.5f);
    // (0.5 + 1.0)·0.5 = 0.75 and (−0.5 − 2)·0.5 = −1.25, since floor(−0.5) is −1 before level 2.
    EXPECT_NEAR (high, (0.5f + 1.0f) * 0.5f, 1e-6f);
    EXPECT_NEAR (low, (-0.5f + 2.0f * std::floor (-0.5f)) * 0.5f, 1e-6f);
}

TEST (SpringDriveShaper, CurveTypeOutsideTheTablePassesTheSampleThrough)
{
    // Level 0.5 is not applied either: an unknown type leaves the sample untouched.
    auto shaper = settledShaper (settings (99, 99, 0.7f, 0.2f, 0.3f, 0.5f, true));
    const auto [l, r] = run (shaper, 0.123f, -0.456f);
    EXPECT_FLOAT_EQ (l, 0.123f);
    EXPECT_FLOAT_EQ (r, -0.456f);
}

TEST (SpringDriveShaper, RunawayValuesBeyondTheLimitAreReplaced)
{
    // The limit is inclusive at 8 and symmetric, and the replacement keeps the sign.
    EXPECT_FLOAT_EQ (SpringDriveShaper::replaceRunaway (8.0f), 0.99f);
    EXPECT_FLOAT_EQ (SpringDriveShaper::replaceRunaway (-8.0f), -0.99f);
    EXPECT_FLOAT_EQ (SpringDriveShaper::replaceRunaway (7.9f), 7.9f);
    EXPECT_FLOAT_EQ (SpringDriveShaper::replaceRunaway (-7.9f), -7.9f);

    // Linear curve with amount 11 (raw 1): 0.8 -> 8.8 is replaced, 0.7 -> 7.7 passes.
    auto shaper = settledShaper (settings (3, 3, 1.0f, 1.0f, 1.0f, 1.0f, true));
    // 0.8·11 = 8.8 is past the limit, so each side becomes ±0.99; 0.7·11 = 7.7 survives.
    const auto [over, under] = run (shaper, 0.8f, -0.8f);
    EXPECT_FLOAT_EQ (over, 0.99f);
    EXPECT_FLOAT_EQ (under, -0.99f);
    EXPECT_NEAR (run (shaper, 0.7f, 0.0f).first, 7.7f, 1e-5f);
}

TEST (SpringDriveShaper, ModelChangeGlidesAmountsOverOneMillisecond)
{
    SpringDriveShaper shaper;
    shaper.prepare (48000.0);
    shaper.setFromSettings (settings (0, 0, 0.0f, 0.0f, 0.5f, 1.0f, true));
    shaper.prepare (48000.0);
    // A record set after prepare glides: at 48 kHz the 1 ms amount glide counts 48 frames toward
    // 10.1, type 0's amount at raw 0.5.
    shaper.setFromSettings (settings (0, 0, 0.5f, 0.5f, 0.5f, 1.0f, true));

    EXPECT_TRUE (shaper.getAmountARamp().isRamping());
    EXPECT_EQ (shaper.getAmountARamp().countdown, 48);
    EXPECT_FLOAT_EQ (shaper.getAmountARamp().target, 10.1f);
    EXPECT_FALSE (shaper.getLevelRamp().isRamping()); // unchanged level does not restart
}

// A chain that gives the shaped signal no weight skips the shaper, which must then be where
// processing every frame would have left it: the same glides, so the same output afterwards.
TEST (SpringDriveShaper, SkippingFramesMovesTheGlidesAsProcessingThem)
{
    SpringDriveShaper processed;
    processed.prepare (48000.0);
    processed.setFromSettings (settings (0, 2, 0.2f, 0.6f, 0.3f, 0.8f, true));
    processed.skip (10000); // at rest on that unit
    // The copy is taken after this, so both shapers hold the same glides in progress.
    processed.setFromSettings (settings (2, 1, 0.9f, 0.1f, 0.7f, 1.0f, false)); // glides over 1 and 10 ms
    SpringDriveShaper skipped = processed;

    for (int i = 0; i < 100; ++i)
    {
        float l = 0.3f, r = -0.2f;
        processed.processStereo (l, r);
    }
    // 100 skipped frames must move every glide as 100 processed frames did; the 600 frames that
    // follow compare bit for bit and outlast a 10 ms, 480-frame glide.
    skipped.skip (100);

    for (int i = 0; i < 600; ++i)
    {
        float l = 0.5f * std::sin (0.05f * (float) i), r = -0.4f * std::cos (0.07f * (float) i);
        float expectedL = l, expectedR = r;
        processed.processStereo (expectedL, expectedR);
        skipped.processStereo (l, r);
        ASSERT_EQ (l, expectedL) << "frame " << i;
        ASSERT_EQ (r, expectedR) << "frame " << i;
    }

    // After 700 frames the level glide has ended on both copies at the same value.
    EXPECT_EQ (skipped.getLevelRamp().getCurrentValue(), processed.getLevelRamp().getCurrentValue());
    EXPECT_FALSE (skipped.getLevelRamp().isRamping());
}
