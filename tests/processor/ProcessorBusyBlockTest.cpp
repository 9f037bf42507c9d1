#include "ProcessorTestSupport.h"

#include <thread>

namespace
{
using namespace tolvane::test;

struct BusyBlockCase
{
    const char* name;
    int inputs, outputs;
    float dry;   // normalised
    bool poweredOn;
};

void PrintTo (const BusyBlockCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class BlockDuringEngineWork : public ProcessorTest, public ::testing::WithParamInterface<BusyBlockCase>
{
};

// While timer 1 prepares the spring slot (the host had stopped calling), a block that arrives
// cannot take part in the engine work. It must still be the plug-in's output: no reverb, the dry
// signal at its "Dry" level, and the input untouched only when the plug-in is switched off.
TEST_P (BlockDuringEngineWork, KeepsTheDryLevelAndThePowerSwitch)
{
    const auto& testCase = GetParam();
    constexpr int longResponseModel = 8; // its preparation keeps the timer busy for a while
    auto processor = makePrepared (48000.0, 256, testCase.inputs, testCase.outputs, [&testCase] (TolvaneAudioProcessor& p)
    {
        selectModel (p, longResponseModel);
        setParameter (p, "Input", 1.0f);
        setParameter (p, "Wet", 1.0f);
        setParameter (p, "Dry", testCase.dry);
        setParameter (p, "Bypass", testCase.poweredOn ? 1.0f : 0.0f);
    });
    juce::AudioBuffer<float> silence (testCase.inputs, 4096);
    silence.clear();
    render (*processor, silence, 256); // the power crossfade ends

    const float dryGain = processor->dry->get();
    auto& engine = processor->springEngines[(size_t) processor->activeSlot.load()];
    bool blockMetTheWork = false;

    for (int attempt = 0; attempt < 5 && ! blockMetTheWork; ++attempt)
    {
        processor->noAudioTicks = 11; // no block for more than ten ticks: timer 1 does the work
        std::thread timer ([&processor] { processor->timerCallback (TolvaneAudioProcessor::engineTimerId); });

        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (! engine.isBusy.load() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();

        const auto input = makeNoise (testCase.inputs, 256, 0.5f, attempt);
        const auto output = render (*processor, input, 256);
        // The timer lets go of the work only after the slot's preparation: still busy, it held
        // the work for the whole block.
        blockMetTheWork = engine.isBusy.load();
        timer.join();

        if (! blockMetTheWork)
            continue;

        for (int channel = 0; channel < testCase.outputs; ++channel)
        {
            const int source = juce::jmin (channel, testCase.inputs - 1);

            for (int i = 0; i < 256; ++i)
            {
                const float in = input.getSample (source, i);
                ASSERT_EQ (output.getSample (channel, i), testCase.poweredOn ? in * dryGain : in)
                    << testCase.name << ", channel " << channel << ", sample " << i;
            }
        }
    }

    EXPECT_TRUE (blockMetTheWork) << "no block ever met timer 1's work";
}

INSTANTIATE_TEST_SUITE_P (Processor, BlockDuringEngineWork,
                          ::testing::Values (BusyBlockCase { "wet-only send", 2, 2, 0.0f, true },
                                             BusyBlockCase { "dry turned down", 2, 2, 0.3f, true },
                                             BusyBlockCase { "mono to stereo", 1, 2, 0.3f, true },
                                             BusyBlockCase { "mono", 1, 1, 0.3f, true },
                                             BusyBlockCase { "switched off", 2, 2, 0.3f, false }),
                          [] (const ::testing::TestParamInfo<BusyBlockCase>& caseInfo)
                          {
                              return juce::String (caseInfo.param.name)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });
} // namespace
