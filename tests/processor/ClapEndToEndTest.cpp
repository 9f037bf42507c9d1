// The product as a host meets it: the built Tolvane.clap, opened through its clap_entry.

#include "BuiltTolvaneClap.h"
#include "clap/ClapTestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
using namespace tolvane::host;
using tolvane::test::runHostFor;

// Fixture for tests that drive the built plug-in through a host: SetUp opens the library into
// `library`. Plug-ins made by create() are locals of each test body, so they are destroyed before
// the fixture and its library.
class TolvaneClap : public ::testing::Test
{
protected:
    // ASSERT_TRUE in SetUp ends the test before its body when the library did not open, and
    // `error` carries the loader's reason.
    void SetUp() override
    {
        std::string error;
        library = tolvane::test::openBuiltTolvane (error);
        ASSERT_TRUE (library->isOpen()) << error;
    }

    // Uses EXPECT rather than ASSERT because a gtest ASSERT cannot return from a function with a
    // value, so callers check for null themselves. Stereo in and out is the layout a new plug-in
    // starts with, so selectLayout is only called for others; for example, create (1, 2) asks for
    // mono in and stereo out.
    std::unique_ptr<HostedPlugin> create (uint32_t inputs = 2, uint32_t outputs = 2)
    {
        std::string error;
        auto plugin = tolvane::test::createTolvane (*library, error);
        EXPECT_NE (plugin, nullptr) << error;

        if (plugin != nullptr && (inputs != 2 || outputs != 2))
        {
            EXPECT_TRUE (plugin->selectLayout (inputs, outputs));
        }

        return plugin;
    }

    /** Processes the channels in blocks and returns the output channels. */
    static std::vector<std::vector<float>> run (HostedPlugin& plugin, std::vector<std::vector<float>> input,
                                                uint32_t numOutputs, uint32_t blockSize, const InputEvents* firstEvents = nullptr)
    {
        // The frame count comes from the first channel, so `input` needs at least one channel, and
        // every channel must be at least that long.
        const auto frames = (uint32_t) input[0].size();
        std::vector<std::vector<float>> output (numOutputs, std::vector<float> (frames));
        OutputEvents out;
        InputEvents none;

        // Splits the signal into blocks of `blockSize` with a shorter last block: 24000 frames at
        // 512 give 46 full blocks (23552 frames) and one of 448.
        for (uint32_t start = 0; start < frames; start += blockSize)
        {
            const auto size = std::min (blockSize, frames - start);
            // Each block gets pointers offset by `start`, so the plug-in reads and writes that
            // block's slice of every channel in place.
            std::vector<float*> ins, outs;
            for (auto& channel : input)
                ins.push_back (channel.data() + start);
            for (auto& channel : output)
                outs.push_back (channel.data() + start);

            // `firstEvents` goes only with the first block; later blocks get the empty list.
            // Events the plug-in emits collect in `out` and are not checked.
            const auto& events = start == 0 && firstEvents != nullptr ? *firstEvents : none;
            EXPECT_EQ (plugin.process (ins, outs, size, events, out), halvex::clap::CLAP_PROCESS_CONTINUE);
        }

        return output;
    }

    // Root mean square of `channel[start, start + length)`; `length` must be nonzero and the range
    // must lie within the channel.
    static double rms (const std::vector<float>& channel, size_t start, size_t length)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + length; ++i)
            sum += (double) channel[i] * channel[i];
        return std::sqrt (sum / (double) length);
    }

    std::unique_ptr<PluginLibrary> library;
};

// The factory must expose exactly one descriptor, and the created plug-in's parameter list is
// checked by index, so the order of parameters is part of what is tested.
TEST_F (TolvaneClap, OffersOnePluginWithTheThirtyFiveParameters)
{
    const auto* factory = library->getFactory();
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    EXPECT_STREQ (descriptor->id, "com.Marrowkind.Tolvane");
    EXPECT_STREQ (descriptor->name, "Tolvane");
    EXPECT_STREQ (descriptor->vendor, "Marrowkind");
    EXPECT_STREQ (descriptor->version, "1.3.5");

    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = plugin->parameters();
    ASSERT_EQ (parameters.size(), 35u);

    EXPECT_EQ (parameters[0].name, "Input");
    EXPECT_EQ (parameters[0].defaultText, "0.0 dB");
    EXPECT_EQ (parameters[4].name, "Spring Type");
    EXPECT_EQ (parameters[4].maxValue, 30.0);
    EXPECT_EQ (parameters[4].defaultText, "GBS (mono)");
    EXPECT_EQ (parameters[10].name, "Stereo Width");
    EXPECT_EQ (parameters[11].name, "Pre-Delay");
    EXPECT_EQ (parameters[26].name, "Bypass");
    EXPECT_EQ (parameters[26].defaultText, "on");
    EXPECT_EQ (parameters[34].name, "IR Editor Enable");

    // Values passed through the host are plain values in each parameter's range: Spring Type runs
    // 0 to 30, and its "off" text parses to choice 23.
    EXPECT_EQ (plugin->valueText (parameters[11].id, 0.5), "100ms");
    EXPECT_EQ (plugin->textToValue (parameters[4].id, "off"), std::optional<double> (23.0));
}

// The first run sends one second of silence with Dry and Noise at 0, so the impulse that follows
// comes out as wet signal only.
TEST_F (TolvaneClap, ReverberatesAndSwitchesOffBitExactly)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->activate (48000.0, 512));

    std::vector<std::vector<float>> impulse (2, std::vector<float> (24000, 0.0f));
    impulse[0][0] = impulse[1][0] = 1.0f;

    InputEvents wetOnly;
    wetOnly.addParameterValue (0, plugin->findParameter ("Dry")->id, 0.0);
    wetOnly.addParameterValue (0, plugin->findParameter ("Noise")->id, 0.0);
    run (*plugin, std::vector<std::vector<float>> (2, std::vector<float> (48000, 0.0f)), 2, 512, &wetOnly);

    const auto reverb = run (*plugin, impulse, 2, 512);
    // The window from 0.1 s to 0.2 s at 48 kHz (frames 4800 to 9599) lies well after the impulse,
    // so energy there means a tail.
    EXPECT_GT (rms (reverb[0], 4800, 4800), 1.0e-5);
    EXPECT_GT (rms (reverb[1], 4800, 4800), 1.0e-5);

    InputEvents off;
    off.addParameterValue (0, plugin->findParameter ("Bypass")->id, 0.0);
    std::vector<std::vector<float>> noise (2, std::vector<float> (24000));
    // A fixed seed makes the noise the same on every run; samples lie in [-0.5, 0.5).
    juce::Random random (2);
    for (auto& channel : noise)
        for (auto& sample : channel)
            sample = random.nextFloat() - 0.5f;

    const auto dry = run (*plugin, noise, 2, 512, &off);
    // The first 2048 frames after Bypass goes to 0 are not compared; from there on, each output
    // sample must equal its input sample exactly. ASSERT stops at the first mismatch.
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 2048; i < dry[channel].size(); ++i)
            ASSERT_EQ (dry[channel][i], noise[channel][i]) << channel << ", " << i;
}

// Both mono-input layouts must put reverb on every output channel: one channel for 1 in 1 out, two
// for 1 in 2 out. The window from 4410 to 8819 is 0.1 s to 0.2 s at 44.1 kHz.
TEST_F (TolvaneClap, MonoLayoutsReverberate)
{
    for (const auto& [ins, outs] : { std::pair { 1u, 1u }, std::pair { 1u, 2u } })
    {
        auto plugin = create (ins, outs);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->activate (44100.0, 256));

        std::vector<std::vector<float>> impulse (1, std::vector<float> (22050, 0.0f));
        impulse[0][0] = 1.0f;
        const auto output = run (*plugin, impulse, outs, 256);

        for (const auto& channel : output)
            EXPECT_GT (rms (channel, 4410, 4410), 1.0e-5) << ins << " in, " << outs << " out";
    }
}

// flush applies the parameter events without processing audio, so saveState sees 0.25 and 5.0 on
// an inactive plug-in.
TEST_F (TolvaneClap, StateTravelsThroughTheHostAndGarbageIsRefused)
{
    auto source = create();
    ASSERT_NE (source, nullptr);
    InputEvents changes;
    changes.addParameterValue (0, source->findParameter ("Pre-Delay")->id, 0.25);
    changes.addParameterValue (0, source->findParameter ("Spring Type")->id, 5.0);
    OutputEvents out;
    source->flush (changes, out);

    const auto state = source->saveState (7);
    ASSERT_TRUE (state.has_value());

    auto restored = create();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->loadState (*state, 5));
    EXPECT_DOUBLE_EQ (*restored->parameterValue (restored->findParameter ("Pre-Delay")->id), 0.25);
    EXPECT_DOUBLE_EQ (*restored->parameterValue (restored->findParameter ("Spring Type")->id), 5.0);

    // 300 bytes following (i * 37 + 11) mod 256, the same on every run. Loading them must fail and
    // leave the restored Pre-Delay at 0.25.
    std::vector<uint8_t> garbage (300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (uint8_t) (i * 37 + 11);

    EXPECT_FALSE (restored->loadState (garbage));
    EXPECT_DOUBLE_EQ (*restored->parameterValue (restored->findParameter ("Pre-Delay")->id), 0.25);
}

// A project reopened with settings away from the defaults: the host restores the state itself
// and reads the values back; hearing of the load as edits would mark the project modified.
TEST_F (TolvaneClap, AHostsOwnStateLoadReportsNoEditYetTheHostReadsTheValues)
{
    auto source = create();
    ASSERT_NE (source, nullptr);
    InputEvents changes;
    changes.addParameterValue (0, source->findParameter ("Pre-Delay")->id, 0.25);
    changes.addParameterValue (0, source->findParameter ("Spring Type")->id, 5.0);
    changes.addParameterValue (0, source->findParameter ("Input LP")->id, 0.4);
    OutputEvents out;
    source->flush (changes, out);
    const auto state = source->saveState();
    ASSERT_TRUE (state.has_value());

    // Runs once on an inactive and once on an active plug-in. The 50-iteration host run lets
    // start-up reports settle before `before` counts them.
    for (bool active : { false, true })
    {
        SCOPED_TRACE (active ? "active" : "inactive");
        auto reopened = create();
        ASSERT_NE (reopened, nullptr);

        if (active)
        {
            ASSERT_TRUE (reopened->activate (48000.0, 512));
        }

        runHostFor (*reopened, 50);
        const auto before = reopened->reports().size();

        ASSERT_TRUE (reopened->loadState (*state));
        // Longer than the processor's idle tick, which applies the values when no block runs.
        runHostFor (*reopened, 300);

        // No report may follow the load, yet the host must read every saved value back; Input LP
        // is compared within 1e-6 rather than exactly.
        EXPECT_EQ (reopened->reports().size(), before);
        EXPECT_DOUBLE_EQ (*reopened->parameterValue (reopened->findParameter ("Pre-Delay")->id), 0.25);
        EXPECT_DOUBLE_EQ (*reopened->parameterValue (reopened->findParameter ("Spring Type")->id), 5.0);
        EXPECT_NEAR (*reopened->parameterValue (reopened->findParameter ("Input LP")->id), 0.4, 1e-6);
    }
}

// The CLAP tail extension treats any value of INT32_MAX or more as an infinite tail, so that is
// the lower bound checked.
TEST_F (TolvaneClap, ReportsAnInfiniteTail)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->activate (48000.0, 256));

    const auto* tail = plugin->extension<halvex::clap::clap_plugin_tail> (halvex::clap::CLAP_EXT_TAIL);
    ASSERT_NE (tail, nullptr);
    EXPECT_GE (tail->get (&plugin->plugin()), (uint32_t) INT32_MAX);
}
} // namespace
