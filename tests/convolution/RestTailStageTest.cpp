#include "ConvolutionTestSupport.h"

#include "framework/convolution/RestTailStage.h"

#include <gtest/gtest.h>

namespace
{
using namespace halvex;
using namespace tolvane::test;

constexpr int T = 32;

std::vector<float> runStage (RestTailStage& stage, const std::vector<float>& x, bool inPlace)
{
    std::vector<float> y (x.size(), 0.0f);

    for (size_t done = 0; done + T <= x.size(); done += T)
    {
        if (inPlace)
        {
            std::copy (x.begin() + static_cast<long> (done), x.begin() + static_cast<long> (done + T), y.begin() + static_cast<long> (done));
            stage.process (y.data() + done, y.data() + done);
        }
        else
        {
            stage.process (x.data() + done, y.data() + done);
        }
    }

    return y;
}

struct TailCase
{
    int length;
    bool far;
};

// Around the length from which the remainder goes to the far partitions: the output is the direct
// convolution from the first block on, also when the job passes one array as input and output
// (as it does for the silence it owes).
TEST (RestTailStage, MatchesDirectConvolutionWithAndWithoutTheFarStage)
{
    constexpr int split = RestTailStage::shortestSplitTail * T;

    for (const auto& c : { TailCase { 5 * T + 3, false }, TailCase { split - 1, false }, TailCase { split, true },
                           TailCase { split + 1, true }, TailCase { 45 * T + 17, true } })
    {
        const auto h = decayingResponse (static_cast<size_t> (c.length), 21);
        const auto x = noise (static_cast<size_t> ((3 * c.length / T + 40) * T), 22);
        const auto expected = directConvolution (x, h);

        for (const bool inPlace : { false, true })
        {
            RestTailStage stage;
            stage.init (T, h.data(), c.length);
            EXPECT_EQ (stage.hasFarStage(), c.far) << c.length;
            EXPECT_LT (maxError (runStage (stage, x, inPlace), expected), 2e-6 * sumOfMagnitudes (h))
                << c.length << (inPlace ? " in place" : "");
        }
    }
}

// The job restarts the stage instead of feeding it silence once it owes that many blocks: both
// must leave nothing of the earlier input, whatever the far group's phase.
TEST (RestTailStage, SilenceForTheBlocksItRemembersLeavesNothingBehind)
{
    const int length = 20 * T + 5;
    const auto h = decayingResponse (static_cast<size_t> (length), 23);

    for (int blocksBefore = 6; blocksBefore < 6 + RestTailStage::blocksPerFarPartition; ++blocksBefore)
    {
        RestTailStage stage;
        stage.init (T, h.data(), length);
        ASSERT_TRUE (stage.hasFarStage());

        runStage (stage, noise (static_cast<size_t> (blocksBefore * T), 24), false);
        runStage (stage, std::vector<float> (static_cast<size_t> (stage.getBlocksRemembered() * T), 0.0f), false);

        const auto x = noise (static_cast<size_t> (30 * T), 25);
        EXPECT_LT (maxError (runStage (stage, x, false), directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h))
            << blocksBefore;
    }
}

// The two channels of a mono response form their older blocks' sums together; each must still
// give its own input's convolution, through the far stage's groups too.
TEST (RestTailStage, TwoStagesSharingOneResponseGiveTheirOwnExactSamples)
{
    const int length = 30 * T + 11;
    const auto h = decayingResponse (static_cast<size_t> (length), 26);
    const auto left = noise (static_cast<size_t> (50 * T), 27);
    const auto right = noise (static_cast<size_t> (50 * T), 28);

    RestTailStage one, two;
    one.init (T, h.data(), length);
    two.prepareToShare (T, length);
    two.initSharingResponse (one);
    ASSERT_TRUE (two.hasFarStage());

    std::vector<float> yLeft (left.size()), yRight (right.size());

    for (size_t done = 0; done < left.size(); done += T)
    {
        RestTailStage::prepareHistoryTogether (one, two);
        one.process (left.data() + done, yLeft.data() + done);
        two.process (right.data() + done, yRight.data() + done);
    }

    const double tolerance = 2e-6 * sumOfMagnitudes (h);
    EXPECT_LT (maxError (yLeft, directConvolution (left, h)), tolerance);
    EXPECT_LT (maxError (yRight, directConvolution (right, h)), tolerance);
}
} // namespace
