// Loads run on the loader thread, where an exception ends the process: a model load that runs
// out of memory must fail as a load, leaving the slot inactive, and nothing else. This binary
// makes malloc fail for one chosen size, so it cannot run under AddressSanitizer's allocator.

#include "ProcessorTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
 #define TOLVANE_TEST_CAN_FAIL_MALLOC 0
#else
 #define TOLVANE_TEST_CAN_FAIL_MALLOC 1
#endif

namespace
{
std::atomic<size_t> failingSize { 0 };
std::atomic<int> failedAllocations { 0 };
} // namespace

#if TOLVANE_TEST_CAN_FAIL_MALLOC
extern "C" void* __libc_malloc (size_t size);

extern "C" void* malloc (size_t size)
{
    const auto failing = failingSize.load (std::memory_order_relaxed);

    if (failing != 0 && size == failing)
    {
        failedAllocations.fetch_add (1);
        return nullptr;
    }

    return __libc_malloc (size);
}
#endif

namespace
{
using namespace tolvane::test;

/** The bytes juce::AudioBuffer<float> asks malloc for, for a buffer of this shape. */
size_t audioBufferBytes (int channels, int samples)
{
    auto channelList = (size_t) (channels + 1) * sizeof (float*);
    channelList += (alignof (float) - channelList % alignof (float)) % alignof (float);
    return (size_t) channels * (size_t) samples * sizeof (float) + channelList + 32;
}

class ProcessorAllocation : public ProcessorTest
{
};

TEST_F (ProcessorAllocation, AShortResponseWithoutMemoryFailsItsOwnLoadOnly)
{
    if (! TOLVANE_TEST_CAN_FAIL_MALLOC)
        GTEST_SKIP() << "AddressSanitizer owns malloc";

    auto processor = makePrepared (48000.0, 256);
    const int model = processor->currentModelIndex.load();
    auto& longEngine = processor->springEngines[1];
    auto& shortEngine = processor->springEngines[0];
    ASSERT_TRUE (longEngine.isActive.load());

    // The short response is cropped from the long one as prepared at the host rate.
    juce::AudioBuffer<float> longResponse;
    longEngine.copyPreparedImpulseResponse (longResponse);
    const auto& row = processor->sharedData->springModels.getReference (model);
    const int length = longResponse.getNumSamples();
    const int cropLength = std::max (1, std::min ((int) ((float) length * row.shortDecayLength), length));

    processor->requestSpringReload();
    failingSize = audioBufferBytes (longResponse.getNumChannels(), cropLength);
    EXPECT_NO_THROW (processor->loadSpringImpulse (model));
    failingSize = 0;

    ASSERT_GT (failedAllocations.load(), 0) << "the short response's allocation was never made";
    EXPECT_TRUE (longEngine.isActive.load()) << "the long slot loads regardless";
    EXPECT_FALSE (shortEngine.isActive.load());
    EXPECT_FALSE (shortEngine.isBusy.load());

    // With memory again, the next load fills both slots.
    processor->requestSpringReload();
    processor->loadSpringImpulse (model);
    EXPECT_TRUE (longEngine.isActive.load());
    EXPECT_TRUE (shortEngine.isActive.load());
}
} // namespace
