// The convolution's sample storage: aligned for the vector kernels at every size, and a large
// block that is mapped on its own keeps no more of the address space, and hence of the resident
// memory, than its own pages.

#include "framework/convolution/Buffer.h"
#include "framework/convolution/SampleMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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
    for (const size_t bytes : { size_t (4), size_t (4096), huge - 4, huge, huge + 4, 2 * huge + 12345, 5 * huge })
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
TEST (SampleMemory, ALargeBlockHoldsNoMoreThanItsOwnPages)
{
    // Aligning a block to a huge page maps more than it needs; what is left over must go back,
    // or every large block would keep up to a huge page of address space it never uses, and
    // adjacent huge pages could be faulted in beyond its end.
    if (! SampleMemory::mapsLargeBlocks())
        GTEST_SKIP() << "large blocks come from the ordinary allocator here (no huge pages, or a sanitised build)";

    for (const size_t bytes : { huge, huge + 4, 3 * huge + 100 })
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
} // namespace
