#pragma once

#include <cstddef>

namespace halvex
{
/** Storage for the convolution's sample arrays and the responses they are built from, aligned
    to 64 bytes.

    The loaders allocate megabytes of it on threads that come and go. The ordinary allocator
    gives each thread an arena of its own, and what is freed there stays with the process:
    over an hour of switches and edits it would grow to several times its fresh size. A block of
    at least mappedBlockBytes is therefore mapped on its own. Freed, it is kept for the next
    block of the same length (a unit switch takes about as much as the unit it replaces gave
    back, and pages already touched cost no page fault); past keptBlocksBytes the oldest kept
    blocks go back to the system. The process's allocator settings are the host's, and stay as
    they are.

    Keeping is for a process that goes on using the library: it lasts while a ReuseScope lives
    (each processor holds one). When the last scope ends, and when the host closes the library,
    the kept blocks go back to the system, and so does every block freed from then on: a host
    that unloads the library after its last instance, and loads it again later, finds nothing
    left behind.

    A unit switch takes megabytes of fresh memory, and its first touch costs a page fault per
    4 KiB page: on a virtual machine that is the larger part of a switch. Where the system
    offers huge pages on request, blocks of at least hugePageBytes ask for their whole 2 MiB
    stretches to be backed by huge pages (one fault each); the remainder stays in ordinary pages,
    so the resident size is what is touched, as before.

    Elsewhere (no mmap, or an address-sanitised build, whose checks guard the ordinary
    allocator's blocks) every block comes from the ordinary allocator. */
struct SampleMemory
{
    static constexpr size_t alignment = 64;
    static constexpr size_t mappedBlockBytes = size_t (128) << 10;
    static constexpr size_t hugePageBytes = size_t (2) << 20;
    static constexpr size_t keptBlocksBytes = size_t (16) << 20;

    /** Whether blocks of at least mappedBlockBytes are mapped on their own. */
    static bool mapsLargeBlocks() noexcept;

    /** Whether blocks of at least hugePageBytes ask for huge pages as well. */
    static bool asksForHugePages() noexcept;

    /** Null when the memory cannot be had. bytes must be positive. A mapping that fails gives
        the kept blocks back to the system and is tried once more. */
    static void* allocate (size_t bytes) noexcept;

    /** Frees a block from allocate, given the same byte count; null does nothing. Never waits
        for another thread. */
    static void free (void* block, size_t bytes) noexcept;

    /** Gives every kept block back to the system now; blocks freed later are kept again only
        while a ReuseScope lives. Waits only for another thread's brief hold on the kept list. */
    static void releaseKeptBlocks() noexcept;

    /** The bytes kept for reuse now. */
    static size_t keptBytes() noexcept;

    /** While any lives, freed blocks are kept for reuse. The last one to end gives the kept
        blocks back to the system. */
    class ReuseScope
    {
    public:
        ReuseScope() noexcept;
        ~ReuseScope();

        ReuseScope (const ReuseScope&) = delete;
        ReuseScope& operator= (const ReuseScope&) = delete;
    };
};
} // namespace halvex
