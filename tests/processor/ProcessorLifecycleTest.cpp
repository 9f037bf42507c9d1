/*
 * Tests what happens to the processor across its life. Construction reads product settings from
 * the "Tolvane"/"Marrowkind" settings file and keeps each value within its limits. The other cases
 * cover destruction during a model load, host state loads made while another thread runs blocks,
 * reload requests, sample blocks kept for reuse, and the editor. writeProductSettings must run
 * before the processor is constructed, because the constructor reads the file. runUntilLoading
 * drives silent blocks until a switch reaches its loader stage. settle, from the shared support,
 * runs the processor until a switch completes.
 */
#include "ProcessorTestSupport.h"

#include "framework/settings/GlobalSettings.h"
#include "support/MessagePump.h"

#include <algorithm>
#include <thread>

namespace
{
using namespace tolvane::test;

class ProcessorLifecycle : public ProcessorTest
{
protected:
    // Product settings written by one case must not reach the next when they share a process.
    void TearDown() override
    {
        // This must be the same vendor and product pair that writeProductSettings uses, so that it
        // deletes the same file.
        halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
        juce::File (settings.getPluginSettingsFile()).deleteFile();
    }

    // Each pair is stored as a double. The file is saved once, after all keys are set, so a
    // processor built afterwards sees every value together.
    static void writeProductSettings (std::initializer_list<std::pair<const char*, double>> values)
    {
        halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
        for (const auto& [key, value] : values)
            settings.setPluginDouble (key, value, false);
        settings.savePluginSettings();
    }

    /** Runs blocks until the switch has started its load on the loader thread. */
    static void runUntilLoading (TolvaneAudioProcessor& processor)
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;

        // The loop stops after 2000 blocks, so a switch that never reaches waitingForImpulse ends
        // the loop instead of hanging. The caller checks the state it was left in.
        for (int i = 0; i < 2000 && processor.switchState.load() != TolvaneAudioProcessor::SwitchState::waitingForImpulse; ++i)
        {
            // processBlock writes its output into the buffer in place, so the buffer is cleared
            // each time to keep every input block silent.
            block.clear();
            processor.processBlock (block, midi);
        }
    }
};

TEST_F (ProcessorLifecycle, StoredSettingsAreReadWithinTheirLimits)
{
    // The window size is kept between 0.5 and 2.0: a stored 3.0 reads as 2.0, and 0.2 reads as
    // 0.5. A stored Brightness of -0.9 reads as -0.5. A stored TailBlockSize of 0 stays 0 in the
    // setting, while the engines fall back to 8192. No case-sound key is written, yet the feature
    // reads as enabled.
    writeProductSettings ({ { "WindowSize", 3.0 }, { "Brightness", -0.9 }, { "Contrast", 0.2 }, { "TailBlockSize", 0.0 } });
    {
        TolvaneAudioProcessor processor;
        EXPECT_DOUBLE_EQ (processor.windowSize, 2.0);
        EXPECT_FLOAT_EQ (processor.brightness, -0.5f);
        EXPECT_FLOAT_EQ (processor.contrast, 0.2f);
        EXPECT_EQ (processor.tailBlockSizeSetting, 0);
        EXPECT_TRUE (processor.caseSoundEnabled.load());
        for (auto& engine : processor.springEngines)
            EXPECT_EQ (engine.tailBlockSize.load(), 8192);
    }

    writeProductSettings ({ { "WindowSize", 0.2 }, { "Brightness", 0.0 }, { "Contrast", 0.0 }, { "TailBlockSize", 4096.0 } });
    {
        TolvaneAudioProcessor processor;
        EXPECT_DOUBLE_EQ (processor.windowSize, 0.5);
        EXPECT_EQ (processor.tailBlockSizeSetting, 4096);
        for (auto& engine : processor.springEngines)
            EXPECT_EQ (engine.tailBlockSize.load(), 4096);
    }

    // Hand-edited sizes: beyond the options' range (one that would overflow a power of two),
    // below it, and negative.
    struct Case { int stored; int setting; int engineSize; };

    // Trace of each case. 2147483647 and 1073741825 are above the options, so the setting becomes
    // 8192. 5 is below them and is raised to 32. -7 is treated like a stored 0: the setting is 0
    // and the engines use 8192.
    for (const auto& c : { Case { 2147483647, 8192, 8192 }, Case { 1073741825, 8192, 8192 }, Case { 5, 32, 32 },
                           Case { -7, 0, 8192 } })
    {
        {
            halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
            settings.setPluginInt ("TailBlockSize", c.stored, false);
            settings.savePluginSettings();
        }

        // A prepared processor is built here so that each engine must also load a model with the
        // limited size.
        auto processor = makePrepared (48000.0, 256);
        EXPECT_EQ (processor->tailBlockSizeSetting, c.setting) << c.stored;

        for (auto& engine : processor->springEngines)
        {
            EXPECT_EQ (engine.tailBlockSize.load(), c.engineSize) << c.stored;
            EXPECT_TRUE (engine.isActive.load()) << "the model loads with the limited size: " << c.stored;
            // The tail is never shorter than 512 samples. A block size of 32 gives a tail of 512,
            // and 8192 gives 8192.
            EXPECT_EQ (engine.getTailSize(), std::max (c.engineSize, 512)) << c.stored;
        }
    }
}

TEST_F (ProcessorLifecycle, DestroyingDuringAModelLoadWaitsForTheLoader)
{
    auto processor = makePrepared (48000.0, 256);
    selectModel (*processor, 8); // a long stereo response keeps the loader busy
    runUntilLoading (*processor);

    EXPECT_EQ (processor->switchState.load(), TolvaneAudioProcessor::SwitchState::waitingForImpulse);
    // The case passes if destroying the processor while switchState is waitingForImpulse does not
    // crash or fail under a sanitiser.
    processor.reset(); // must not free the engines under the running load
}

TEST_F (ProcessorLifecycle, HostStateLoadsNeverMeetARunningBlock)
{
    auto processor = makePrepared (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);

        // Each block is filled with fresh noise in the range -0.5 to 0.5, because processBlock
        // overwrote the previous block in place.
        while (! stop.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    block.setSample (channel, i, random.nextFloat() - 0.5f);

            processor->processBlock (block, midi);
            ++blocks;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (channel, i)));
        }
    });

    // Model 10 appears first and last, so loading the model that is already loaded is covered too.
    for (const int model : { 10, 5, 23, 7, 10 })
    {
        juce::XmlElement xml ("Tolvane_SETTINGS");
        xml.setAttribute ("Version", "1.3.5");
        xml.setAttribute ("SpringType", processor->springTypeNames[model]);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (xml, state);

        processor->setStateInformation (state.getData(), (int) state.getSize());
        // The index is checked right after setStateInformation returns, so each state load must
        // finish its model change within the call.
        EXPECT_EQ (processor->loadedModelIndex.load(), model);
    }

    stop = true;
    audio.join();
    // This confirms that the audio thread processed at least one block.
    EXPECT_GT (blocks.load(), 0);
}

TEST_F (ProcessorLifecycle, ARequestedReloadRebuildsTheSlotsWithTheNewTailSize)
{
    auto processor = makePrepared (48000.0, 256);
    // tailBlockSize is written straight into each engine, bypassing the stored setting, to check
    // that a reload reads it.
    for (auto& engine : processor->springEngines)
        engine.tailBlockSize = 4096;

    processor->requestSpringReload();
    settle (*processor);

    for (auto& engine : processor->springEngines)
        EXPECT_EQ (engine.getTailSize(), 4096);
    // The rebuild keeps the default model, index 0, loaded.
    EXPECT_EQ (processor->loadedModelIndex.load(), 0);
}

TEST_F (ProcessorLifecycle, SampleBlocksKeptForReuseGoBackWithTheLastInstanceAndWhenTheHostIsDone)
{
    // A host that unloads the library once its last instance is gone, and loads it again later,
    // would otherwise find a unit's worth of kept blocks left behind by every load.
    if (! halvex::SampleMemory::mapsLargeBlocks())
        GTEST_SKIP() << "every block comes from the ordinary allocator here (a sanitised build)";

    const auto switchUnit = [] (TolvaneAudioProcessor& processor, int modelIndex)
    {
        selectModel (processor, modelIndex);
        settle (processor);
    };

    auto first = makePrepared();
    auto second = makePrepared();
    switchUnit (*first, 5);
    ASSERT_GT (halvex::SampleMemory::keptBytes(), 0u) << "a switch gives the outgoing unit's blocks back for reuse";

    // The other instance's next switch may still reuse them.
    first.reset();
    // The second instance is still alive, so the kept blocks stay.
    EXPECT_GT (halvex::SampleMemory::keptBytes(), 0u);

    second.reset();
    // Once the last instance is destroyed, the kept bytes drop to zero.
    EXPECT_EQ (halvex::SampleMemory::keptBytes(), 0u);

    auto third = makePrepared();
    switchUnit (*third, 7);
    ASSERT_GT (halvex::SampleMemory::keptBytes(), 0u);
    ASSERT_NE (halvex::getPluginIdentity().releaseProcessResources, nullptr);
    // The plug-in's release hook must also drop the blocks while an instance is still alive.
    halvex::getPluginIdentity().releaseProcessResources();
    EXPECT_EQ (halvex::SampleMemory::keptBytes(), 0u);
}

TEST_F (ProcessorLifecycle, TheEditorOpensOnTheProcessor)
{
    TolvaneAudioProcessor processor;
    ASSERT_TRUE (processor.hasEditor());

    // editor is declared after processor, so it is destroyed first and never outlives the
    // processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1030);
    EXPECT_EQ (editor->getHeight(), 500);
    // The editor must use the processor's own look-and-feel object, not a copy.
    EXPECT_EQ (&editor->getLookAndFeel(), processor.lookAndFeel.get());
}

TEST_F (ProcessorLifecycle, TheIdleTimerMovesTheSwitchWhileNoAudioRuns)
{
    auto processor = makePrepared (48000.0, 256);
    selectModel (*processor, 4);

    // Blocks have stopped: after about 1.5 s the timer picks the change up, but the fade-out
    // only advances once audio runs again.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->switchState.load() != TolvaneAudioProcessor::SwitchState::idle; }, 4000));
    EXPECT_EQ (processor->switchState.load(), TolvaneAudioProcessor::SwitchState::fadingOut);

    settle (*processor);
    EXPECT_EQ (processor->currentModelIndex.load(), 4);
}
} // namespace
