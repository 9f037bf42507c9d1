// Where an engine cannot convolve a block (its convolvers are being replaced, cleared or reset
// from another thread) the wet signal is silence, never the unconvolved input; a clear left to
// the load holding the engine is never lost; and a load that runs out of memory fails cleanly.

#include "ConvolutionTestSupport.h"
#include "EngineTestSupport.h"

#include "framework/convolution/Buffer.h"

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TOLVANE_TEST_SANITIZED 1
#else
 #define TOLVANE_TEST_SANITIZED 0
#endif

namespace
{
using namespace tolvane::test;
using halvex::ConvolverEngine;
using State = ConvolverEngine::LoadState;

/** Two taps of 0.25: a block of ones comes out at 0.5 at most, the input at full level at 1. */
std::vector<float> twoTaps()
{
    std::vector<float> h (2001, 0.0f);
    h[100] = 0.25f;
    h[2000] = 0.25f;
    return h;
}

constexpr float mostTheTapsGive = 0.5f + 1.0e-4f;

class EngineHandOver : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    ConvolverEngine engine;

    /** A block of ones through the main step; returns its loudest sample. */
    float runOnes (int numSamples, bool* convolved = nullptr)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), 1.0f, numSamples);

        const bool ran = engine.process (block, numSamples);

        if (convolved != nullptr)
            *convolved = ran;

        return juce::jmax (block.getMagnitude (0, 0, numSamples), block.getMagnitude (1, 0, numSamples));
    }

    void loadTaps()
    {
        LoadSettings settings;
        settings.hostBlockSize = 64;
        engine.tailBlockSize = 256; // head, first tail and rest tail all take part
        load (engine, toBuffer ({ twoTaps() }), settings);
        ASSERT_TRUE (engine.isActive.load());
    }
};

// Edits swap the response in while blocks run back to back: whenever a block meets the swap
// itself, its wet signal must be silence, as the surrounding fade demands.
TEST_F (EngineHandOver, ASwapNeverLetsTheInputThrough)
{
    loadTaps();
    int blocksThatMetASwap = 0;

    for (int cycle = 0; cycle < 12; ++cycle)
    {
        Edit edit;
        edit.gain = cycle % 2 == 0 ? 0.5f : 1.0f;
        edit.applyTo (engine);

        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        bool leftIdle = false;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            bool convolved = true;
            ASSERT_LE (runOnes (64, &convolved), mostTheTapsGive) << "cycle " << cycle << ", state " << (int) engine.getLoadState();
            blocksThatMetASwap += convolved ? 0 : 1;

            leftIdle = leftIdle || engine.getLoadState() != State::idle;

            if (leftIdle && engine.getLoadState() == State::idle && engine.getSamplesUntilApply() == ConvolverEngine::noCountdown)
                break;
        }

        ASSERT_EQ (engine.getLoadState(), State::idle);
    }

    RecordProperty ("blocksThatMetASwap", blocksThatMetASwap);
}

// Resets from another thread while blocks run: a block that meets one convolves nothing, and
// its wet signal is silence.
TEST_F (EngineHandOver, AResetFromAnotherThreadNeverLetsTheInputThrough)
{
    loadTaps();
    std::atomic<bool> stop { false };
    std::thread resetter ([&]
                          {
                              while (! stop)
                              {
                                  engine.resetConvolvers();
                                  std::this_thread::yield();
                              }
                          });

    float loudest = 0.0f;

    for (int i = 0; i < 20000 && loudest <= mostTheTapsGive; ++i)
        loudest = juce::jmax (loudest, runOnes (64));

    stop = true;
    resetter.join();
    EXPECT_LE (loudest, mostTheTapsGive);
}

// A clear that finds the engine held by a load or preparation returns at once and leaves its
// request; the holder performs it when it lets go. Until then the slot is silent.
TEST_F (EngineHandOver, AClearLeftToTheHolderIsPerformedWhenItReleases)
{
    loadTaps();
    pumpMessagesFor (30);

    engine.isBusy = true; // a preparation holds the engine
    const auto before = juce::Time::getMillisecondCounter();
    engine.clearImpulseResponse();
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 1000u) << "the clear waited for the holder";

    EXPECT_FALSE (engine.isActive.load());
    EXPECT_TRUE (engine.isRebuildPending());
    EXPECT_EQ (runOnes (256), 0.0f) << "a slot waiting to be cleared is silent";

    engine.finishApply(); // the holder ends

    EXPECT_FALSE (engine.isRebuildPending());
    EXPECT_FALSE (engine.isBusy.load());
    EXPECT_EQ (engine.preparedImpulseResponse.getNumSamples(), 1);
    EXPECT_EQ (engine.preparedImpulseResponse.getMagnitude (0, 1), 0.0f);
    EXPECT_EQ (engine.getRawImpulseResponse().getNumSamples(), 0);
}

// The same with a real load on another thread: whenever the clear lands, the engine ends cleared.
TEST_F (EngineHandOver, AClearDuringALoadOnAnotherThreadEndsCleared)
{
    const auto h = decayingResponse (100000, 31);

    for (int round = 0; round < 3; ++round)
    {
        std::thread loader ([&] { load (engine, toBuffer ({ h, h })); });

        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (! engine.isBusy.load() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();

        engine.clearImpulseResponse();
        loader.join();

        EXPECT_FALSE (engine.isRebuildPending()) << round;
        EXPECT_FALSE (engine.isActive.load()) << round;
        EXPECT_FALSE (engine.isBusy.load()) << round;
        EXPECT_EQ (engine.preparedImpulseResponse.getNumSamples(), 1) << round;
    }
}

//==============================================================================
TEST (ConvolutionBuffer, AnImpossibleSizeFailsAsAnAllocationInsteadOfWrapping)
{
    halvex::Buffer<float> buffer (16);
    // Read at run time, so the compiler does not trace the refused size into the clearing code.
    volatile size_t impossible = std::numeric_limits<size_t>::max() / 2;
    EXPECT_THROW (buffer.resize (impossible), std::bad_alloc);
    EXPECT_EQ (buffer.getSize(), 16u) << "a refused size leaves the buffer as it was";

    buffer.resize (8); // still usable
    EXPECT_EQ (buffer.getSize(), 8u);
}

/** The process's current address-space size in bytes. */
rlim_t currentAddressSpace()
{
    std::ifstream statm ("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * (rlim_t) sysconf (_SC_PAGESIZE);
}

// Out of memory on the loader thread: the load fails like an undecodable one (inactive, not
// busy, the previous response kept) instead of an exception ending the host. Runs in a child
// process with a ceiling on its address space.
TEST_F (EngineHandOver, ALoadThatRunsOutOfMemoryFailsAndThrowsNothing)
{
#if TOLVANE_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space ceiling";
#endif
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            loadTaps();
            const auto previousLength = engine.preparedImpulseResponse.getNumSamples();
            const auto huge = decayingResponse (1 << 23, 32);
            const auto hugeBuffer = toBuffer ({ huge, huge });

            rlimit limit {};
            getrlimit (RLIMIT_AS, &limit);
            limit.rlim_cur = currentAddressSpace() + ((rlim_t) 192 << 20);
            setrlimit (RLIMIT_AS, &limit);

            LoadSettings settings;
            settings.hostBlockSize = 64;
            load (engine, hugeBuffer, settings);

            const bool failedCleanly = ! engine.isActive.load() && ! engine.isBusy.load() && engine.progress.load() == 10.0
                                       && engine.preparedImpulseResponse.getNumSamples() == previousLength;
            std::_Exit (failedCleanly ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
} // namespace
