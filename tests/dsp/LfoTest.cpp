#include "plugin/dsp/LfoVowel.h"
#include "plugin/dsp/WavetableLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
/** An LFO at rest on full amplitude, at the given rate and sample rate. */
void setUp (WavetableLfo& lfo, double sampleRate, float hz)
{
    lfo.prepare (sampleRate);
    lfo.setRateDirect (hz);
    lfo.amplitudeRamp.setCurrentAndTarget (1.0f);
}

/** One step per 256 samples: an increment of exactly one point per sample. */
void setUpOnePointPerSample (LfoVowel& lfo, int highest, int divisor)
{
    lfo.prepare (25600.0);
    lfo.setRate (100.0f);
    lfo.setHighestStep (highest);
    lfo.setStepDivisor (divisor);
}

std::vector<int> stepsAfterEachMove (LfoVowel& lfo, int mode, int moves)
{
    std::vector<int> steps { lfo.getStep() };
    for (int m = 0; m < moves; ++m)
    {
        for (int i = 0; i < 256; ++i)
            lfo.tick (mode);
        steps.push_back (lfo.getStep());
    }
    return steps;
}
} // namespace

//==============================================================================
TEST (WavetableLfo, TempoSyncRunsOneCyclePerBarTimesTheMultiplier)
{
    struct Case { float bpm, multiplier, hz; };
    const Case cases[] = { { 120.0f, 1.0f, 0.5f }, { 240.0f, 2.0f, 2.0f }, { 90.0f, 0.25f, 0.09375f },
                           { 0.0f, 1.0f, 0.01f }, { 120.0f, -1.0f, 0.01f } };

    for (const auto& c : cases)
    {
        WavetableLfo lfo;
        lfo.prepare (48000.0);
        lfo.setTempoSync (false, c.bpm, c.multiplier);
        EXPECT_FLOAT_EQ (lfo.getRate(), c.hz) << c.bpm << " x" << c.multiplier;
        EXPECT_FLOAT_EQ (lfo.getIncrement(), 1024.0f * c.hz / 48000.0f);
        EXPECT_FLOAT_EQ (lfo.getIncrement600(), 600.0f * c.hz / 48000.0f);
        EXPECT_FLOAT_EQ (lfo.getCustomIncrement(), 226800.0f * c.hz / 48000.0f);
    }
}

TEST (WavetableLfo, TempoSyncIgnoresAnUnchangedTempoUnlessForced)
{
    WavetableLfo lfo;
    lfo.setTempoSync (false, 120.0f, 1.0f);
    lfo.setRate (3.0f);

    lfo.setTempoSync (false, 120.0f, 1.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 3.0f);

    lfo.setTempoSync (true, 120.0f, 1.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 0.5f);
}

TEST (WavetableLfo, DirectRateHasNoFloorButNeverRunsBackwards)
{
    struct Case { float hz, expected; };
    const Case cases[] = { { 0.001f, 0.001f }, { 0.0f, 0.0f }, { -2.0f, 0.0f }, { NAN, 0.0f }, { 7.0f, 7.0f } };

    for (const auto& c : cases)
    {
        WavetableLfo lfo;
        lfo.setRateDirect (c.hz);
        EXPECT_FLOAT_EQ (lfo.getRate(), c.expected) << c.hz;

        for (int i = 0; i < 10; ++i)
            lfo.tick (WavetableLfo::sine);
        EXPECT_GE (lfo.getPhase(), 0.0f);
    }
}

TEST (WavetableLfo, GenerateTableRebuildsEachType)
{
    WavetableLfo lfo;
    const float randomLow = lfo.getTableValue (WavetableLfo::randomSteps, 0);
    const float randomHigh = lfo.getTableValue (WavetableLfo::randomSteps, 1023);

    struct Point { int table, point; float value; };
    const Point expected[] = { { 0, 128, std::sin (6.2831853f * 128.0f / 1024.0f) }, { 0, 1024, 0.0f },
                               { 1, 384, 0.5f },  { 1, 900, -0.484375f }, { 1, 1024, 0.0f },
                               { 2, 0, -1.0f },   { 2, 1023, 1.0f },      { 2, 1024, 0.0f },
                               { 3, 0, 1.0f },    { 3, 1023, -1.0f },     { 3, 1024, 0.0f } };

    for (int type : { 0, 1, 2, 3, 7, 98, -1 })
        lfo.generateTable (type);

    for (const auto& p : expected)
        EXPECT_NEAR (lfo.getTableValue (p.table, p.point), p.value, 1e-6f) << p.table << "@" << p.point;

    // Types without a table leave the random steps alone.
    EXPECT_EQ (lfo.getTableValue (WavetableLfo::randomSteps, 0), randomLow);

    lfo.generateTable (WavetableLfo::constantTable);
    for (int k = 0; k <= WavetableLfo::tableSize; ++k)
        ASSERT_EQ (lfo.getTableValue (5, k), -1.0f) << k;

    lfo.generateTable (WavetableLfo::randomSteps);
    EXPECT_NE (lfo.getTableValue (WavetableLfo::randomSteps, 0), randomLow);
    EXPECT_NE (lfo.getTableValue (WavetableLfo::randomSteps, 1023), randomHigh);
    EXPECT_EQ (lfo.getTableValue (WavetableLfo::randomSteps, 1024), lfo.getTableValue (WavetableLfo::randomSteps, 1023));
}

TEST (WavetableLfo, SyncLandsOnTheStartPhaseWhenTheCountdownEnds)
{
    struct Case { double sampleRate; float hz; int samples, startPhase; };
    const Case cases[] = { { 44100.0, 1.0f, 1000, 0 },   { 48000.0, 2.5f, 12345, 256 },
                           { 44100.0, 0.3f, 44100, 700 }, { 96000.0, 40.0f, 3000, 1023 },
                           { 44100.0, 1.0f, 0, 512 } };

    for (const auto& c : cases)
    {
        WavetableLfo lfo;
        setUp (lfo, c.sampleRate, c.hz);
        lfo.setStartPhase (c.startPhase);
        lfo.sync (c.samples);
        EXPECT_EQ (lfo.getSyncCountdown(), c.samples);

        for (int i = 0; i < c.samples; ++i)
            lfo.tick (WavetableLfo::saw);

        // The phase has come round to the start phase within one table point (the sync works in
        // whole points) and the float error of the running sum, which the jump then removes.
        const float arrived = std::fmod (lfo.getPhase() - (float) c.startPhase + 2048.0f, 1024.0f);
        EXPECT_TRUE (arrived < 1.5f || arrived > 1023.5f) << c.samples << ": " << arrived;

        lfo.tick (WavetableLfo::saw);
        EXPECT_EQ (lfo.getLastIndex(), c.startPhase);
        EXPECT_EQ (lfo.getLastFraction(), 0.0f);
        EXPECT_EQ (lfo.getSyncCountdown(), -1);
    }
}

TEST (WavetableLfo, BipolarTickIsTheSmootherScaledWithoutTheUnitMapping)
{
    WavetableLfo unipolar, bipolar;
    for (auto* lfo : { &unipolar, &bipolar })
    {
        lfo->setRate (44100.0f / 4.0f); // the triangle's corners 0, 1, 0, -1
        lfo->amplitudeRamp.setCurrentAndTarget (0.5f);
    }

    for (int i = 0; i < 12; ++i)
    {
        const float u = unipolar.tick (WavetableLfo::triangle);
        EXPECT_NEAR (bipolar.tickBipolar (WavetableLfo::triangle), (u / 0.5f * 2.0f - 1.0f) * 0.5f, 1e-6f) << i;
    }
}

TEST (WavetableLfo, APhaseBeyondTwoCyclesRestartsABipolarTickAndWrapsAPlainOne)
{
    // 2.5 cycles per sample: the second tick finds the phase at 2560.
    WavetableLfo plain, bipolar;
    plain.setRateDirect (44100.0f * 2.5f);
    bipolar.setRateDirect (44100.0f * 2.5f);

    plain.tick (WavetableLfo::sine);
    bipolar.tickBipolar (WavetableLfo::sine);
    plain.tick (WavetableLfo::sine);
    bipolar.tickBipolar (WavetableLfo::sine);

    EXPECT_EQ (bipolar.getLastIndex(), 0);
    EXPECT_EQ (plain.getLastIndex(), 512); // still inside the table
}

TEST (WavetableLfo, BlendedTickFadesFromTheRestingValueToTheMovingOne)
{
    struct Case { int waveform, startPhase; float resting; };
    const Case cases[] = { { WavetableLfo::sine, 256, 1.0f },       { WavetableLfo::triangle, 768, 0.0f },
                           { WavetableLfo::saw, 0, 0.0f },          { WavetableLfo::invertedSaw, 0, 1.0f },
                           { WavetableLfo::invertedTriangle, 256, 0.0f }, { WavetableLfo::square, 600, 0.0f } };

    for (const auto& c : cases)
    {
        WavetableLfo still, full, reference;
        for (auto* lfo : { &still, &full, &reference })
        {
            setUp (*lfo, 44100.0, 3.0f);
            lfo->setStartPhase (c.startPhase);
        }
        still.amplitudeRamp.setCurrentAndTarget (0.0f);

        for (int i = 0; i < 500; ++i)
        {
            ASSERT_NEAR (still.tickBlended (c.waveform), c.resting, 1e-6f) << c.waveform;
            ASSERT_NEAR (full.tickBlended (c.waveform), reference.tick (c.waveform), 1e-6f) << c.waveform;
        }
    }

    // The random waveform rests on its step at the start phase.
    WavetableLfo random;
    random.amplitudeRamp.setCurrentAndTarget (0.0f);
    EXPECT_FLOAT_EQ (random.tickBlended (WavetableLfo::randomSteps),
                     (random.getTableValue (WavetableLfo::randomSteps, 0) + 1.0f) * 0.5f);
}

TEST (WavetableLfo, AdvanceRunsAheadLikeTicksAtFullAmplitudeWithoutTheCountdown)
{
    WavetableLfo ahead, ticked;
    setUp (ahead, 44100.0, 5.0f);
    setUp (ticked, 44100.0, 5.0f);
    ahead.sync (4000);
    ticked.sync (4000);
    ticked.tick (WavetableLfo::triangle); // the countdown's first tick reads the synced phase too

    float expected = 0.0f;
    for (int i = 0; i < 299; ++i)
        expected = ticked.tick (WavetableLfo::triangle);

    ahead.advance (WavetableLfo::triangle, 300);
    EXPECT_NEAR (ahead.getLastOutput(), expected, 1e-6f);
    EXPECT_FLOAT_EQ (ahead.getPhase(), ticked.getPhase());
    EXPECT_EQ (ahead.getSyncCountdown(), 4000);

    const float held = ahead.getLastOutput();
    ahead.advance (42, 10); // an unknown waveform moves the phase only
    EXPECT_EQ (ahead.getLastOutput(), held);
}

// The HQ stage steps its oscillators a block at a time; every value, the random refills at each
// wrap and the state left behind must be those of single ticks, also across a sync landing, an
// amplitude glide and an unknown waveform, where the block falls back to tick itself.
TEST (WavetableLfo, BlocksOfTicksAndSteppersGiveExactlyTheSingleTicks)
{
    struct Case
    {
        const char* name;
        int waveform;
        float hz;
        int syncSamples; // -1: no sync
        float amplitudeTarget;
    };

    const Case cases[] = {
        { "random steps, wrapping every 470 samples", WavetableLfo::randomSteps, 102.0f, -1, 1.0f },
        { "triangle under a sync countdown", WavetableLfo::triangle, 37.0f, 300, 1.0f },
        { "sine while the amplitude glides", WavetableLfo::sine, 5.0f, -1, 0.3f },
        { "unknown waveform", 42, 10.0f, -1, 1.0f },
    };

    for (const auto& c : cases)
    {
        WavetableLfo single, block;

        for (auto* lfo : { &single, &block })
        {
            setUp (*lfo, 48000.0, c.hz);
            lfo->seedRandomSteps (7);
            lfo->amplitudeRamp.setTarget (c.amplitudeTarget);

            if (c.syncSamples >= 0)
                lfo->sync (c.syncSamples);
        }

        std::vector<float> expected (64), actual (64);

        for (int run = 0; run < 300; ++run)
        {
            const int count = 1 + (run * 37) % 64;

            for (int i = 0; i < count; ++i)
                expected[(size_t) i] = single.tick (c.waveform);

            if (run % 2 == 0 || ! block.isSteady (c.waveform))
            {
                block.tickBlock (c.waveform, actual.data(), count);
            }
            else
            {
                WavetableLfo::Stepper stepper (block, c.waveform);

                for (int i = 0; i < count; ++i)
                    actual[(size_t) i] = stepper.next();

                stepper.finish();
            }

            for (int i = 0; i < count; ++i)
                ASSERT_EQ (actual[(size_t) i], expected[(size_t) i]) << c.name << ", run " << run << ", tick " << i;

            ASSERT_EQ (block.getPhase(), single.getPhase()) << c.name;
            ASSERT_EQ (block.getLastIndex(), single.getLastIndex()) << c.name;
            ASSERT_EQ (block.getLastFraction(), single.getLastFraction()) << c.name;
            ASSERT_EQ (block.getLastOutput(), single.getLastOutput()) << c.name;
        }
    }
}

TEST (WavetableLfo, SixHundredPointCounterWrapsAndRestartsPastSevenHundred)
{
    struct Case { float pointsPerSample; std::vector<int> indices; };
    const Case cases[] = { { 160.0f, { 0, 160, 320, 480, 40, 200, 360, 520, 80 } },
                           { 360.0f, { 0, 360, 0, 360, 0 } },
                           { 600.0f, { 0, 0, 0 } } };

    for (const auto& c : cases)
    {
        WavetableLfo lfo;
        setUp (lfo, 600.0, c.pointsPerSample); // increment600 = rate at 600 Hz
        for (size_t i = 0; i < c.indices.size(); ++i)
        {
            lfo.advance600();
            EXPECT_EQ (lfo.getLastIndex(), c.indices[i]) << c.pointsPerSample << " #" << i;
        }
    }
}

TEST (WavetableLfo, CustomCounterTakesItsPeriodAndReturnsTheLastOutput)
{
    WavetableLfo lfo;
    setUp (lfo, 100.0, 10.0f); // a tenth of the period per sample

    const float output = lfo.tick (WavetableLfo::square);

    WavetableLfo counter;
    setUp (counter, 100.0, 10.0f);
    struct Step { int index; float fraction; };
    const Step expected[] = { { 0, 0.0f }, { 2, 0.5f }, { 5, 0.0f }, { 7, 0.5f }, { 10, 0.0f },
                              { 12, 0.5f }, { 15, 0.0f }, { 17, 0.5f }, { 20, 0.0f }, { 22, 0.5f }, { 0, 0.0f } };

    for (const auto& e : expected)
    {
        counter.advanceCustom (25.0f);
        EXPECT_EQ (counter.getLastIndex(), e.index);
        EXPECT_FLOAT_EQ (counter.getLastFraction(), e.fraction);
    }
    EXPECT_FLOAT_EQ (counter.getCustomIncrement(), 2.5f);

    EXPECT_EQ (lfo.advanceCustom (30.0f), output);
    EXPECT_EQ (lfo.advanceCustom (0.0f), output); // no period: nothing moves
}

//==============================================================================
TEST (LfoVowel, StepsMoveByTheModeOncePerStepLength)
{
    struct Case { int mode; std::vector<int> steps; };
    const Case cases[] = {
        { LfoVowel::up, { 0, 1, 2, 3, 0, 1, 2 } },
        { LfoVowel::down, { 0, 3, 2, 1, 0, 3, 2 } },
        { LfoVowel::upAndDown, { 0, 1, 2, 3, 2, 1, 0, 1, 2 } },
        { LfoVowel::downAndUp, { 3, 2, 1, 0, 1, 2, 3, 2, 1 } },
        { 0, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        LfoVowel lfo;
        setUpOnePointPerSample (lfo, 3, 4);
        lfo.sync (0.0, c.mode);
        EXPECT_EQ (stepsAfterEachMove (lfo, c.mode, (int) c.steps.size() - 1), c.steps) << "mode " << c.mode;
    }
}

TEST (LfoVowel, TheStepChangesOnTheSampleThatCompletesTheStepLength)
{
    LfoVowel lfo;
    setUpOnePointPerSample (lfo, 3, 4);

    for (int i = 1; i < 256; ++i)
        ASSERT_EQ (lfo.tick (LfoVowel::up), 0.0f) << i;

    EXPECT_FLOAT_EQ (lfo.tick (LfoVowel::up), 1.0f / 3.0f);
    EXPECT_EQ (lfo.getPhase(), 0.0f);
}

TEST (LfoVowel, SyncStandsWhereRunningFromTheStartWouldHaveLed)
{
    for (int mode : { (int) LfoVowel::up, (int) LfoVowel::down, (int) LfoVowel::upAndDown, (int) LfoVowel::downAndUp })
        for (int position : { 0, 255, 256, 1000, 1536, 5000, 12345 })
        {
            LfoVowel synced, running;
            setUpOnePointPerSample (synced, 4, 10);
            setUpOnePointPerSample (running, 4, 10);
            running.sync (0.0, mode);
            for (int i = 0; i < position; ++i)
                running.tick (mode);

            synced.sync ((double) position, mode);
            EXPECT_EQ (synced.getStep(), running.getStep()) << mode << " @" << position;
            EXPECT_EQ (synced.getPhase(), running.getPhase()) << mode << " @" << position;
            EXPECT_DOUBLE_EQ (synced.getSyncPosition(), (double) position);

            for (int i = 0; i < 3000; ++i) // and the direction: both go on alike
                ASSERT_EQ (synced.tick (mode), running.tick (mode)) << mode << " @" << position << "+" << i;
        }
}

TEST (LfoVowel, RandomStepsStayWithinTheHighestAndReachEveryStep)
{
    LfoVowel lfo;
    setUpOnePointPerSample (lfo, 5, 6);
    std::set<int> seen;

    for (int m = 0; m < 400; ++m)
    {
        for (int i = 0; i < 256; ++i)
            lfo.tick (LfoVowel::randomStep);
        ASSERT_GE (lfo.getStep(), 0);
        ASSERT_LE (lfo.getStep(), 5);
        seen.insert (lfo.getStep());
    }

    EXPECT_EQ (seen.size(), 6u);
}

TEST (LfoVowel, OutputFoldsTheOffsetStepIntoTheDivisor)
{
    struct Case { int step, offset, divisor; float expected; };
    const Case cases[] = { { 0, 0, 10, 0.0f },     { 9, 0, 10, 1.0f },   { 12, 0, 10, 2.0f / 9.0f },
                           { 1, -3, 10, 8.0f / 9.0f }, { 3, 2, 4, 1.0f / 3.0f }, { 1, 0, 1, 1.0f } };

    for (const auto& c : cases)
    {
        LfoVowel lfo;
        setUpOnePointPerSample (lfo, 12, c.divisor);
        lfo.setStepOffset (c.offset);
        lfo.sync (256.0 * c.step, LfoVowel::up); // the up mode stands on step n after n moves
        ASSERT_EQ (lfo.getStep(), c.step);
        EXPECT_FLOAT_EQ (lfo.tick (LfoVowel::up), c.expected) << c.step << "+" << c.offset << " mod " << c.divisor;
    }
}

TEST (LfoVowel, RatesAndTheirLimits)
{
    LfoVowel lfo;
    EXPECT_FLOAT_EQ (lfo.getIncrement(), 256.0f / 44100.0f);

    lfo.prepare (48000.0);
    EXPECT_FLOAT_EQ (lfo.getIncrement(), 256.0f / 48000.0f);
    EXPECT_EQ (lfo.amplitudeRamp.length, 480);

    struct Case { int kind; float first, second, hz; };
    enum { rate, direct, tempo };
    const Case cases[] = { { rate, 0.0f, 0.0f, 0.01f },   { rate, -3.0f, 0.0f, 0.01f },  { rate, 2.0f, 0.0f, 2.0f },
                           { direct, 0.001f, 0.0f, 0.001f }, { direct, 0.0f, 0.0f, 0.0f }, { direct, -1.0f, 0.0f, 0.0f },
                           { tempo, 120.0f, 1.0f, 0.5f }, { tempo, 60.0f, 4.0f, 1.0f },  { tempo, 0.0f, 1.0f, 0.01f } };

    for (const auto& c : cases)
    {
        if (c.kind == rate)
            lfo.setRate (c.first);
        else if (c.kind == direct)
            lfo.setRateDirect (c.first);
        else
            lfo.setTempoSync (c.first, c.second);

        EXPECT_FLOAT_EQ (lfo.getRate(), c.hz) << c.kind << ": " << c.first;
        EXPECT_FLOAT_EQ (lfo.getIncrement(), 256.0f * c.hz / 48000.0f);
    }
}

TEST (LfoVowel, AStoppedLfoHoldsItsStep)
{
    LfoVowel lfo;
    setUpOnePointPerSample (lfo, 3, 4);
    lfo.sync (256.0 * 2, LfoVowel::up);
    lfo.setRateDirect (0.0f);

    for (int i = 0; i < 10000; ++i)
        ASSERT_FLOAT_EQ (lfo.tick (LfoVowel::up), 2.0f / 3.0f);
}
