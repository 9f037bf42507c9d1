// The ring of recent convolution input that a switch primes the new unit from.

#include "plugin/processor/TolvaneSpringHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
/** Writes samples start, start + 1, ... on the left and their negatives on the right. */
void writeRamp (TolvaneSpringHistory& history, int start, int count)
{
    // Left holds the running sample index and right its negative, so every snapshot entry can be
    // checked against its position in the stream alone.
    std::vector<float> left ((size_t) count), right ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        left[(size_t) i] = (float) (start + i);
        right[(size_t) i] = -(float) (start + i);
    }

    history.write (left.data(), right.data(), count);
}

// Total samples written, and the size of each write.
struct WrittenCase
{
    const char* what;
    int written;
    int blockSize;
};

class SpringHistorySnapshot : public ::testing::TestWithParam<WrittenCase>
{
};

TEST_P (SpringHistorySnapshot, HoldsTheNewestSamplesInOrderWithSilenceBeforeTheFirst)
{
    const auto param = GetParam();
    TolvaneSpringHistory history;
    history.prepare (48000.0, param.blockSize);
    const int length = history.getPrimedLength();
    ASSERT_EQ (length, 2160);

    // The last write is shorter when the total is not a multiple; for example, 1000 in blocks of
    // 256 gives three writes of 256 and one of 232.
    for (int done = 0; done < param.written; done += param.blockSize)
        writeRamp (history, done, std::min (param.blockSize, param.written - done));

    history.takeSnapshot (false);
    const auto& snapshot = history.getSnapshot();
    EXPECT_EQ (history.getSnapshotEnd(), param.written);

    for (int i = 0; i < length; ++i)
    {
        // This is the stream index of entry i, and a negative index means before the first write.
        // With 1000 samples written, the first 1160 entries must be silent and the last must hold
        // 999.
        const int sample = param.written - length + i;
        const float expected = sample < 0 ? 0.0f : (float) sample;
        ASSERT_EQ (snapshot.getSample (0, i), expected) << "at " << i;
        ASSERT_EQ (snapshot.getSample (1, i), -expected) << "at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Processor, SpringHistorySnapshot,
                          ::testing::Values (WrittenCase { "less than its length", 1000, 256 },
                                             WrittenCase { "exactly its length", 2160, 64 },
                                             WrittenCase { "round the ring many times", 50000, 256 },
                                             WrittenCase { "in blocks longer than the ring", 20000, 1024 }),
                          [] (const auto& testCase) { return juce::String (testCase.param.what).removeCharacters (" ").toStdString(); });

// With the sum on, each channel holds (L + R) / 2, and the left is negated. Both pairs here, (1,
// 0) and (0.5, 0.5), give 0.5, so every checked left entry is -0.5 and every right entry is 0.5.
TEST (SpringHistory, TheStereoSumIsTheMidSignalInvertedOnTheLeft)
{
    TolvaneSpringHistory history;
    history.prepare (48000.0, 256);
    const float left[] = { 1.0f, 0.5f };
    const float right[] = { 0.0f, 0.5f };
    history.write (left, right, 2);

    history.takeSnapshot (true);
    const auto& snapshot = history.getSnapshot();
    const int last = history.getPrimedLength() - 1;

    EXPECT_EQ (snapshot.getSample (0, last - 1), -0.5f);
    EXPECT_EQ (snapshot.getSample (1, last - 1), 0.5f);
    EXPECT_EQ (snapshot.getSample (0, last), -0.5f);
    EXPECT_EQ (snapshot.getSample (1, last), 0.5f);
}

TEST (SpringHistory, CatchingUpCopiesWhatCameSinceAndAtMostTheNewestOfIt)
{
    TolvaneSpringHistory history;
    history.prepare (48000.0, 64);
    writeRamp (history, 0, 3000);

    // Nothing has been written since position 3000, so there is nothing to copy.
    EXPECT_EQ (history.copySince (3000, false), 0);

    // Copies the 100 samples from 2900 to 2999, in order.
    ASSERT_EQ (history.copySince (2900, false), 100);
    EXPECT_EQ (history.getCatchUp().getSample (0, 0), 2900.0f);
    EXPECT_EQ (history.getCatchUp().getSample (1, 99), -2999.0f);

    // Held up for long: only the newest samples, so the block that feeds them stays cheap.
    const int bound = history.getLongestCatchUp();
    // Asking from 0 returns only the newest bound samples, which end at 2999.
    ASSERT_EQ (history.copySince (0, false), bound);
    EXPECT_EQ (history.getCatchUp().getSample (0, 0), (float) (3000 - bound));
    EXPECT_EQ (history.getCatchUp().getSample (0, bound - 1), 2999.0f);
}

TEST (SpringHistory, AResetStartsOverFromSilence)
{
    TolvaneSpringHistory history;
    history.prepare (48000.0, 256);
    writeRamp (history, 1, 3000);
    const auto generation = history.getGeneration();

    // The reset must zero the position, change the generation and silence the whole ring.
    history.reset();
    history.takeSnapshot (false);

    EXPECT_EQ (history.getPosition(), 0);
    EXPECT_NE (history.getGeneration(), generation);
    EXPECT_EQ (history.getSnapshot().getMagnitude (0, 0, history.getPrimedLength()), 0.0f);
    EXPECT_EQ (history.getSnapshot().getMagnitude (1, 0, history.getPrimedLength()), 0.0f);
}
} // namespace
