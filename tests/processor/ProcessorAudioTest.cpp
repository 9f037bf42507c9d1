/*
 * Renders audio through prepared TolvaneAudioProcessor instances and checks the output. The checks
 * cover: each model rings after an impulse; "off" and a switched-off processor pass the input
 * through; every accepted channel layout and sample rate runs; varied block sizes and random
 * automation stay finite and agree; decay and model changes reload the spring slots; and two
 * instances on one unit render exactly as one alone. makePrepared takes an optional callback that
 * sets parameters on the new instance, render feeds a buffer through in blocks of a given or drawn
 * size, and settle is called before checking what a switch has adopted.
 */
#include "ProcessorTestSupport.h"

#include <cmath>

namespace
{
using namespace tolvane::test;

// 24 ms at 48 kHz is 0.024 × 48000 = 1152 samples; the switch fade-in advances by its reciprocal
// each sample.
constexpr int twentyFourMsAt48k = 1152;

//==============================================================================
class EveryModel : public ProcessorTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (EveryModel, RingsOnAfterAnImpulse)
{
    const int model = GetParam();
    auto processor = makePrepared (48000.0, 512, 2, 2, [model] (TolvaneAudioProcessor& p)
    {
        wetOnly (p);
        selectModel (p, model);
    });

    ASSERT_EQ (processor->currentModelIndex.load(), model);
    // Half a second of input starting with an impulse, in 512-sample blocks; the tail is measured
    // over 4800 to 9600 samples.
    const auto output = render (*processor, makeImpulse (2, 48000 / 2), 512);

    ASSERT_TRUE (allFinite (output));
    // Well after the impulse, the spring still rings in both channels.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (rms (output, channel, 4800, 4800), 1.0e-5f) << processor->springTypeNames[model] << " channel " << channel;
}

// Range is half-open, so models 0 to 22 are each tested, 23 in all.
INSTANTIATE_TEST_SUITE_P (Processor, EveryModel, ::testing::Range (0, 23));

//==============================================================================
class ProcessorAudio : public ProcessorTest
{
};

TEST_F (ProcessorAudio, OffPassesTheInputWithoutReverbOrModelStages)
{
    // Renders "off" once plain and once phase-inverted, with width and noise at maximum so that
    // any model stage still running would show in the output.
    const auto renderOff = [this] (bool invertPhase)
    {
        auto processor = makePrepared (48000.0, 512, 2, 2, [invertPhase] (TolvaneAudioProcessor& p)
        {
            p.springType->setValueNotifyingHost (p.springType->getValueForText ("off"));
            setParameter (p, "Phase Invert", invertPhase ? 1.0f : 0.0f);
            setParameter (p, "Stereo Width", 1.0f);
            setParameter (p, "Noise", 1.0f);
        });

        // "off" is adopted as index modelCount, one past the last model.
        EXPECT_EQ (processor->currentModelIndex.load(), processor->sharedData->modelCount);
        return render (*processor, makeImpulse (2, 24000), 512);
    };

    const auto plain = renderOff (false);
    const auto inverted = renderOff (true);

    ASSERT_TRUE (allFinite (plain));
    // No reverb tail and no noise: once the input filters have rung out, silence.
    EXPECT_LT (rms (plain, 0, 9600, 14400), 1.0e-6f);
    // Phase inversion and width belong to the model stages, which "off" skips.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (plain.getSample (channel, i), inverted.getSample (channel, i));
}

TEST_F (ProcessorAudio, SwitchedOffPassesTheInputBitForBit)
{
    // Stereo, mono, and mono in with stereo out; in the last layout both outputs are compared with
    // input channel 0, through jmin.
    for (const auto& [ins, outs] : { std::pair { 2, 2 }, std::pair { 1, 1 }, std::pair { 1, 2 } })
    {
        auto processor = makePrepared (48000.0, 256, ins, outs);
        const auto input = makeNoise (ins, 48000 / 2, 0.5f);

        // Bypass at 0 switches the processor off; after the crossfade, checked from sample 2048,
        // the output must equal the input exactly.
        setParameter (*processor, "Bypass", 0.0f);
        const auto output = render (*processor, input, 256);

        // 20 ms of crossfade, then the input itself.
        for (int channel = 0; channel < outs; ++channel)
            for (int i = 2048; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (channel, i), input.getSample (juce::jmin (channel, ins - 1), i))
                    << ins << " in, " << outs << " out, channel " << channel << " sample " << i;

        // Switching back on brings the reverb back.
        setParameter (*processor, "Bypass", 1.0f);
        // With Bypass back at 1, an impulse must ring again between 100 and 200 ms.
        const auto back = render (*processor, makeImpulse (ins, 24000), 256);
        EXPECT_GT (rms (back, 0, 4800, 4800), 1.0e-5f);
    }
}

TEST_F (ProcessorAudio, EveryLayoutRunsTheStereoChain)
{
    for (const auto& [ins, outs] : { std::pair { 2, 2 }, std::pair { 1, 1 }, std::pair { 1, 2 } })
    {
        // Wet only, so any level measured from 100 ms on comes from the reverb tail.
        auto processor = makePrepared (48000.0, 512, ins, outs, wetOnly);
        const auto output = render (*processor, makeImpulse (ins, 24000), 512);

        ASSERT_TRUE (allFinite (output));
        // Each output channel, the second of the mono-in stereo-out layout included, must carry
        // the tail.
        for (int channel = 0; channel < outs; ++channel)
            EXPECT_GT (rms (output, channel, 4800, 4800), 1.0e-5f) << ins << " in, " << outs << " out, channel " << channel;
    }
}

TEST_F (ProcessorAudio, RejectsTwoInOneOut)
{
    // A stereo input onto a mono output is not an accepted layout.
    TolvaneAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

class EverySampleRate : public ProcessorTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (EverySampleRate, ReverbTailKeepsItsLength)
{
    const double rate = GetParam();
    // The shortest response keeps the high rates quick.
    auto processor = makePrepared (rate, 512, 2, 2, [] (TolvaneAudioProcessor& p)
    {
        wetOnlyOffline (p);
        selectModel (p, echoBox);
    });

    // A tenth of a second in samples at each rate, e.g. 4410 at 44.1 kHz and 19200 at 192 kHz; the
    // render is half a second long.
    const int tenthOfASecond = (int) (rate / 10.0);
    const auto output = render (*processor, makeImpulse (2, 5 * tenthOfASecond), 512);

    ASSERT_TRUE (allFinite (output));
    EXPECT_GT (rms (output, 0, tenthOfASecond, tenthOfASecond), 1.0e-5f) << rate;
    // caseSoundRate is 44100 divided by the host rate: 0.91875 at 48 kHz and 0.25 at 176.4 kHz.
    EXPECT_DOUBLE_EQ (processor->caseSoundRate, 44100.0 / rate);
}

INSTANTIATE_TEST_SUITE_P (Processor, EverySampleRate, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0));

TEST_F (ProcessorAudio, RandomBlockSizesGiveTheSameSoundAsFixedOnes)
{
    const auto input = makeNoise (2, 24000, 0.25f, 7);

    auto fixed = makePrepared (48000.0, 512, 2, 2, wetOnlyOffline);
    const auto reference = render (*fixed, input, 512);

    auto varied = makePrepared (48000.0, 512, 2, 2, wetOnlyOffline);
    // A fixed seed repeats the same block sizes on every run; sizes are drawn from 0 to 1024, so
    // empty blocks occur too.
    juce::Random random (3);
    // Block sizes up to twice the prepared size: longer blocks must be split, not overrun.
    const auto output = render (*varied, input, 512, [&random] { return random.nextInt ({ 0, 1025 }); });

    ASSERT_TRUE (allFinite (output));
    // The output may differ from the fixed-size render by up to 1e-4 per sample.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 1.0e-4f) << channel << ", " << i;
}

TEST_F (ProcessorAudio, RandomAutomationNeverProducesNonFiniteOutput)
{
    // Default parameters; over 300 blocks, three random parameters get random values before each
    // block.
    auto processor = makePrepared (48000.0, 256, 2, 2);
    juce::Random random (11);
    juce::MidiBuffer midi;
    auto input = makeNoise (2, 256, 1.0f);
    const auto& parameters = processor->getParameters();

    for (int block = 0; block < 300; ++block)
    {
        for (int change = 0; change < 3; ++change)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        // Blocks of 1 to 256 samples at gains up to 4, with noise seeded by the block index so the
        // run repeats exactly.
        auto buffer = makeNoise (2, 1 + random.nextInt (256), random.nextFloat() * 4.0f, block);
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }
}

TEST_F (ProcessorAudio, AModelSwitchFadesOverAndAdoptsTheModelsGain)
{
    // After the switch settles, both the playing and the loaded index are hr12, and the model
    // output gain aims at hr12's 1.3.
    auto processor = makePrepared (48000.0, 512, 2, 2, wetOnly);
    selectModel (*processor, hr12);

    settle (*processor);

    EXPECT_EQ (processor->currentModelIndex.load(), hr12);
    EXPECT_EQ (processor->loadedModelIndex.load(), hr12);
    EXPECT_FLOAT_EQ (processor->modelOutputGain.target, 1.3f);
}

TEST_F (ProcessorAudio, ChangingOnlyTheDecayReloadsBothSlots)
{
    auto processor = makePrepared (48000.0, 512, 2, 2, wetOnly);
    // A fresh instance plays from slot 1; setting only Decay to 0 must end with slot 0 both active
    // and loaded and still ringing.
    ASSERT_EQ (processor->activeSlot.load(), 1);

    setParameter (*processor, "Decay", 0.0f);
    settle (*processor);

    EXPECT_EQ (processor->activeSlot.load(), 0);
    EXPECT_EQ (processor->loadedSlot.load(), 0);
    const auto output = render (*processor, makeImpulse (2, 24000), 512);
    EXPECT_GT (rms (output, 0, 2400, 2400), 1.0e-5f);
}

TEST_F (ProcessorAudio, AFreshInstanceOnTheShortSlotHasItsReverb)
{
    // Here Decay is 0 from the start, so the instance is prepared straight onto that setting and
    // must ring without any switch.
    auto processor = makePrepared (48000.0, 512, 2, 2, [] (TolvaneAudioProcessor& p)
    {
        wetOnly (p);
        setParameter (p, "Decay", 0.0f);
    });

    const auto output = render (*processor, makeImpulse (2, 24000), 512);
    EXPECT_GT (rms (output, 0, 2400, 2400), 1.0e-5f);
}

TEST_F (ProcessorAudio, SelectingOffClearsBothSlotsAndReturningReloads)
{
    auto processor = makePrepared (48000.0, 512, 2, 2, wetOnly);

    // "off" leaves every spring engine inactive; selecting model 0 afterwards must load a response
    // again.
    processor->springType->setValueNotifyingHost (processor->springType->getValueForText ("off"));
    settle (*processor);
    for (auto& engine : processor->springEngines)
        EXPECT_FALSE (engine.isActive);

    selectModel (*processor, 0);
    settle (*processor);
    const auto output = render (*processor, makeImpulse (2, 24000), 512);
    EXPECT_GT (rms (output, 0, 4800, 4800), 1.0e-5f);
}

TEST_F (ProcessorAudio, ReturningToTheAdoptedModelDuringTheFadeOutKeepsItsReverb)
{
    auto processor = makePrepared (48000.0, 256, 2, 2, wetOnly);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    // One block after selecting model 5 the switch is fading out; going back to model 0 then must
    // leave the active slot's engine running.
    selectModel (*processor, 5);
    block.clear();
    processor->processBlock (block, midi);
    ASSERT_EQ (processor->switchState.load(), TolvaneAudioProcessor::SwitchState::fadingOut);

    selectModel (*processor, 0);
    settle (*processor);

    EXPECT_TRUE (processor->springEngines[(size_t) processor->activeSlot.load()].isActive.load());
    const auto output = render (*processor, makeImpulse (2, 24000), 256);
    EXPECT_GT (rms (output, 0, 4800, 4800), 1.0e-5f);
}

TEST_F (ProcessorAudio, ANewSampleRateReloadsTheSpringResponse)
{
    auto processor = makePrepared (48000.0, 512, 2, 2, wetOnly);
    // Slot 1's response length at 48 kHz; after preparing at 96 kHz it must be about twice as
    // long, within 4 samples.
    const auto longAt48k = processor->springEngines[1].preparedImpulseResponse.getNumSamples();

    processor->prepareToPlay (96000.0, 1024);
    settle (*processor);

    EXPECT_NEAR ((double) processor->springEngines[1].preparedImpulseResponse.getNumSamples(), 2.0 * longAt48k, 4.0);
    const auto output = render (*processor, makeImpulse (2, 48000), 1024);
    EXPECT_GT (rms (output, 0, 9600, 9600), 1.0e-5f);
}

TEST_F (ProcessorAudio, PreparationFollowsTheHostFormat)
{
    auto processor = makePrepared (48000.0, 512);

    EXPECT_EQ (processor->lastPreparedSampleRate, 48000.0);
    EXPECT_EQ (processor->lastPreparedBlockSize, 512);
    EXPECT_FLOAT_EQ (processor->switchFadeIn.step, 1.0f / twentyFourMsAt48k);
    EXPECT_DOUBLE_EQ (processor->caseSoundRate, 0.91875);

    // A zero rate and block size fall back to 44100 Hz and 256 samples, while
    // lastPreparedSampleRate keeps the last valid rate, 48000.
    processor->prepareToPlay (0.0, 0);
    EXPECT_EQ (processor->sampleRate, 44100.0);
    EXPECT_EQ (processor->blockSize, 256);
    EXPECT_EQ (processor->lastPreparedSampleRate, 48000.0);
}

TEST_F (ProcessorAudio, TheTailIsInfinite)
{
    TolvaneAudioProcessor processor;
    EXPECT_TRUE (std::isinf (processor.getTailLengthSeconds()));
}

TEST_F (ProcessorAudio, CaseSoundPlaysThroughTheSpring)
{
    auto processor = makePrepared (48000.0, 512, 2, 2, wetOnly);
    // The trigger sets caseSoundIndex to 1; on silent input the sound must be heard and must have
    // finished within the 24000 rendered samples.
    processor->triggerCaseSound (0.5f);

    EXPECT_EQ (processor->caseSoundIndex.load(), 1);
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    const auto output = render (*processor, silence, 512);

    EXPECT_FALSE (processor->caseSoundPlaying.load());
    EXPECT_GT (rms (output, 0, 0, 24000), 1.0e-5f);
}
} // namespace

TEST_F (ProcessorAudio, ANonFiniteInputSampleDoesNotSilenceTheChainForEver)
{
    auto processor = makePrepared (48000.0, 512, 2, 2, [] (TolvaneAudioProcessor& p)
    {
        // Full compression; one NaN and one infinity go in, and the chain must then recover to
        // finite, audible output in the second half of a one-second render.
        setParameter (p, "Compress", 1.0f);
    });

    auto poisoned = makeNoise (2, 4800, 0.5f);
    poisoned.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 200, std::numeric_limits<float>::infinity());
    render (*processor, poisoned, 512);

    const auto after = render (*processor, makeNoise (2, 48000, 0.5f, 7), 512);

    EXPECT_TRUE (allFinite (after));
    EXPECT_GT (rms (after, 0, 24000, 24000), 1.0e-4f);
}

namespace
{
// Instances on the same unit share its response, spectra and noise recording: each must still
// render exactly what an instance alone renders, also once the other has gone.
TEST_F (ProcessorAudio, TwoInstancesOnOneUnitRenderAsOneAlone)
{
    const auto input = makeNoise (2, 48000, 0.5f, 8);
    // Each call makes a separate instance with the same settings.
    const auto make = [this]
    {
        // The noise starts at a random point of its recording: off, so renders compare exactly.
        return makePrepared (48000.0, 256, 2, 2, [] (TolvaneAudioProcessor& p) { wetOnlyOffline (p); });
    };

    const auto alone = render (*make(), input, 256);

    auto first = make();
    auto second = make();
    const int slot = first->activeSlot.load();
    ASSERT_EQ (second->activeSlot.load(), slot);
    // Both instances on the same slot share one raw impulse response, the very same object.
    EXPECT_EQ (&first->springEngines[(size_t) slot].getRawImpulseResponse(),
               &second->springEngines[(size_t) slot].getRawImpulseResponse());

    const auto fromFirst = render (*first, input, 256);
    // The first instance is destroyed before the second renders, so the shared data must serve the
    // survivor unchanged.
    first.reset();
    const auto fromSecond = render (*second, input, 256);

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Bit-for-bit equality with the lone render, for both instances and every sample.
            ASSERT_EQ (fromFirst.getSample (channel, i), alone.getSample (channel, i)) << "channel " << channel << ", sample " << i;
            ASSERT_EQ (fromSecond.getSample (channel, i), alone.getSample (channel, i)) << "channel " << channel << ", sample " << i;
        }
    }

    EXPECT_GT (rms (alone, 0, 24000, 24000), 1.0e-3f);
}
} // namespace
