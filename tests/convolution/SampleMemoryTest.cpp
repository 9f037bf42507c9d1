// The convolution's sample storage: aligned for the vector kernels at every size; a large block
// is kept for reuse when it is freed, within a bound past which it goes back to the system,
// whatever state the ordinary allocator is in; and a block that asks for huge pages keeps no
// more of the address space, and hence of the resident memory, than its own pages. Channels of
// samples kept there are worked on through a view.

#include "MappedMemory.h"

#include "framework/convolution/Buffer.h"
#include "framework/convolution/SampleChannels.h"
#include "framework/convolution/SampleMemory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using halvex::SampleMemory;

constexpr size_t huge = SampleMemory::hugePageBytes;

#if defined(__linux__)
/** The address space the process has mapped, from /proc/self/maps. */
size_t mappedBytes()
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    size_t total = 0;

    while (std::getline (maps, line))
    {
        std::istringstream fields (line);
        uintptr_t start = 0, end = 0;
        char dash = 0;
        fields >> std::hex >> start >> dash >> end;
        total += end - start;
    }

    return total;
}
#endif

TEST (SampleMemory, EverySizeIsAlignedAndUsableToItsLastByte)
{
    constexpr size_t mapped = SampleMemory::mappedBlockBytes;

    for (const size_t bytes : { size_t (4), size_t (4096), mapped - 4, mapped, mapped + 4, huge - 4, huge, huge + 4,
                                2 * huge + 12345, 5 * huge })
    {
        auto* block = static_cast<unsigned char*> (SampleMemory::allocate (bytes));
        ASSERT_NE (block, nullptr) << bytes;
        EXPECT_EQ (reinterpret_cast<uintptr_t> (block) % SampleMemory::alignment, 0u) << bytes;

        std::memset (block, 0xa5, bytes);
        EXPECT_EQ (block[0], 0xa5) << bytes;
        EXPECT_EQ (block[bytes - 1], 0xa5) << bytes;
        SampleMemory::free (block, bytes);
    }

    SampleMemory::free (nullptr, huge);
}

#if defined(__linux__)
TEST (SampleMemory, FreedBlocksAreKeptForReuseWithinABoundAndTheRestGoesBackToTheSystem)
{
    // Threads that come and go free megabytes of responses and spectra: what the allocator's
    // arenas keep of them would add up over a long session to several times a fresh one. A
    // switch reuses what the previous one freed, but no more than the bound is ever kept, the
    // oldest going first; many small blocks are bounded as well as a few large ones.
    if (! SampleMemory::mapsLargeBlocks())
        GTEST_SKIP() << "every block comes from the ordinary allocator here (a sanitised build)";

    const SampleMemory::ReuseScope reuse;
    tolvane::test::imitateALongSessionsAllocator();
    constexpr size_t bound = SampleMemory::keptBlocksBytes;

    for (const size_t bytes : { SampleMemory::mappedBlockBytes, (size_t (1) << 20) + 4, huge + 100 })
    {
        const size_t count = 2 * bound / bytes + 2;
        std::vector<unsigned char*> blocks;

        for (size_t i = 0; i < count; ++i)
        {
            blocks.push_back (static_cast<unsigned char*> (SampleMemory::allocate (bytes)));
            ASSERT_NE (blocks.back(), nullptr);
            blocks.back()[0] = blocks.back()[bytes - 1] = 0x5a;
        }

        for (auto* block : blocks)
            SampleMemory::free (block, bytes);

        size_t keptBytes = 0;

        for (auto* block : blocks)
            if (tolvane::test::anyMappingCovers (block, bytes))
                keptBytes += bytes;

        EXPECT_LE (keptBytes, bound) << "blocks of " << bytes << " bytes";
        EXPECT_FALSE (tolvane::test::anyMappingCovers (blocks.front(), bytes)) << "the oldest block of " << bytes << " bytes";

        // The last one freed is the first one reused, its pages already there (a fresh mapping,
        // even at the same address, would read zero).
        auto* reused = static_cast<unsigned char*> (SampleMemory::allocate (bytes));
        ASSERT_EQ (reused, blocks.back()) << "blocks of " << bytes << " bytes";
        EXPECT_EQ (reused[bytes - 1], 0x5a) << "blocks of " << bytes << " bytes";
        SampleMemory::free (reused, bytes);
    }

    // A block beyond the bound goes back at once.
    const size_t beyond = bound + 4096;
    auto* block = static_cast<unsigned char*> (SampleMemory::allocate (beyond));
    ASSERT_NE (block, nullptr);
    std::memset (block, 0x5a, beyond);
    SampleMemory::free (block, beyond);
    EXPECT_FALSE (tolvane::test::anyMappingCovers (block, beyond));
}

TEST (SampleMemory, KeptBlocksGoBackWithTheLastScopeAndNothingIsKeptWithoutOne)
{
    // A host that unloads the library once its last instance is gone, and loads it again later,
    // must find nothing of the old load still mapped: each load would otherwise leave up to the
    // whole bound behind in its process.
    if (! SampleMemory::mapsLargeBlocks())
        GTEST_SKIP() << "every block comes from the ordinary allocator here (a sanitised build)";

    constexpr size_t bytes = (size_t (1) << 20) + 5 * 4096;
    const auto freeOne = []
    {
        auto* block = static_cast<unsigned char*> (SampleMemory::allocate (bytes));
        block[0] = block[bytes - 1] = 1;
        SampleMemory::free (block, bytes);
        return block;
    };

    {
        auto first = std::make_unique<SampleMemory::ReuseScope>();
        auto second = std::make_unique<SampleMemory::ReuseScope>();
        auto* kept = freeOne();
        ASSERT_TRUE (tolvane::test::anyMappingCovers (kept, bytes));
        EXPECT_GE (SampleMemory::keptBytes(), bytes);

        // Another instance still lives: its next switch reuses the block.
        second.reset();
        EXPECT_TRUE (tolvane::test::anyMappingCovers (kept, bytes));
        EXPECT_GE (SampleMemory::keptBytes(), bytes);

        first.reset();
        EXPECT_FALSE (tolvane::test::anyMappingCovers (kept, bytes));
        EXPECT_EQ (SampleMemory::keptBytes(), 0u);
    }

    // Freed with no scope alive (a loader thread finishing after the last instance), a block
    // goes straight back.
    auto* late = freeOne();
    EXPECT_FALSE (tolvane::test::anyMappingCovers (late, bytes));
    EXPECT_EQ (SampleMemory::keptBytes(), 0u);

    // The host closing the library gives back what is kept, even while a scope lives.
    const SampleMemory::ReuseScope reuse;
    auto* kept = freeOne();
    ASSERT_TRUE (tolvane::test::anyMappingCovers (kept, bytes));
    SampleMemory::releaseKeptBlocks();
    EXPECT_FALSE (tolvane::test::anyMappingCovers (kept, bytes));
    EXPECT_EQ (SampleMemory::keptBytes(), 0u);
}

TEST (SampleMemory, AMappingRefusedForWantOfAddressSpaceIsTriedAgainWithoutTheKeptBlocks)
{
    // The kept blocks may be just what the system is short of: with the process's address space
    // capped, a block that fits only once they are gone must still be had.
    if (! SampleMemory::mapsLargeBlocks())
        GTEST_SKIP() << "every block comes from the ordinary allocator here (a sanitised build)";

    const pid_t child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        const SampleMemory::ReuseScope reuse;
        constexpr size_t keptLength = (size_t (1) << 20) + 7 * 4096;
        constexpr size_t wanted = size_t (12) << 20;
        void* blocks[SampleMemory::keptBlocksBytes / keptLength] {};

        for (auto& block : blocks)
            block = SampleMemory::allocate (keptLength);

        for (auto* block : blocks)
            SampleMemory::free (block, keptLength);

        if (SampleMemory::keptBytes() < wanted)
            _exit (3);

        // Room for less than the wanted block, but for it once the kept blocks are gone.
        const size_t room = size_t (6) << 20;
        const rlimit cap { mappedBytes() + room, RLIM_INFINITY };

        if (setrlimit (RLIMIT_AS, &cap) != 0)
            _exit (4);

        void* block = SampleMemory::allocate (wanted);
        _exit (block != nullptr && SampleMemory::keptBytes() == 0 ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: refused although the kept blocks could have made room";
}

TEST (SampleMemory, ALargeBlockHoldsNoMoreThanItsOwnPages)
{
    // Aligning a block to a huge page maps more than it needs; what is left over must go back,
    // or every large block would keep up to a huge page of address space it never uses, and
    // adjacent huge pages could be faulted in beyond its end. A block below a huge page keeps
    // its own pages only.
    if (! SampleMemory::mapsLargeBlocks())
        GTEST_SKIP() << "every block comes from the ordinary allocator here (a sanitised build)";

    // Blocks of these lengths freed before would be reused, mapping nothing.
    tolvane::test::pushOutKeptBlocks();

    for (const size_t bytes : { SampleMemory::mappedBlockBytes + 4, huge, huge + 4, 3 * huge + 100 })
    {
        const size_t before = mappedBytes();
        void* block = SampleMemory::allocate (bytes);
        ASSERT_NE (block, nullptr);
        const size_t mapped = mappedBytes() - before;
        EXPECT_GE (mapped, bytes);
        EXPECT_LT (mapped, bytes + 4096) << "a block of " << bytes << " bytes keeps " << mapped;
        SampleMemory::free (block, bytes);
    }
}
#endif

TEST (SampleMemory, BuffersOfEverySizeStartCleared)
{
    for (const size_t count : { size_t (1), huge / sizeof (float) + 1 })
    {
        halvex::Buffer<float> buffer (count);
        buffer[0] = 1.0f;
        buffer[count - 1] = 2.0f;
        buffer.resize (count + 16);

        ASSERT_EQ (buffer.getSize(), count + 16);
        EXPECT_EQ (buffer[0], 0.0f);
        EXPECT_EQ (buffer[count - 1], 0.0f);
    }
}
TEST (SampleChannels, ChannelsAreAlignedClearedAndKeptApart)
{
    // Odd lengths: each channel still starts on the kernels' alignment, and writing one channel
    // to its end leaves the next untouched.
    for (const int length : { 1, 17, 100003 })
    {
        halvex::SampleChannels channels (3, length);
        auto& audio = channels.audio();
        ASSERT_EQ (audio.getNumChannels(), 3);
        ASSERT_EQ (audio.getNumSamples(), length);

        for (int ch = 0; ch < 3; ++ch)
        {
            EXPECT_EQ (reinterpret_cast<uintptr_t> (audio.getReadPointer (ch)) % SampleMemory::alignment, 0u);
            EXPECT_EQ (audio.getMagnitude (ch, 0, length), 0.0f);
        }

        juce::FloatVectorOperations::fill (audio.getWritePointer (1), 1.0f, length);
        EXPECT_EQ (audio.getMagnitude (0, 0, length), 0.0f);
        EXPECT_EQ (audio.getMagnitude (2, 0, length), 0.0f);
        EXPECT_EQ (audio.getSample (1, length - 1), 1.0f);

        // Moved, the view still reads the same storage; a new shape starts cleared.
        halvex::SampleChannels moved (std::move (channels));
        EXPECT_EQ (moved.audio().getSample (1, 0), 1.0f);
        EXPECT_EQ (channels.getNumChannels(), 0);

        moved.setSize (3, length);
        EXPECT_EQ (moved.audio().getMagnitude (1, 0, length), 0.0f);
        moved.setSize (0, length);
        EXPECT_EQ (moved.getNumSamples(), 0);
    }
}
} // namespace
