// What the audio thread may not do: allocate, or run with denormals. Every allocation through
// operator new in this test program is counted while the plug-in processes.

#include "ClapTestSupport.h"
#include "processor/ClapTestProcessor.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The entry point is wrapped in-process, so the plug-in runs in this program and its allocations
// pass through the operators replaced below.
extern "C" const halvex::clap::clap_plugin_entry clap_entry;

namespace
{
// Allocations are counted only while this is true. The test sets it just around the process calls,
// so setup allocations are not counted.
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    // A size of 0 is passed to malloc as 1, so a zero-size new still gets a distinct non-null
    // block.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    // On failure this throws, as a throwing operator new must. The nothrow forms below catch the
    // exception and return null.
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
// Every delete form frees with std::free, matching the malloc in allocate.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

namespace tolvane::test
{
TEST (ClapRealtime, ProcessNeitherAllocatesNorRunsWithDenormals)
{
    HostedInstance instance (host::PluginLibrary::wrap (clap_entry, "in-process"));
    auto& processor = *ClapTestProcessor::latest();
    const auto gain = parameterId (*instance, "Gain");
    const auto mode = parameterId (*instance, "Mode");
    ASSERT_TRUE (instance->activate (48000.0, 256));

    // The left channel holds 1e-39f, below the smallest normal float, so the gain multiply meets
    // denormal input.
    std::vector<float> left (256, 1e-39f), right (256, 0.25f);
    std::vector<float*> ins { left.data(), right.data() };
    std::vector<float> outLeft (256), outRight (256);
    std::vector<float*> outs { outLeft.data(), outRight.data() };
    InputEvents events;
    events.addParameterValue (10, gain, 0.3);
    events.addParameterValue (128, mode, 1.0);
    events.addParameterValue (200, gain, 0.9);
    OutputEvents out;
    // Reserving space up front keeps output events from growing the vector while allocations are
    // being counted.
    out.events.reserve (64);

    // An edit from the editor waits in the queue for this block.
    processor.mix().beginChangeGesture();
    processor.mix().setValueNotifyingHost (0.5f);
    processor.mix().endChangeGesture();

    counting = true;

    // The block sizes include 1, an odd 77 and 0 frames, all within the 256 frames the plug-in was
    // activated with.
    for (uint32_t frames : { 256u, 1u, 77u, 0u, 256u })
        instance->process (ins, outs, frames, events, out);

    counting = false;

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (out.events.size(), 3u);
    EXPECT_TRUE (processor.wereDenormalsFlushedInEveryBlock());
}
} // namespace tolvane::test
