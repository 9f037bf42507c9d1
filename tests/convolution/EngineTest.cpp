#include "ConvolutionTestSupport.h"
#include "EngineTestSupport.h"

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>

namespace
{
using namespace tolvane::test;
using halvex::ConvolverEngine;
using State = ConvolverEngine::LoadState;

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class Engine : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    ConvolverEngine engine;
    ChangeCounter changes;

    void SetUp() override
    {
        engine.addChangeListener (&changes);
        // The tests run blocks far faster than real time; offline, no late tail block is left out.
        engine.setNonRealtime (true);
    }
    void TearDown() override { engine.removeChangeListener (&changes); }

    int changesAfterPumping()
    {
        pumpMessagesFor (30);
        return std::exchange (changes.count, 0);
    }

    /** Runs a stereo signal through the main step in blocks of the pattern. */
    std::vector<std::vector<float>> run (const std::vector<float>& left, const std::vector<float>& right,
                                         const std::function<int()>& nextBlock)
    {
        std::vector<std::vector<float>> out (2, std::vector<float> (left.size()));

        for (size_t done = 0; done < left.size();)
        {
            const int n = (int) std::min (left.size() - done, (size_t) nextBlock());
            auto block = stereoBlock (left, right, done, n);
            engine.process (block, n);
            std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out[0].begin() + (long) done);
            std::copy (block.getReadPointer (1), block.getReadPointer (1) + n, out[1].begin() + (long) done);
            done += (size_t) n;
        }

        return out;
    }
};

TEST_F (Engine, FreshEngineLeavesTheBlockUnchanged)
{
    const auto x = noise (300, 1);
    const auto out = run (x, x, blockPattern ({ 128 }));
    EXPECT_EQ (out[0], x);
    EXPECT_FALSE (engine.isActive.load());
    EXPECT_EQ (engine.rawSeconds.load(), 42.42);
}

// Each channel through its own response, with zero latency, for ordinary and oversized host
// blocks (longer than the wet buffer, which must never be overrun).
TEST_F (Engine, MainStepWritesTheConvolutionForAnyBlockSize)
{
    const auto hl = decayingResponse (5000, 2);
    const auto hr = decayingResponse (5000, 3);
    engine.tailBlockSize = 1024; // head, first tail and rest tail all take part
    load (engine, toBuffer ({ hl, hr }));
    ASSERT_TRUE (engine.isActive.load());
    EXPECT_EQ (changesAfterPumping(), 1);
    EXPECT_EQ (engine.progress.load(), 10.0);
    EXPECT_NEAR (engine.rawSeconds.load(), 5000.0 / 48000.0, 1e-12);

    const auto xl = noise (12000, 4);
    const auto xr = noise (12000, 5);

    for (int block : { 512, 10000 })
    {
        engine.resetConvolvers();
        const auto out = run (xl, xr, blockPattern ({ block }));
        EXPECT_LT (maxError (out[0], directConvolution (xl, hl)), 2e-6 * sumOfMagnitudes (hl)) << block;
        EXPECT_LT (maxError (out[1], directConvolution (xr, hr)), 2e-6 * sumOfMagnitudes (hr)) << block;
        EXPECT_EQ (engine.getWetBufferLength(), 4096);
    }
}

TEST_F (Engine, MonoResponseServesBothChannels)
{
    const auto h = decayingResponse (700, 6);
    load (engine, toBuffer ({ h }));
    const auto x = noise (2000, 7);
    const auto out = run (x, x, blockPattern ({ 100 }));
    EXPECT_LT (maxError (out[1], directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h));
}

TEST_F (Engine, SetParametersIsIgnoredWhileInactiveAndSettlesItsChangeMessage)
{
    Edit edit;
    edit.gain = 0.7f;
    edit.applyTo (engine);
    EXPECT_EQ (engine.getSamplesUntilApply(), ConvolverEngine::noCountdown);

    load (engine, toBuffer ({ decayingResponse (100, 8) }));
    changesAfterPumping();

    edit.applyTo (engine);
    EXPECT_EQ (engine.getSamplesUntilApply(), 480);
    EXPECT_EQ (changesAfterPumping(), 0);

    edit.applyTo (engine); // unchanged: the owed message goes out
    EXPECT_EQ (changesAfterPumping(), 1);
    edit.applyTo (engine);
    EXPECT_EQ (changesAfterPumping(), 0);

    edit.pitch = 0.4f;
    edit.applyTo (engine);
    EXPECT_EQ (engine.getSamplesUntilApply(), 768);
}

TEST_F (Engine, CountdownRequestsTheLoadOnTheSecondBlock)
{
    load (engine, toBuffer ({ decayingResponse (100, 9) }));
    Edit edit;
    edit.gain = 0.5f;
    edit.applyTo (engine);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    engine.process (block, 512);
    EXPECT_EQ (engine.getSamplesUntilApply(), -32);
    EXPECT_EQ (engine.getLoadState(), State::idle);

    engine.process (block, 512);
    EXPECT_EQ (engine.getLoadState(), State::requested);
    EXPECT_EQ (engine.getSamplesUntilApply(), ConvolverEngine::noCountdown);
}

// The whole swap of an edited response: one block requested, a 25 ms fade-out, silence while
// the parameter thread prepares, a 25 ms fade-in, then the new response at full level.
TEST_F (Engine, LoadCycleFadesOutSwapsAndFadesIn)
{
    const auto h = decayingResponse (2000, 10);
    load (engine, toBuffer ({ h }));
    changesAfterPumping();

    Edit edit;
    edit.gain = 0.5f;
    edit.applyTo (engine);

    const std::vector<float> dc (512, 1.0f);
    std::vector<State> states;
    std::vector<float> firstSamples, lastSamples;
    int silentBlocks = 0;

    for (int blockIndex = 0; blockIndex < 3000; ++blockIndex)
    {
        auto block = stereoBlock (dc, dc, 0, 512);
        engine.process (block, 512);
        states.push_back (engine.getLoadState());
        firstSamples.push_back (block.getSample (0, 0));
        lastSamples.push_back (block.getSample (0, 511));

        if (engine.getLoadState() == State::applying)
        {
            silentBlocks += block.getMagnitude (0, 512) == 0.0f ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::milliseconds (2)); // audio runs in real time
        }

        if (blockIndex > 10 && engine.getLoadState() == State::idle)
            break;
    }

    // requested (block 2), fadingOut, applying, fadingIn, idle: each in this order.
    const std::vector<State> order { State::requested, State::fadingOut, State::applying, State::fadingIn, State::idle };
    size_t next = 0;

    for (size_t i = 1; i < states.size(); ++i)
        if (next < order.size() && states[i] == order[next])
            ++next;

    ASSERT_EQ (next, order.size());
    EXPECT_EQ (states[1], State::requested);
    EXPECT_GT (silentBlocks, 0);

    // The fade-out takes 1200 samples (the machine leaves at the first boundary after it).
    const auto fadingOutBlocks = std::count (states.begin(), states.end(), State::fadingOut);
    EXPECT_EQ (fadingOutBlocks, 3);

    // Steady state of a DC input: the sum of the response, now at half gain.
    const double fullSum = std::accumulate (h.begin(), h.end(), 0.0);
    EXPECT_NEAR (lastSamples.back(), 0.5 * fullSum, 1e-4);
    EXPECT_NEAR (lastSamples[0], std::accumulate (h.begin(), h.begin() + 512, 0.0), 1e-4) << "before the swap: full gain";

    EXPECT_EQ (engine.progress.load(), 10.0);
    EXPECT_EQ (changesAfterPumping(), 1);
}

// Fresh, both load fades rest at full level; a response sets them to 25 ms at the host rate,
// the fade-in waiting at silence and the fade-out at full level.
TEST_F (Engine, LoadFadesTakeTwentyFiveMillisecondsAtTheHostRate)
{
    struct Expected { float step, value, floor; int32_t descending; };
    const auto expectRamp = [] (const halvex::FadeRamp& ramp, const Expected& e, const char* which)
    {
        EXPECT_FLOAT_EQ (ramp.step, e.step) << which;
        EXPECT_EQ (ramp.value, e.value) << which;
        EXPECT_EQ (ramp.floor, e.floor) << which;
        EXPECT_EQ (ramp.descending, e.descending) << which;
    };

    expectRamp (engine.getFadeInRamp(), { 0.01f, 1.0f, 0.0f, 0 }, "fresh fade-in");
    expectRamp (engine.getFadeOutRamp(), { 0.01f, 1.0f, 0.0f, 0 }, "fresh fade-out");

    for (const double hostRate : { 48000.0, 44100.0 })
    {
        LoadSettings settings;
        settings.hostRate = hostRate;
        load (engine, toBuffer ({ decayingResponse (500, 12) }), settings);
        const float step = 1.0f / (float) (hostRate * 0.025);
        expectRamp (engine.getFadeInRamp(), { step, 0.0f, 0.0f, 0 }, "fade-in");
        expectRamp (engine.getFadeOutRamp(), { step, 1.0f, 0.0f, 1 }, "fade-out");
    }
}

TEST_F (Engine, ResetDuringApplyingAbandonsTheFades)
{
    load (engine, toBuffer ({ decayingResponse (500, 11) }));
    Edit edit;
    edit.gain = 0.25f;
    edit.applyTo (engine);

    juce::AudioBuffer<float> block (2, 512);

    for (int i = 0; i < 50 && engine.getLoadState() != State::applying; ++i)
    {
        block.clear();
        engine.process (block, 512);
    }

    ASSERT_EQ (engine.getLoadState(), State::applying);
    engine.resetConvolvers();
    EXPECT_EQ (engine.getLoadState(), State::idle);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.progress.load() == 10.0 && ! engine.isThreadRunning(); }, 3000));
}

TEST_F (Engine, ClearReplacesTheResponseBySilenceWhetherOrNotActive)
{
    for (bool deactivateFirst : { false, true })
    {
        load (engine, toBuffer ({ decayingResponse (500, 12) }));
        changesAfterPumping();

        if (deactivateFirst)
            engine.deactivate(); // as the switch machine does before a load or clear

        engine.clearImpulseResponse();
        EXPECT_FALSE (engine.isActive.load());
        EXPECT_EQ (engine.preparedImpulseResponse.getNumChannels(), 2);
        EXPECT_EQ (engine.preparedImpulseResponse.getNumSamples(), 1);
        EXPECT_EQ (engine.preparedImpulseResponse.getMagnitude (0, 1), 0.0f);
        EXPECT_EQ (changesAfterPumping(), 1);

        // A later preparation (the idle timer) must not bring the old response back.
        engine.applyParameters();
        EXPECT_FALSE (engine.isActive.load());

        const auto x = noise (256, 13);
        const auto out = run (x, x, blockPattern ({ 256 }));
        EXPECT_EQ (out[0], x) << "an inactive engine passes the block unconvolved";
    }
}

TEST_F (Engine, ALoadSupersedesAnEarlierClear)
{
    engine.isBusy = true; // a clear that found the engine held leaves its request
    engine.clearImpulseResponse();
    engine.isBusy = false;
    ASSERT_TRUE (engine.isRebuildPending());

    const auto h = decayingResponse (300, 14);
    load (engine, toBuffer ({ h }));
    EXPECT_FALSE (engine.isRebuildPending());
    EXPECT_TRUE (engine.isActive.load());

    const auto x = noise (1000, 15);
    const auto out = run (x, x, blockPattern ({ 64 }));
    EXPECT_LT (maxError (out[0], directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h));
}

TEST_F (Engine, DecodesAWavImageAtItsOwnRate)
{
    const auto h = decayingResponse (4410, 16);
    const auto image = wavImage (h, 44100.0);
    engine.loadImpulseResponse (image.getData(), image.getSize(), 0, false, false, 48000.0, 256.0, -1.0f,
                                1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, false, 0, 20000.0f, 0.707f);

    EXPECT_TRUE (engine.isActive.load());
    EXPECT_NEAR (engine.rawSeconds.load(), 0.1, 1e-12);
    EXPECT_EQ (engine.preparedImpulseResponse.getNumSamples(), 4800);
    EXPECT_EQ (engine.getHeadSize(), 256);
}

TEST_F (Engine, ImageThatIsNotAudioLeavesTheEngineInactiveWithItsResponse)
{
    load (engine, toBuffer ({ decayingResponse (300, 17) }));
    const auto before = engine.preparedImpulseResponse.getNumSamples();

    const char junk[] = "definitely not an audio file, just some bytes";
    engine.loadImpulseResponse (junk, sizeof (junk), 0, false, false, 48000.0, 256.0, -1.0f,
                                1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, false, 0, 20000.0f, 0.707f);

    EXPECT_FALSE (engine.isActive.load());
    EXPECT_FALSE (engine.isBusy.load());
    EXPECT_EQ (engine.preparedImpulseResponse.getNumSamples(), before);
}

TEST_F (Engine, AuxiliaryAClearsItsWetBufferWhileInactiveAndBlends)
{
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 0, 1.0f);
    int blended = 0;

    const bool ran = engine.process (block, 64, ConvolverEngine::Variant::auxiliaryA,
                                     [&blended] (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>& wet, int start, int count)
                                     {
                                         EXPECT_EQ (start, 0);
                                         EXPECT_EQ (wet.getMagnitude (0, count), 0.0f);
                                         blended += count;
                                     });
    EXPECT_TRUE (ran);
    EXPECT_EQ (blended, 64);
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
}

// Resets from another thread while blocks of every size run must never reach outside a buffer
// (the sanitizer build checks) nor leave the engine in a broken state.
TEST_F (Engine, ResetsFromAnotherThreadWhileBlocksRun)
{
    const auto h = decayingResponse (3000, 18);
    LoadSettings settings;
    settings.hostBlockSize = 64;
    engine.tailBlockSize = 256;
    load (engine, toBuffer ({ h }), settings);

    std::atomic<bool> stop { false };
    std::thread resetter ([&]
                          {
                              while (! stop)
                              {
                                  engine.resetConvolvers();
                                  std::this_thread::yield();
                              }
                          });

    auto sizes = blockPattern ({ 0 });
    juce::AudioBuffer<float> block (2, 1200);

    for (int i = 0; i < 300; ++i)
    {
        const int n = sizes();
        block.clear();
        block.setSample (0, 0, 1.0f);
        engine.process (block, n);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (std::isfinite (block.getMagnitude (ch, 0, n)));
    }

    stop = true;
    resetter.join();

    // Still a working convolver afterwards.
    engine.resetConvolvers();
    const auto x = noise (2000, 19);
    const auto out = run (x, x, blockPattern ({ 64 }));
    EXPECT_LT (maxError (out[0], directConvolution (x, h)), 2e-6 * sumOfMagnitudes (h));
}

// Two threads loading at once while blocks run: the busy claim lets one replace the pair at a
// time, and blocks never meet a pair being deleted.
TEST_F (Engine, ConcurrentLoadsWhileBlocksRun)
{
    const auto a = decayingResponse (2000, 20);
    const auto b = decayingResponse (2500, 21);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> block (2, 128);

                           while (! stop)
                           {
                               block.clear();
                               engine.process (block, 128);
                           }
                       });

    std::thread loaderA ([&] { for (int i = 0; i < 4; ++i) load (engine, toBuffer ({ a })); });
    std::thread loaderB ([&] { for (int i = 0; i < 4; ++i) load (engine, toBuffer ({ b })); });
    loaderA.join();
    loaderB.join();
    stop = true;
    audio.join();

    EXPECT_TRUE (engine.isActive.load());
    EXPECT_FALSE (engine.isBusy.load());
    const int length = engine.preparedImpulseResponse.getNumSamples();
    EXPECT_TRUE (length == 2000 || length == 2500);
}
} // namespace
