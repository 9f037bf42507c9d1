#pragma once

#include <cstddef>

namespace halvex
{
/** Storage for the convolution's sample arrays, aligned to 64 bytes.

    A unit switch takes megabytes of fresh memory, and its first touch costs a page fault per
    4 KiB page: on a virtual machine that is the larger part of a switch. Where the system
    offers huge pages on request, blocks of at least hugePageBytes are therefore mapped on their
    own and ask for their whole 2 MiB stretches to be backed by huge pages (one fault each); the
    remainder stays in ordinary pages, so the resident size is what is touched, as before.
    Elsewhere every block comes from the ordinary allocator. */
struct SampleMemory
{
    static constexpr size_t alignment = 64;
    static constexpr size_t hugePageBytes = size_t (2) << 20;

    /** Whether blocks of at least hugePageBytes are mapped on their own, asking for huge pages. */
    static bool mapsLargeBlocks() noexcept;

    /** Null when the memory cannot be had. bytes must be positive. */
    static void* allocate (size_t bytes) noexcept;

    /** Frees a block from allocate, given the same byte count; null does nothing. */
    static void free (void* block, size_t bytes) noexcept;
};
} // namespace halvex
