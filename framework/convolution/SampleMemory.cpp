#include "framework/convolution/SampleMemory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace halvex
{
namespace
{
#if defined(__linux__) && ! defined(__SANITIZE_ADDRESS__)
 #define HALVEX_MAPS_LARGE_SAMPLE_BLOCKS 1

size_t mappedBytesFor (size_t bytes) noexcept
{
    static const size_t page = []
    {
        const long size = sysconf (_SC_PAGESIZE);
        return size > 0 ? (size_t) size : size_t (4096);
    }();

    return (bytes + page - 1) / page * page;
}

/** Whether the system may back a block with huge pages when asked. */
bool hugePagesOnRequest() noexcept
{
 #if defined(MADV_HUGEPAGE)
    static const bool allowed = []
    {
        std::FILE* setting = std::fopen ("/sys/kernel/mm/transparent_hugepage/enabled", "r");

        if (setting == nullptr)
            return false;

        char text[128] {};
        const size_t length = std::fread (text, 1, sizeof (text) - 1, setting);
        std::fclose (setting);
        text[length] = 0;
        return std::strstr (text, "[always]") != nullptr || std::strstr (text, "[madvise]") != nullptr;
    }();

    return allowed;
 #else
    return false;
 #endif
}

void* mapBlock (size_t bytes) noexcept
{
    // A page boundary satisfies the alignment.
    void* block = mmap (nullptr, mappedBytesFor (bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

 #if defined(MADV_HUGEPAGE)
void* mapHugeBlock (size_t bytes) noexcept
{
    // Mapped with a huge page's worth to spare, so that the block can start on a huge-page
    // boundary; the spare ends go back at once.
    constexpr size_t huge = SampleMemory::hugePageBytes;
    const size_t mapped = mappedBytesFor (bytes);
    void* region = mmap (nullptr, mapped + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (region == MAP_FAILED)
        return nullptr;

    const auto start = reinterpret_cast<uintptr_t> (region);
    const uintptr_t aligned = (start + huge - 1) & ~(uintptr_t) (huge - 1);
    const size_t before = aligned - start;
    const size_t after = huge - before;

    if (before > 0)
        munmap (region, before);

    if (after > 0)
        munmap (reinterpret_cast<void*> (aligned + mapped), after);

    // Whole huge pages inside the block only: one reaching past its end would count in full.
    // Where the system refuses, the block keeps ordinary pages.
    madvise (reinterpret_cast<void*> (aligned), bytes / huge * huge, MADV_HUGEPAGE);
    return reinterpret_cast<void*> (aligned);
}
 #endif

/** Freed mapped blocks, kept for the next block of the same length and kind. A unit switch
    builds megabytes of blocks and then frees the outgoing unit's; mapped afresh, every page of
    the next switch's blocks would be faulted in again, which on a virtual machine doubles the
    switch. At most keptBlocksBytes (and a fixed number of blocks) are kept, the oldest going
    back to the system first, so a long session stays bounded. Blocks are kept only while a
    reuse scope lives. */
class KeptBlocks
{
public:
    /** A kept block of the given length and kind, or null. */
    void* take (size_t length, bool huge) noexcept
    {
        const std::lock_guard<std::mutex> hold (lock);

        for (size_t i = count; i-- > 0;)
        {
            if (entries[i].length == length && entries[i].huge == huge)
            {
                void* block = entries[i].block;
                totalBytes -= length;
                std::move (entries + i + 1, entries + count, entries + i);
                --count;
                return block;
            }
        }

        return nullptr;
    }

    /** Keeps a freed block, or gives it back to the system. Never waits: a block freed while
        another thread holds the list goes back at once. The system calls come after the list
        is let go. */
    void keep (void* block, size_t length, bool huge) noexcept
    {
        Dropped dropped;

        if (length > SampleMemory::keptBlocksBytes || ! lock.try_lock())
        {
            dropped.add ({ block, length, huge });
        }
        else
        {
            if (scopes == 0)
            {
                dropped.add ({ block, length, huge });
            }
            else
            {
                // The oldest make room.
                size_t oldest = 0;

                while (count - oldest == maxBlocks || totalBytes + length > SampleMemory::keptBlocksBytes)
                {
                    totalBytes -= entries[oldest].length;
                    dropped.add (entries[oldest++]);
                }

                std::move (entries + oldest, entries + count, entries);
                count -= oldest;
                entries[count++] = { block, length, huge };
                totalBytes += length;
            }

            lock.unlock();
        }

        dropped.giveBack();
    }

    void beginScope() noexcept
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++scopes;
    }

    void endScope() noexcept
    {
        Dropped dropped;
        {
            const std::lock_guard<std::mutex> hold (lock);

            if (--scopes == 0)
                takeAll (dropped);
        }
        dropped.giveBack();
    }

    size_t bytesKept() noexcept
    {
        const std::lock_guard<std::mutex> hold (lock);
        return totalBytes;
    }

    void releaseAll() noexcept
    {
        Dropped dropped;
        {
            const std::lock_guard<std::mutex> hold (lock);
            takeAll (dropped);
        }
        dropped.giveBack();
    }

private:
    struct Entry
    {
        void* block = nullptr;
        size_t length = 0;
        bool huge = false;
    };

    static constexpr size_t maxBlocks = 64;

    struct Dropped
    {
        Entry entries[maxBlocks + 1];
        size_t count = 0;

        void add (Entry entry) noexcept { entries[count++] = entry; }

        void giveBack() noexcept
        {
            for (size_t i = 0; i < count; ++i)
                munmap (entries[i].block, entries[i].length);
        }
    };

    void takeAll (Dropped& dropped) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            dropped.add (entries[i]);

        count = 0;
        totalBytes = 0;
    }

    std::mutex lock;
    Entry entries[maxBlocks];
    size_t count = 0;
    size_t totalBytes = 0;
    int scopes = 0;
};

// Constant-initialised and with nothing to destroy, so that blocks freed during the process's
// teardown, after our destructors have run, still find it.
KeptBlocks keptBlocks;
static_assert (std::is_trivially_destructible_v<KeptBlocks>);

/** A host may close the library without telling it first: its teardown gives the kept blocks
    back, or they would stay mapped in the host with nothing left to free them. */
struct ReleaseKeptBlocksAtUnload
{
    ~ReleaseKeptBlocksAtUnload() { keptBlocks.releaseAll(); }
} releaseKeptBlocksAtUnload;

void* mapBlockOfKind (size_t bytes, [[maybe_unused]] bool huge) noexcept
{
 #if defined(MADV_HUGEPAGE)
    if (huge)
        return mapHugeBlock (bytes);
 #endif

    return mapBlock (bytes);
}
#endif
} // namespace

bool SampleMemory::mapsLargeBlocks() noexcept
{
#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    return true;
#else
    return false;
#endif
}

bool SampleMemory::asksForHugePages() noexcept
{
#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    return hugePagesOnRequest();
#else
    return false;
#endif
}

void* SampleMemory::allocate (size_t bytes) noexcept
{
#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    if (bytes >= mappedBlockBytes)
    {
        const bool huge = asksForHugePages() && bytes >= hugePageBytes;

        if (void* kept = keptBlocks.take (mappedBytesFor (bytes), huge))
            return kept;

        if (void* mapped = mapBlockOfKind (bytes, huge))
            return mapped;

        // What is kept may be what the system is short of.
        keptBlocks.releaseAll();
        return mapBlockOfKind (bytes, huge);
    }
#endif

    return std::aligned_alloc (alignment, (bytes + alignment - 1) / alignment * alignment);
}

void SampleMemory::free (void* block, [[maybe_unused]] size_t bytes) noexcept
{
    if (block == nullptr)
        return;

#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    if (bytes >= mappedBlockBytes)
    {
        keptBlocks.keep (block, mappedBytesFor (bytes), asksForHugePages() && bytes >= hugePageBytes);
        return;
    }
#endif

    std::free (block);
}

void SampleMemory::releaseKeptBlocks() noexcept
{
#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    keptBlocks.releaseAll();
#endif
}

size_t SampleMemory::keptBytes() noexcept
{
#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    return keptBlocks.bytesKept();
#else
    return 0;
#endif
}

SampleMemory::ReuseScope::ReuseScope() noexcept
{
#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    keptBlocks.beginScope();
#endif
}

SampleMemory::ReuseScope::~ReuseScope()
{
#ifdef HALVEX_MAPS_LARGE_SAMPLE_BLOCKS
    keptBlocks.endScope();
#endif
}
} // namespace halvex
