#pragma once

// What the tests of memory that goes back to the system look at: the address ranges the process
// has mapped, and the ordinary allocator in the state a long session leaves it in.

#include "framework/convolution/SampleMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace tolvane::test
{
/** Whether any mapping of the process (from /proc/self/maps) covers part of
    [start, start + bytes). */
inline bool anyMappingCovers (const void* start, size_t bytes)
{
    const auto first = reinterpret_cast<uintptr_t> (start);
    const auto last = first + bytes;
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    while (std::getline (maps, line))
    {
        std::istringstream fields (line);
        uintptr_t from = 0, to = 0;
        char dash = 0;
        fields >> std::hex >> from >> dash >> to;

        if (from < last && first < to)
            return true;
    }

    return false;
}

/** Frees more than SampleMemory keeps for reuse, in blocks of a length nothing else uses, so
    that every block freed before has gone back to the system. */
inline void pushOutKeptBlocks()
{
    constexpr size_t bytes = (size_t (1) << 20) + 3 * 4096;
    constexpr size_t count = halvex::SampleMemory::keptBlocksBytes / bytes + 1;
    void* blocks[count] {};

    for (auto& block : blocks)
        block = halvex::SampleMemory::allocate (bytes);

    for (auto* block : blocks)
        halvex::SampleMemory::free (block, bytes);
}

/** Leaves the ordinary allocator as a long session does. glibc maps a block above its
    threshold on its own, but raises the threshold to the size of every larger mapped block that
    is freed: after the first large response has come and gone, blocks of a few megabytes come
    from its arenas, which keep them once they are freed. */
inline void imitateALongSessionsAllocator()
{
    constexpr size_t bytes = size_t (24) << 20;
    auto* volatile block = static_cast<char*> (std::malloc (bytes));

    if (block != nullptr)
    {
        std::memset (block, 1, bytes);
        std::free (block);
    }
}
} // namespace tolvane::test
