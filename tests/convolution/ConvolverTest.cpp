#include "ConvolutionTestSupport.h"

#include "framework/convolution/ConvolutionKernels.h"
#include "framework/convolution/Convolver.h"
#include "framework/convolution/DirectFir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
using namespace tolvane::test;
using halvex::Convolver;
using halvex::DoubleConvolver;
using halvex::SingleConvolver;

TEST (ComplexMultiplyAccumulate, EveryBinMatchesTheScalarFormulaIncludingTheRemainder)
{
    for (size_t bins : { 5u, 17u, 513u, 1100u })
    {
        halvex::SplitComplexBuffer result (bins), a (bins), b (bins);
        const auto values = noise (6 * bins, static_cast<unsigned> (bins));

        for (size_t k = 0; k < bins; ++k)
        {
            result.re[k] = values[k];
            result.im[k] = values[bins + k];
            a.re[k] = values[2 * bins + k];
            a.im[k] = values[3 * bins + k];
            b.re[k] = values[4 * bins + k];
            b.im[k] = values[5 * bins + k];
        }

        std::vector<float> expectedRe (bins), expectedIm (bins);

        for (size_t k = 0; k < bins; ++k)
        {
            // Twice, as the kernel is applied twice below.
            float re = result.re[k], im = result.im[k];

            for (int pass = 0; pass < 2; ++pass)
            {
                re = (re + a.re[k] * b.re[k]) - a.im[k] * b.im[k];
                im = (im + a.re[k] * b.im[k]) + a.im[k] * b.re[k];
            }

            expectedRe[k] = re;
            expectedIm[k] = im;
        }

        halvex::complexMultiplyAccumulate (result, a, b);
        halvex::complexMultiplyAccumulate (result, a, b);

        for (size_t k = 0; k < bins; ++k)
        {
            ASSERT_EQ (result.re[k], expectedRe[k]) << bins << " bins, bin " << k;
            ASSERT_EQ (result.im[k], expectedIm[k]) << bins << " bins, bin " << k;
        }
    }
}

// The dot product must give the number of its documented lane order whatever vectors the CPU
// has, at any alignment.
TEST (DotProduct, EveryBuildAddsInTheDocumentedLaneOrder)
{
    constexpr size_t lanes = halvex::dotProductLanes;

    for (size_t n : { lanes, 8 * lanes, 25 * lanes })
    {
        const auto a = noise (n + 1, static_cast<unsigned> (n));
        const auto b = noise (n + 3, static_cast<unsigned> (n + 1));
        float sums[lanes] {};

        for (size_t i = 0; i < n; ++i)
            sums[i % lanes] = sums[i % lanes] + a[i + 1] * b[i + 3];

        for (size_t half = lanes / 2; half > 0; half /= 2)
            for (size_t l = 0; l < half; ++l)
                sums[l] += sums[l + half];

        EXPECT_EQ (halvex::dotProduct (a.data() + 1, b.data() + 3, n), sums[0]) << n;
    }
}

// A response length that is no whole number of kernel lanes, calls of every size (in place),
// and long enough that the history window moves back to its start several times.
TEST (DirectFir, MatchesDirectConvolutionInPlace)
{
    const auto h = decayingResponse (37, 31);
    const auto x = noise (3000, 32);
    halvex::DirectFir fir;
    fir.init (h.data(), static_cast<int> (h.size()));

    auto y = x;
    const auto nextBlock = blockPattern ({ 0 });

    for (size_t done = 0; done < y.size();)
    {
        const auto n = std::min (y.size() - done, static_cast<size_t> (nextBlock()));
        fir.process (y.data() + done, y.data() + done, static_cast<int> (n));
        done += n;
    }

    EXPECT_LT (maxError (y, directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h));

    fir.reset();
    std::vector<float> impulse (60, 0.0f), out (60, 5.0f);
    impulse[0] = 1.0f;
    fir.process (impulse.data(), out.data(), 60);

    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], i < h.size() ? h[i] : 0.0f) << i;
}

TEST (SingleConvolver, ReproducesTheResponseInTimeForUnevenCalls)
{
    const std::vector<float> h { 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f };
    SingleConvolver convolver;
    convolver.init (4, h.data(), static_cast<int> (h.size()), false);
    ASSERT_EQ (convolver.getSegmentCount(), 2);

    std::vector<float> x (12, 0.0f);
    x[0] = 1.0f;
    const auto y = runInBlocks (convolver, x, blockPattern ({ 1, 3, 4 }));

    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR (y[i], i < h.size() ? h[i] : 0.0f, 1e-6f) << "sample " << i;
}

TEST (SingleConvolver, SegmentCountFollowsTheResponseLength)
{
    const auto h = noise (33, 1);
    SingleConvolver exact, oneMore;
    exact.init (8, h.data(), 32, false);
    oneMore.init (8, h.data(), 33, false);
    EXPECT_EQ (exact.getSegmentCount(), 4);
    EXPECT_EQ (oneMore.getSegmentCount(), 5);
}

TEST (SingleConvolver, NearSilentResponseIsNotReadyAndLeavesTheOutputUntouched)
{
    std::vector<float> h (50, 0.0000005f);
    SingleConvolver convolver;
    EXPECT_TRUE (convolver.init (16, h.data(), static_cast<int> (h.size()), true));
    EXPECT_FALSE (convolver.isReady());

    std::vector<float> x (8, 1.0f), y (8, 7.0f);
    convolver.process (x.data(), y.data(), 8);
    EXPECT_EQ (y, std::vector<float> (8, 7.0f));
}

TEST (SingleConvolver, ResetSilencesHistoryAndKeepsTheResponse)
{
    const auto h = decayingResponse (40, 2);
    SingleConvolver convolver;
    convolver.init (8, h.data(), static_cast<int> (h.size()), false);

    auto x = noise (30, 3);
    std::vector<float> y (30);
    convolver.process (x.data(), y.data(), 30);
    convolver.reset();
    EXPECT_TRUE (convolver.isReady());

    std::vector<float> silence (64, 0.0f), out (64, 1.0f);
    convolver.process (silence.data(), out.data(), 64);
    EXPECT_EQ (out, std::vector<float> (64, 0.0f));

    // The response is still there: an impulse now brings it back.
    std::vector<float> impulse (48, 0.0f), response (48);
    impulse[0] = 1.0f;
    const auto y2 = runInBlocks (convolver, impulse, blockPattern ({ 5 }));

    for (size_t i = 0; i < h.size(); ++i)
        EXPECT_NEAR (y2[i], h[i], 1e-5f);
}

//==============================================================================
struct StageCase
{
    const char* name;
    int head, tail, irLength;
};

class DoubleConvolverExactness : public testing::TestWithParam<std::tuple<StageCase, std::vector<int>>> {};

// The output must equal the direct convolution from the first sample, across every stage
// boundary (the split head's P, the first tail's M and the rest tail's 2T), whatever the host
// blocks.
TEST_P (DoubleConvolverExactness, MatchesDirectConvolution)
{
    const auto& [stages, pattern] = GetParam();
    const auto h = decayingResponse (static_cast<size_t> (stages.irLength), 11);
    const auto x = noise (static_cast<size_t> (stages.irLength) * 3 + 517, 12);

    Convolver convolver;
    convolver.init (stages.head, stages.tail, h.data(), static_cast<int> (h.size()));
    ASSERT_TRUE (convolver.isReady());

    const auto y = runInBlocks (convolver, x, blockPattern (pattern));
    const auto expected = directConvolution (x, h);

    EXPECT_LT (maxError (y, expected), 2e-6 * sumOfMagnitudes (h)) << stages.name;
    EXPECT_EQ (convolver.getSkippedTailBlocks(), 0);
}

std::string exactnessCaseName (const testing::TestParamInfo<DoubleConvolverExactness::ParamType>& info)
{
    const auto& stages = std::get<0> (info.param);
    const auto& pattern = std::get<1> (info.param);
    std::string name = std::string (stages.name) + "_blocks_" + (pattern[0] == 0 ? std::string ("random") : std::to_string (pattern[0]));
    std::replace (name.begin(), name.end(), ' ', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P (
    StagesAndBlocks, DoubleConvolverExactness,
    testing::Combine (testing::Values (StageCase { "head only", 16, 128, 100 },
                                       StageCase { "head to 2T", 16, 128, 200 },
                                       StageCase { "rest tail", 16, 128, 700 },
                                       StageCase { "head equals block", 256, 1024, 4000 },
                                       StageCase { "long rest tail", 16, 64, 1000 },
                                       StageCase { "split head and first tail", 16, 2048, 5000 },
                                       StageCase { "every stage", 128, 2048, 5 * 2048 + 777 }),
                      testing::Values (std::vector<int> { 1 }, std::vector<int> { 7 }, std::vector<int> { 256 },
                                       std::vector<int> { 1000 }, std::vector<int> { 0 })),
    exactnessCaseName);

//==============================================================================
struct MaxBlockCase
{
    int maxBlock;
    bool randomBlocks; // host blocks of 1 .. maxBlock samples instead of exactly maxBlock
};

class DoubleConvolverSmallBlocks : public testing::TestWithParam<MaxBlockCase> {};

// A host's maximum block size sets the head block. Short ones split the head (direct taps,
// then a transform per complete partition); the output must still be the direct convolution
// from the first sample on, in calls of up to that size, across every stage boundary.
TEST_P (DoubleConvolverSmallBlocks, MatchesDirectConvolutionWithZeroLatency)
{
    const auto [maxBlock, randomBlocks] = GetParam();
    const int T = 512, L = 2500; // head [0, T), first tail [T, 2T), rest tail [2T, L)
    const auto h = decayingResponse (L, 41);
    const auto x = noise (6000, 42);

    Convolver convolver;
    convolver.init (maxBlock, T, h.data(), L);
    ASSERT_TRUE (convolver.hasRestTail());

    std::vector<float> y (x.size(), 0.0f);
    std::mt19937 rng (static_cast<unsigned> (maxBlock));
    const int headBlock = convolver.getHeadBlockSize();

    for (size_t done = 0; done < x.size();)
    {
        const int size = randomBlocks ? std::uniform_int_distribution<int> (1, headBlock) (rng) : headBlock;
        const auto n = std::min (x.size() - done, static_cast<size_t> (size));
        convolver.process (x.data() + done, y.data() + done, static_cast<int> (n));
        done += n;
    }

    EXPECT_LT (maxError (y, directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h));
    EXPECT_EQ (convolver.getSkippedTailBlocks(), 0);
}

std::string maxBlockCaseName (const testing::TestParamInfo<MaxBlockCase>& info)
{
    return "max_" + std::to_string (info.param.maxBlock) + (info.param.randomBlocks ? "_random" : "_full");
}

INSTANTIATE_TEST_SUITE_P (MaxBlockSizes, DoubleConvolverSmallBlocks,
                          testing::Values (MaxBlockCase { 1, false }, MaxBlockCase { 2, false }, MaxBlockCase { 3, false },
                                           MaxBlockCase { 7, false }, MaxBlockCase { 16, false }, MaxBlockCase { 32, false },
                                           MaxBlockCase { 64, false }, MaxBlockCase { 2, true }, MaxBlockCase { 7, true },
                                           MaxBlockCase { 32, true }, MaxBlockCase { 64, true }, MaxBlockCase { 256, true }),
                          maxBlockCaseName);

TEST (DoubleConvolver, ShortHeadBlocksSplitTheHeadAtTheMinimumPartition)
{
    struct Case { int head, tail; bool split; int partition; };
    const auto h = decayingResponse (3000, 43);

    for (const auto& c : { Case { 1, 8192, true, 128 }, Case { 32, 8192, true, 128 }, Case { 16, 64, true, 64 },
                           Case { 128, 8192, false, 128 }, Case { 300, 8192, false, 512 } })
    {
        DoubleConvolver convolver;
        convolver.init (c.head, c.tail, h.data(), 3000);
        EXPECT_EQ (convolver.hasSplitHead(), c.split) << c.head << " / " << c.tail;
        EXPECT_EQ (convolver.getHeadPartitionSize(), c.partition) << c.head << " / " << c.tail;
    }
}

// A response of a few dozen samples (the preamp's, the width's) costs less as taps than as one
// transform pair per block, whatever the host block; one sample longer, the transforms return.
TEST (DoubleConvolver, ShortResponsesPlayByTapsAloneAtAnyBlock)
{
    struct Case { int head, length; bool taps; };

    for (const auto& c : { Case { 256, 24, true }, Case { 1024, 64, true }, Case { 4096, 33, true },
                           Case { 256, 65, false }, Case { 64, 64, true } })
    {
        const auto h = decayingResponse (static_cast<size_t> (c.length), 44);
        const auto x = noise (5000, 45);

        Convolver convolver;
        convolver.init (c.head, 4096, h.data(), c.length);
        EXPECT_EQ (convolver.hasSplitHead(), c.taps) << c.head << " / " << c.length;
        EXPECT_FALSE (convolver.hasFirstTail());
        EXPECT_FALSE (convolver.hasRestTail());

        const auto y = runInBlocks (convolver, x, blockPattern ({ c.head }));
        EXPECT_LT (maxError (y, directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h)) << c.head << " / " << c.length;
    }
}

TEST (DoubleConvolver, UnitImpulseComesOutInTheSameCall)
{
    const auto h = decayingResponse (3000, 4);
    Convolver convolver;
    convolver.init (64, 512, h.data(), static_cast<int> (h.size()));

    float impulse = 1.0f, out = 0.0f;
    convolver.process (&impulse, &out, 1);
    EXPECT_NEAR (out, h[0], 1e-6f);
}

TEST (DoubleConvolver, StagesFollowTheTrimmedLength)
{
    // H = 256 and T = 8192: the head reaches M = 512, the first tail 2T.
    struct Case { int length; bool firstTail, restTail; };

    for (const auto& c : { Case { 500, false, false }, Case { 1000, true, false }, Case { 16384, true, false },
                           Case { 20000, true, true } })
    {
        auto h = decayingResponse (static_cast<size_t> (c.length) + 500, 5);
        std::fill (h.begin() + c.length, h.end(), 0.0000009f);

        DoubleConvolver convolver;
        convolver.init (256, 8192, h.data(), static_cast<int> (h.size()));
        EXPECT_EQ (convolver.getIrLength(), c.length);
        EXPECT_EQ (convolver.getFirstTailPartitionSize(), 512);
        EXPECT_EQ (convolver.hasFirstTail(), c.firstTail) << c.length;
        EXPECT_EQ (convolver.hasRestTail(), c.restTail) << c.length;
    }

    const auto h = decayingResponse (100, 6);
    DoubleConvolver rounded;
    rounded.init (300, 5000, h.data(), 100);
    EXPECT_EQ (rounded.getHeadBlockSize(), 512);
    EXPECT_EQ (rounded.getTailBlockSize(), 8192);
}

// The first tail's partition grows with the head's and stops at the largest; where it would
// equal the head's, the head reaches 2T alone rather than transform every block twice.
TEST (DoubleConvolver, FirstTailPartitionFollowsTheHeadAndTheTailBlock)
{
    struct Case { int head, tail, partition; bool firstTail; };
    const auto h = decayingResponse (20000, 44);

    for (const auto& c : { Case { 1, 8192, 512, true }, Case { 64, 8192, 512, true }, Case { 256, 8192, 512, true },
                           Case { 512, 8192, 1024, true }, Case { 1024, 8192, 1024, false }, Case { 4096, 8192, 4096, false },
                           Case { 16, 512, 128, false }, Case { 128, 2048, 256, true } })
    {
        DoubleConvolver convolver;
        convolver.init (c.head, c.tail, h.data(), 20000);
        EXPECT_EQ (convolver.getFirstTailPartitionSize(), c.partition) << c.head << " / " << c.tail;
        EXPECT_EQ (convolver.hasFirstTail(), c.firstTail) << c.head << " / " << c.tail;
    }
}

TEST (DoubleConvolver, NearSilentResponseIsNotReadyAndLeavesTheOutputUntouched)
{
    std::vector<float> h (300, -0.0000009f);
    Convolver convolver;
    EXPECT_TRUE (convolver.init (16, 64, h.data(), 300));
    EXPECT_FALSE (convolver.isReady());

    std::vector<float> x (32, 1.0f), y (32, 3.0f);
    convolver.process (x.data(), y.data(), 32);
    EXPECT_EQ (y, std::vector<float> (32, 3.0f));
}

TEST (DoubleConvolver, ResetGivesSilenceAtOnceAndKeepsTheResponse)
{
    struct Case { int head, tail, length, block; };

    // A head of one transform; a split head whose transformed part is in flight at the reset.
    for (const auto& c : { Case { 16, 128, 700, 37 }, Case { 256, 512, 2000, 37 }, Case { 2, 512, 2000, 1 } })
    {
        const auto h = decayingResponse (static_cast<size_t> (c.length), 7);
        Convolver convolver;
        convolver.init (c.head, c.tail, h.data(), c.length);

        const auto x = noise (1000, 8);
        runInBlocks (convolver, x, blockPattern ({ c.block }));
        convolver.reset();

        const std::vector<float> silence (2 * static_cast<size_t> (c.length), 0.0f);
        const auto quiet = runInBlocks (convolver, silence, blockPattern ({ c.block }));
        EXPECT_EQ (quiet, silence) << c.head;

        const auto y = runInBlocks (convolver, x, blockPattern ({ c.block }));
        EXPECT_LT (maxError (y, directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h)) << c.head;
    }
}

//==============================================================================
/** Runs rest-tail jobs only when told, so a test can make a job miss its hand-over. */
class ManualTailConvolver : public DoubleConvolver
{
public:
    int stallAtHandOver = -1;

private:
    void startTailConvolution() override { jobPending = true; }

    bool waitForTailConvolution() override
    {
        if (handOvers++ == stallAtHandOver)
            return false;

        if (jobPending)
            runTailJob();

        jobPending = false;
        return true;
    }

    bool jobPending = false;
    int handOvers = 0;
};

// A job that misses its hand-over costs the rest tail of two T blocks of output and the one
// input block that could not be handed over; everything after stays aligned and exact.
TEST (DoubleConvolver, LateTailJobIsLeftOutAndTheTailStaysAligned)
{
    const int H = 16, T = 64, L = 640;
    const auto h = decayingResponse (L, 9);
    const auto x = noise (2000, 10);
    const int stalled = 3; // the hand-over at the end of T block 3 (block 0 hands over first)

    ManualTailConvolver convolver;
    convolver.stallAtHandOver = stalled;
    convolver.init (H, T, h.data(), L);
    const auto y = runInBlocks (convolver, x, blockPattern ({ 16 }));
    EXPECT_EQ (convolver.getSkippedTailBlocks(), 1);

    const std::vector<float> front (h.begin(), h.begin() + 2 * T);
    std::vector<float> rest (h.size(), 0.0f);
    std::copy (h.begin() + 2 * T, h.end(), rest.begin() + 2 * T);

    // Block 3 could not be handed over; the rest tail that blocks 4 and 5 would have played
    // (the late job's result and block 3's) is missing.
    auto withoutBlock = x;
    const int missingBlock = stalled;
    std::fill (withoutBlock.begin() + missingBlock * T, withoutBlock.begin() + (missingBlock + 1) * T, 0.0f);

    const auto expectedFront = directConvolution (x, front);
    auto expectedRest = directConvolution (withoutBlock, rest);
    std::fill (expectedRest.begin() + (stalled + 1) * T, expectedRest.begin() + (stalled + 3) * T, 0.0);

    std::vector<double> expected (x.size());

    for (size_t i = 0; i < x.size(); ++i)
        expected[i] = expectedFront[i] + expectedRest[i];

    EXPECT_LT (maxError (y, expected), 2e-6 * sumOfMagnitudes (h));
}

TEST (DoubleConvolver, ResetWhileAJobIsStillRunningStartsTheTailOverCleanly)
{
    const auto h = decayingResponse (640, 13);
    const auto x = noise (1500, 14);

    ManualTailConvolver convolver;
    convolver.init (16, 64, h.data(), 640);
    runInBlocks (convolver, x, blockPattern ({ 64 }));

    convolver.stallAtHandOver = 23; // the reset's own wait: the job is still running
    convolver.reset();

    const auto y = runInBlocks (convolver, x, blockPattern ({ 20 }));
    EXPECT_LT (maxError (y, directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h));
}

// Clearing the flag alone stops the output and keeps everything else: the response, its
// stages and the sizes.
TEST (DoubleConvolver, ClearingReadyAloneLeavesTheOutputUntouchedAndKeepsTheStages)
{
    const auto h = decayingResponse (5000, 15);
    const auto x = noise (300, 16);

    Convolver convolver;
    convolver.init (16, 2048, h.data(), 5000);
    runInBlocks (convolver, x, blockPattern ({ 16 }));
    convolver.clearReady();

    EXPECT_FALSE (convolver.isReady());
    EXPECT_EQ (convolver.getIrLength(), 5000);
    EXPECT_TRUE (convolver.hasFirstTail());
    EXPECT_TRUE (convolver.hasRestTail());

    std::vector<float> y (64, 5.0f);
    convolver.process (x.data(), y.data(), 64);
    EXPECT_EQ (y, std::vector<float> (64, 5.0f));
}

// Releasing: the stages alone keep the buffers; the whole release zeroes the sizes too. Either
// way the convolver stops playing rather than run on without its response.
TEST (DoubleConvolver, ReleasingStopsTheOutputAndFreesWhatItNames)
{
    const auto h = decayingResponse (5000, 17);
    const auto x = noise (300, 18);

    for (const bool whole : { false, true })
    {
        Convolver convolver;
        convolver.init (2, 2048, h.data(), 5000); // a split head: direct taps as well
        runInBlocks (convolver, x, blockPattern ({ 7 }));

        EXPECT_TRUE (whole ? convolver.release() : convolver.releaseStages());
        EXPECT_FALSE (convolver.isReady());
        EXPECT_EQ (convolver.hasRestTail(), ! whole);
        EXPECT_EQ (convolver.hasFirstTail(), ! whole);
        EXPECT_EQ (convolver.getTailBlockSize(), whole ? 0 : 2048);
        EXPECT_EQ (convolver.getIrLength(), whole ? 0 : 5000);

        std::vector<float> y (64, 5.0f);
        convolver.process (x.data(), y.data(), 64);
        EXPECT_EQ (y, std::vector<float> (64, 5.0f)) << whole;

        convolver.reset(); // harmless on what is left
        EXPECT_FALSE (convolver.isReady());
    }
}

TEST (DoubleConvolver, ReleaseLeavesARunningJobItsStageUntilItEnds)
{
    const auto h = decayingResponse (640, 19);
    const auto x = noise (640, 20);

    ManualTailConvolver convolver;
    convolver.init (16, 64, h.data(), 640);
    runInBlocks (convolver, x, blockPattern ({ 64 })); // ten hand-overs

    convolver.stallAtHandOver = 10; // the release's own wait: the job is still running
    EXPECT_FALSE (convolver.release());
    EXPECT_FALSE (convolver.isReady());
    EXPECT_EQ (convolver.getTailBlockSize(), 64); // the job still reads it
    EXPECT_EQ (convolver.getIrLength(), 0);

    EXPECT_TRUE (convolver.release()); // the job has ended now
    EXPECT_EQ (convolver.getTailBlockSize(), 0);
}

//==============================================================================
/** Holds one rest-tail job of a real Convolver back: the job numbered `late` (0 first) sleeps
    for `delay` on the background thread before it runs. Must outlive the convolver. */
struct LateTailJob
{
    int late;
    std::chrono::milliseconds delay;
    std::atomic<int> started { 0 };

    std::function<void()> hook()
    {
        return [this]
        {
            if (started++ == late)
                std::this_thread::sleep_for (delay);
        };
    }
};

// An offline render waits at the hand-over for however long the job takes: nothing is left out.
TEST (Convolver, OfflineHandOverWaitsForALateJobAndStaysExact)
{
    const auto h = decayingResponse (640, 31);
    const auto x = noise (2000, 32);

    LateTailJob lateJob { 2, std::chrono::milliseconds (300) };
    Convolver convolver (lateJob.hook());
    convolver.init (16, 64, h.data(), static_cast<int> (h.size()));
    convolver.setTailWait (halvex::TailWait::forBlock (true, 16, 48000.0));

    const auto y = runInBlocks (convolver, x, blockPattern ({ 16 }));
    EXPECT_EQ (convolver.getSkippedTailBlocks(), 0);
    EXPECT_LT (maxError (y, directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h));
}

// In real time a late job costs a tail block, not the callback: no call waits for it longer than
// its share of the block (a third of a millisecond here; the bound below leaves room for a
// loaded machine's scheduling).
TEST (Convolver, RealTimeHandOverGivesUpAfterAShareOfTheBlock)
{
    const auto h = decayingResponse (640, 33);
    const auto x = noise (2000, 34);
    constexpr int block = 64;

    LateTailJob lateJob { 2, std::chrono::milliseconds (300) };
    Convolver convolver (lateJob.hook());
    convolver.init (16, 64, h.data(), static_cast<int> (h.size()));
    convolver.setTailWait (halvex::TailWait::forBlock (false, block, 48000.0));

    std::vector<float> y (x.size());
    auto longestCall = std::chrono::steady_clock::duration::zero();

    for (size_t done = 0; done < x.size(); done += block)
    {
        const auto n = static_cast<int> (std::min<size_t> (block, x.size() - done));
        const auto before = std::chrono::steady_clock::now();
        convolver.process (x.data() + done, y.data() + done, n);
        longestCall = std::max (longestCall, std::chrono::steady_clock::now() - before);
    }

    EXPECT_GE (convolver.getSkippedTailBlocks(), 1);
    EXPECT_LT (longestCall, std::chrono::milliseconds (50));
}

// Releasing in real time while the background thread still works on a job gives up after the
// block's share instead of waiting, and frees nothing the job uses (the sanitizer build would
// see it); once the job has ended, a second release frees the rest.
TEST (Convolver, ReleaseWhileTheBackgroundJobRunsIsBoundedAndSafe)
{
    const auto h = decayingResponse (640, 35);
    const auto x = noise (192, 36);

    LateTailJob lateJob { 2, std::chrono::milliseconds (300) };
    Convolver convolver (lateJob.hook());
    convolver.init (16, 64, h.data(), static_cast<int> (h.size()));
    runInBlocks (convolver, x, blockPattern ({ 64 })); // the third hand-over starts the late job
    ASSERT_EQ (convolver.getSkippedTailBlocks(), 0);

    convolver.setTailWait (halvex::TailWait::forBlock (false, 64, 48000.0));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE (convolver.releaseStages());
    EXPECT_FALSE (convolver.release());
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::milliseconds (150));
    EXPECT_EQ (convolver.getTailBlockSize(), 64);

    convolver.setTailWait (halvex::TailWait::untilJobDone());
    EXPECT_TRUE (convolver.release());
    EXPECT_EQ (convolver.getTailBlockSize(), 0);
    EXPECT_EQ (lateJob.started.load(), 3);
}

// The real-time wait follows the block: a share of its duration at the current rate, together
// for the engine's two convolvers at most half of it. Offline it lasts until the job is done.
TEST (TailWait, RealTimeLimitIsAShareOfTheBlockAndOfflineHasNone)
{
    struct Case { int samples; double rate; int64_t microseconds; };

    for (const auto& c : { Case { 1, 96000.0, 2 }, Case { 32, 48000.0, 166 }, Case { 256, 48000.0, 1333 },
                           Case { 512, 44100.0, 2902 }, Case { 4096, 44100.0, 23219 } })
    {
        const auto realTime = halvex::TailWait::forBlock (false, c.samples, c.rate);
        EXPECT_FALSE (realTime.untilDone) << c.samples;
        EXPECT_EQ (realTime.limit.count(), c.microseconds) << c.samples << " at " << c.rate;
        EXPECT_LE (2.0 * (double) realTime.limit.count(), 0.5 * 1.0e6 * c.samples / c.rate);

        EXPECT_TRUE (halvex::TailWait::forBlock (true, c.samples, c.rate).untilDone);
    }

    EXPECT_TRUE (halvex::TailWait::untilJobDone().untilDone);
    EXPECT_EQ (halvex::TailWait::forBlock (false, 0, 48000.0).limit.count(), 0);
}
} // namespace

// The second channel of a mono response reuses the first channel's spectra; its output must be
// exactly what a separately built convolver gives, whatever runs through the first one.
TEST (DoubleConvolver, SharingTheResponseGivesTheSameSamplesWithItsOwnHistory)
{
    const auto h = decayingResponse (700, 21);
    const auto x = noise (2600, 22);
    const auto otherInput = noise (2600, 23);

    // A split head: direct taps and a transformed rest of the head, then both tails.
    Convolver source, shared, separate;
    source.init (16, 256, h.data(), static_cast<int> (h.size()));
    shared.initSharingResponse (source);
    separate.init (16, 256, h.data(), static_cast<int> (h.size()));
    ASSERT_TRUE (shared.isReady());

    std::vector<float> sharedOut (x.size()), separateOut (x.size()), sourceOut (x.size());
    const auto nextBlock = blockPattern ({ 0 });
    size_t position = 0;

    while (position < x.size())
    {
        const auto n = std::min (static_cast<size_t> (nextBlock()), x.size() - position);
        source.process (otherInput.data() + position, sourceOut.data() + position, static_cast<int> (n));
        shared.process (x.data() + position, sharedOut.data() + position, static_cast<int> (n));
        separate.process (x.data() + position, separateOut.data() + position, static_cast<int> (n));
        position += n;
    }

    EXPECT_EQ (sharedOut, separateOut);
}

// A loader takes the second channel's memory ahead, on another thread, while the first channel
// builds the spectra: that channel then plays exactly as one whose memory was taken with the
// spectra shared. Memory taken for a different response is not kept and changes nothing.
TEST (DoubleConvolver, MemoryTakenAheadForTheSecondChannelChangesNoSample)
{
    struct Case
    {
        int head, tail, length, aheadLength;
    };

    const Case cases[] = {
        { 16, 256, 1900, 1900 },   // split head, both tails
        { 256, 1024, 6000, 6000 }, // head to the first tail, rest tail
        { 64, 256, 1900, 700 },    // taken ahead for a shorter response: fewer stages
        { 64, 256, 400, 1900 },    // and for a longer one: more stages
    };

    for (const auto& c : cases)
    {
        const auto h = decayingResponse (static_cast<size_t> (c.length), 41);
        const auto other = decayingResponse (static_cast<size_t> (c.aheadLength), 41);
        const auto x = noise (static_cast<size_t> (3 * c.length), 42);

        DoubleConvolver first, takenAhead, plain;
        takenAhead.prepareToShare (c.head, c.tail, other.data(), c.aheadLength);
        EXPECT_FALSE (takenAhead.isReady()) << "taking memory builds nothing to play";

        first.init (c.head, c.tail, h.data(), c.length);
        takenAhead.initSharingResponse (first);
        plain.initSharingResponse (first);
        ASSERT_TRUE (takenAhead.isReady());
        EXPECT_EQ (takenAhead.hasFirstTail(), plain.hasFirstTail()) << c.length << " after " << c.aheadLength;
        EXPECT_EQ (takenAhead.hasRestTail(), plain.hasRestTail()) << c.length << " after " << c.aheadLength;

        std::vector<float> aheadOut (x.size()), plainOut (x.size());
        const auto nextBlock = blockPattern ({ 0 });

        for (size_t position = 0; position < x.size();)
        {
            const auto n = static_cast<int> (std::min (static_cast<size_t> (nextBlock()), x.size() - position));
            takenAhead.process (x.data() + position, aheadOut.data() + position, n);
            plain.process (x.data() + position, plainOut.data() + position, n);
            position += static_cast<size_t> (n);
        }

        EXPECT_EQ (aheadOut, plainOut) << c.length << " after " << c.aheadLength;
    }
}

namespace
{
/** Feeds `x` in blocks of 37 through the second channel and a separately built convolver, and
    `other` through the first; returns the second channel's output and the separate one's. */
struct SharedThreadRun
{
    std::unique_ptr<halvex::Convolver> first;
    halvex::Convolver second, separate;
    std::vector<float> secondOut, separateOut;

    SharedThreadRun (const std::vector<float>& h, size_t length, std::function<void()> firstJobHook = {})
        : first (std::make_unique<halvex::Convolver> (std::move (firstJobHook))),
          secondOut (length), separateOut (length)
    {
        first->init (16, 64, h.data(), static_cast<int> (h.size()));
        second.initSharingResponse (*first);
        separate.init (16, 64, h.data(), static_cast<int> (h.size()));
    }

    void run (const std::vector<float>& x, const std::vector<float>& other, size_t from, size_t to)
    {
        std::vector<float> firstOut (37);

        for (size_t position = from; position < to; position += 37)
        {
            const auto n = static_cast<int> (std::min<size_t> (37, to - position));

            if (first != nullptr)
                first->process (other.data() + position, firstOut.data(), n);

            second.process (x.data() + position, secondOut.data() + position, n);
            separate.process (x.data() + position, separateOut.data() + position, n);
        }
    }
};
} // namespace

// The second channel's jobs wait behind the first's on one thread: an offline hand-over still
// waits for its own job however late the first's was, and nothing is left out.
TEST (Convolver, SecondChannelJobsWaitBehindALateFirstChannelJob)
{
    const auto h = decayingResponse (1000, 24);
    const auto x = noise (4000, 25);
    const auto other = noise (4000, 26);
    LateTailJob late { 3, std::chrono::milliseconds (60) };

    SharedThreadRun run (h, x.size(), late.hook());
    run.run (x, other, 0, x.size());

    EXPECT_EQ (run.secondOut, run.separateOut);
    EXPECT_EQ (run.second.getSkippedTailBlocks(), 0);
    EXPECT_EQ (run.first->getSkippedTailBlocks(), 0);
}

// When the first channel goes first, the second's jobs go back to its own thread and it plays
// on exactly.
TEST (Convolver, SecondChannelOutlivesTheThreadItSharedAndStaysExact)
{
    const auto h = decayingResponse (1000, 27);
    const auto x = noise (6000, 28);
    const auto other = noise (6000, 29);

    SharedThreadRun run (h, x.size());
    run.run (x, other, 0, 2997);
    run.first.reset();
    run.run (x, other, 2997, x.size());

    EXPECT_EQ (run.secondOut, run.separateOut);
    EXPECT_EQ (run.second.getSkippedTailBlocks(), 0);
}

namespace
{
/** Two channels that share one response, each beside a separately built convolver fed the same
    input; `secondPlays` says which blocks the second channel is processed in. */
struct SharedPair
{
    halvex::Convolver first, second, firstAlone, secondAlone;
    std::vector<float> firstOut, secondOut, firstAloneOut, secondAloneOut;

    SharedPair (const std::vector<float>& h, size_t length, int headBlock = 16, int tailBlock = 64)
        : firstOut (length), secondOut (length), firstAloneOut (length), secondAloneOut (length)
    {
        first.init (headBlock, tailBlock, h.data(), static_cast<int> (h.size()));
        second.initSharingResponse (first);
        firstAlone.init (headBlock, tailBlock, h.data(), static_cast<int> (h.size()));
        secondAlone.init (headBlock, tailBlock, h.data(), static_cast<int> (h.size()));
    }

    void run (const std::vector<float>& x, const std::vector<float>& y, const std::function<bool (size_t)>& secondPlays,
              std::vector<int> blocks = { 0 })
    {
        const auto nextBlock = blockPattern (std::move (blocks));

        for (size_t position = 0; position < x.size();)
        {
            const auto n = std::min (static_cast<size_t> (nextBlock()), x.size() - position);
            const auto count = static_cast<int> (n);

            // As the engine does before every block of a mono response.
            if (secondPlays (position))
                halvex::DoubleConvolver::prepareHeadsTogether (first, second);

            first.process (x.data() + position, firstOut.data() + position, count);
            firstAlone.process (x.data() + position, firstAloneOut.data() + position, count);

            if (secondPlays (position))
            {
                second.process (y.data() + position, secondOut.data() + position, count);
                secondAlone.process (y.data() + position, secondAloneOut.data() + position, count);
            }

            position += n;
        }
    }
};
} // namespace

// Both channels of a mono response run their rest tails as one job on one thread: each must
// still give exactly the samples of a convolver of its own.
TEST (Convolver, TwoChannelsSharingOneTailJobGiveTheirOwnExactSamples)
{
    const auto h = decayingResponse (3000, 31);
    const auto x = noise (12000, 32);
    const auto y = noise (12000, 33);

    SharedPair pair (h, x.size());
    pair.run (x, y, [] (size_t) { return true; });

    EXPECT_EQ (pair.firstOut, pair.firstAloneOut);
    EXPECT_EQ (pair.secondOut, pair.secondAloneOut);
    EXPECT_EQ (pair.first.getSkippedTailBlocks() + pair.second.getSkippedTailBlocks(), 0);
}

// A head of whole blocks forms both channels' sums of older blocks at once, whatever the calls'
// sizes; each channel must still give exactly its own samples.
TEST (Convolver, TwoChannelsSharingOneHeadGiveTheirOwnExactSamples)
{
    const auto h = decayingResponse (5000, 37);
    const auto x = noise (20000, 38);
    const auto y = noise (20000, 39);

    SharedPair pair (h, x.size(), 256, 1024);
    ASSERT_EQ (pair.first.getHeadPartitionSize(), 256);
    ASSERT_FALSE (pair.first.hasFirstTail());
    // Calls that start at a head block boundary and calls that start within one.
    pair.run (x, y, [] (size_t) { return true; }, { 256, 512, 100, 156, 256, 1000, 24 });

    EXPECT_EQ (pair.firstOut, pair.firstAloneOut);
    EXPECT_EQ (pair.secondOut, pair.secondAloneOut);
}

// A channel whose partner stops being processed (its job then waits for a request that never
// comes) still plays exactly: its own hand-over starts the job, and an offline render never skips.
TEST (Convolver, AChannelWhosePartnerIsNotProcessedStillPlaysExactly)
{
    const auto h = decayingResponse (3000, 34);
    const auto x = noise (12000, 35);
    const auto y = noise (12000, 36);

    SharedPair pair (h, x.size());
    pair.run (x, y, [] (size_t position) { return position < 4000; });

    EXPECT_EQ (pair.firstOut, pair.firstAloneOut);
    EXPECT_EQ (std::vector<float> (pair.secondOut.begin(), pair.secondOut.begin() + 3000),
               std::vector<float> (pair.secondAloneOut.begin(), pair.secondAloneOut.begin() + 3000));
    EXPECT_EQ (pair.first.getSkippedTailBlocks(), 0);
}

// Paced like a host, the rest-tail thread learns the pace and watches for the next request
// instead of being woken: every job must still run in time, the output stay exact, and the
// convolvers go away at once whatever the thread is doing.
TEST (Convolver, PacedRealTimeBlocksStayExactWhileTheThreadWatchesForRequests)
{
    const int block = 256;
    const auto h = decayingResponse (3 * 1024 + 500, 37);
    const auto x = noise (30 * 1024, 38);
    const auto y = noise (30 * 1024, 39);

    halvex::Convolver first, second;
    first.init (block, 1024, h.data(), static_cast<int> (h.size()));
    second.initSharingResponse (first);

    // Real time (the thread is not woken when it watches), with a wait long enough for a
    // loaded machine: a late job is waited for, so any miss shows as a wrong sample.
    const halvex::TailWait generous { false, std::chrono::seconds (2) };
    first.setTailWait (generous);
    second.setTailWait (generous);

    std::vector<float> firstOut (x.size()), secondOut (y.size());
    auto due = std::chrono::steady_clock::now();

    for (size_t position = 0; position < x.size(); position += block)
    {
        due += std::chrono::microseconds (1000000 * block / 48000);
        std::this_thread::sleep_until (due);
        first.process (x.data() + position, firstOut.data() + position, block);
        second.process (y.data() + position, secondOut.data() + position, block);
    }

    const auto sum = sumOfMagnitudes (h);
    EXPECT_LT (maxError (firstOut, directConvolution (x, h)), 2e-6 * sum);
    EXPECT_LT (maxError (secondOut, directConvolution (y, h)), 2e-6 * sum);
    EXPECT_EQ (first.getSkippedTailBlocks() + second.getSkippedTailBlocks(), 0);
}
