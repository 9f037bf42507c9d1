// The built test .clap as hosts meet it: opened with dlopen, driven through our command-line
// host, and scanned by a third-party host when one is installed.

#include "ClapTestSupport.h"
#include "support/ShellCommand.h"
#include "WavFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tolvane::test
{
namespace
{
// Both paths are fixed at build time, and every test here opens the same built .clap.
const std::string pluginPath = TOLVANE_CLAP_TEST_PLUGIN;
const std::string hostTool = TOLVANE_CLAP_HOST_TOOL;

// Files go under TOLVANE_TEST_HOME when it is set, else /tmp, so "x.wav" becomes "/tmp/x.wav";
// tests that reuse a name overwrite each other's file.
std::string workFile (const std::string& name)
{
    const char* home = std::getenv ("TOLVANE_TEST_HOME");
    return std::string (home != nullptr ? home : "/tmp") + "/" + name;
}

/** Runs our host tool; `environment` ("NAME=value ...") is set for it alone. The output holds
    what it wrote to stdout and stderr, or to stderr alone. */
CommandResult run (const std::string& arguments, const std::string& environment = {}, bool errorsOnly = false)
{
    // The order of the redirections matters: "2>&1 >/dev/null" first points stderr at the captured
    // stdout and then discards stdout, so only stderr is kept. The environment prefix applies its
    // variables to this one command alone.
    return runShellCommand (environment + " " + hostTool + " " + arguments + (errorsOnly ? " 2>&1 >/dev/null" : " 2>&1"));
}

// A missing or unreadable file gives an empty vector, which the lifecycle checks compare against
// the log text they expect.
std::vector<uint8_t> readBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// A failed read is a non-fatal failure that returns an empty WavContent, so callers check the
// channel count before indexing.
host::WavContent readOutput (const std::string& path)
{
    std::string error;
    auto wav = host::readWav (path, error);
    EXPECT_TRUE (wav.has_value()) << error;
    return wav.value_or (host::WavContent {});
}

// Failing to open is non-fatal here; callers assert on the factory or the plugin they get from it.
host::PluginLibrary openBuiltPlugin()
{
    std::string error;
    auto library = host::PluginLibrary::open (pluginPath, error);
    EXPECT_TRUE (library.isOpen()) << error;
    return library;
}
} // namespace

// Entry and factory -----------------------------------------------------------------------------

TEST (ClapEntry, ExportsOnlyTheEntryAndSurvivesAnyInitOrder)
{
    // RTLD_NOW resolves every symbol at once, so a missing symbol fails here and not mid-test. The
    // two dlsym checks make sure JUCE's createPluginFilter is exported under neither its plain nor
    // its mangled name.
    void* handle = dlopen (pluginPath.c_str(), RTLD_LOCAL | RTLD_NOW);
    ASSERT_NE (handle, nullptr) << dlerror();
    EXPECT_EQ (dlsym (handle, "createPluginFilter"), nullptr);
    EXPECT_EQ (dlsym (handle, "_Z18createPluginFilterv"), nullptr);

    const auto* entry = static_cast<const clap::clap_plugin_entry*> (dlsym (handle, "clap_entry"));
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->clap_version.major, 1u);
    EXPECT_EQ (entry->clap_version.minor, 2u);
    EXPECT_EQ (entry->clap_version.revision, 7u);

    // A deinit before any init, a repeated init, and extra deinits must all be accepted without
    // crashing.
    entry->deinit();
    entry->deinit();
    ASSERT_TRUE (entry->init (pluginPath.c_str()));
    ASSERT_TRUE (entry->init (pluginPath.c_str()));
    entry->deinit();

    // Only the exact plugin-factory id yields a factory; a null id, an empty id, a near miss and
    // the preset-discovery factory all get null.
    EXPECT_EQ (entry->get_factory (nullptr), nullptr);
    EXPECT_EQ (entry->get_factory (""), nullptr);
    EXPECT_EQ (entry->get_factory ("clap.plugin-factory.x"), nullptr);
    EXPECT_EQ (entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_NE (entry->get_factory ("clap.plugin-factory"), nullptr);

    entry->deinit();
    entry->deinit();
    dlclose (handle);
}

TEST (ClapFactory, OffersExactlyOneDescriptorAndCreatesOnlyIt)
{
    const auto library = openBuiltPlugin();
    const auto* factory = library.getFactory();
    ASSERT_NE (factory, nullptr);
    // With exactly one plugin, index 1 is one past the end and must be refused.
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, "com.Marrowkind.Tolvane");
    EXPECT_STREQ (d->name, "Tolvane");
    EXPECT_STREQ (d->vendor, "Marrowkind");
    EXPECT_STREQ (d->version, "1.3.5");
    EXPECT_EQ (d->clap_version.minor, 2u);
    ASSERT_NE (d->features, nullptr);
    EXPECT_STREQ (d->features[0], "audio-effect");
    EXPECT_EQ (d->features[1], nullptr);

    HostedInstance hosted (openBuiltPlugin());
    ASSERT_NE (hosted.plugin, nullptr);

    clap::clap_host host {};
    host.clap_version = clap::CLAP_VERSION;

    // A suffix, a dropped letter, a change of case or an empty string each fail: ids are matched
    // exactly and case-sensitively.
    for (const char* id : { "com.Marrowkind.Tolvane2", "com.Marrowkind.Tolvan", "com.marrowkind.tolvane", "" })
        EXPECT_EQ (factory->create_plugin (factory, &host, id), nullptr) << id;

    EXPECT_EQ (factory->create_plugin (factory, &host, nullptr), nullptr);
    // A null host is refused even with the right id.
    EXPECT_EQ (factory->create_plugin (factory, nullptr, "com.Marrowkind.Tolvane"), nullptr);

    // Created but never initialised, then destroyed: what a scanner may do.
    const auto* bare = factory->create_plugin (factory, &host, "com.Marrowkind.Tolvane");
    ASSERT_NE (bare, nullptr);
    EXPECT_EQ (bare->get_extension (bare, "clap.params"), nullptr);
    bare->destroy (bare);
}

// The command-line host -------------------------------------------------------------------------

TEST (ClapHostTool, ListsDescriptorExtensionsAndParameters)
{
    const auto result = run ("list " + pluginPath);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (const char* expected : { "id: com.Marrowkind.Tolvane", "name: Tolvane", "vendor: Marrowkind", "version: 1.3.5",
                                  "features: audio-effect\n", "clap.audio-ports\n", "clap.audio-ports-config\n",
                                  "clap.params\n", "clap.state\n", "clap.latency\n", "clap.tail\n", "clap.render\n",
                                  "clap.note-ports\n", "clap.note-name\n", "clap.track-info/1\n", "clap.timer-support\n",
                                  "clap.posix-fd-support\n", "clap.gui\n", "\"Mono to stereo\" 1 -> 2", "tail: infinite",
                                  "latency: 0",
                                  "name=\"Mode\" min=0 max=2 default=0 default-text=\"Clean\" flags=stepped,enum,automatable" })
        EXPECT_NE (result.output.find (expected), std::string::npos) << expected << "\n" << result.output;

    // The id the listing shows must be the JUCE hash of the parameter name cast to clap_id; a
    // negative int hash wraps to a large unsigned number.
    const auto gainId = std::to_string (static_cast<clap::clap_id> (juce::String ("Gain").hashCode()));
    EXPECT_NE (result.output.find ("id=" + gainId + " name=\"Gain\""), std::string::npos);
}

TEST (ClapHostTool, RendersEveryLayoutWithFiniteOutput)
{
    struct Case
    {
        const char* layout;
        int outputs;
    };

    // Each layout is inputs x outputs: 1x2 is the mono-to-stereo configuration, and its second
    // output must match the mono input too.
    for (auto [layout, outputs] : { Case { "1x1", 1 }, Case { "1x2", 2 }, Case { "2x2", 2 } })
    {
        SCOPED_TRACE (layout);
        const auto out = workFile (std::string ("layout-") + layout + ".wav");
        const auto result = run ("render " + pluginPath + " " + out + " --layout " + layout
                                 + " --signal noise --seconds 0.2 --rate 44100 --block 256 --random-blocks 9 --set Gain=-6 --set Mode=Half");
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto wav = readOutput (out);
        ASSERT_EQ (static_cast<int> (wav.channels.size()), outputs);
        EXPECT_EQ (wav.sampleRate, 44100.0);
        // 0.2 s at 44100 Hz is 8820 frames, which must hold whatever block sizes the tool used.
        EXPECT_EQ (wav.channels[0].size(), 8820u);

        // This relies on generateSignal giving the same noise here as it gave inside the host
        // tool.
        const auto input = host::generateSignal ("noise", 1, 8820, 44100.0);
        // Gain=-6 dB is about 0.501, and the test takes Mode=Half to halve it to about 0.2506;
        // each output sample must equal input channel 0 times this, within 1e-6.
        const float gain = juce::Decibels::decibelsToGain (-6.0f) * 0.5f;

        for (auto& channel : wav.channels)
            for (size_t i = 0; i < channel.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (channel[i]));
                ASSERT_NEAR (channel[i], (*input)[0][i] * gain, 1e-6) << i;
            }
    }
}

TEST (ClapHostTool, AppliesChangesAtTheirFrame)
{
    const auto out = workFile ("automation.wav");
    // Both changes fall inside blocks, not on block edges, so they must be applied at the exact
    // frame and not at the start of the next block.
    const auto result = run ("render " + pluginPath + " " + out + " --signal dc --seconds 0.05 --block 512 --random-blocks 3"
                             " --at 1000:Invert=On --at 1500:Mode=Silent");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto wav = readOutput (out);
    ASSERT_EQ (wav.channels.size(), 2u);

    // Only channel 1 is checked: 0.5 up to frame 999, -0.5 from Invert at 1000, and 0 from
    // Mode=Silent at 1500.
    for (size_t i = 0; i < wav.channels[1].size(); ++i)
        ASSERT_FLOAT_EQ (wav.channels[1][i], i < 1000 ? 0.5f : i < 1500 ? -0.5f : 0.0f) << i;
}

TEST (ClapHostTool, StateFilesRoundTripAndGarbageIsRefused)
{
    const auto first = workFile ("first.state");
    const auto second = workFile ("second.state");
    // Saving and loading use different chunk sizes, 5 and 1, yet the re-saved state must match the
    // first byte for byte.
    auto result = run ("save-state " + pluginPath + " " + first + " --set Gain=3 --set Mode=Silent --set Invert=On --chunk 5");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    result = run ("load-state " + pluginPath + " " + first + " --chunk 1 --save-state " + second);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (readBytes (first), readBytes (second));
    // Without this check, two missing files would also compare equal as empty vectors.
    EXPECT_NE (readBytes (first), std::vector<uint8_t> {});

    // A state loaded before rendering sets the sound: Mode Silent mutes the output.
    const auto out = workFile ("from-state.wav");
    result = run ("render " + pluginPath + " " + out + " --signal sine --seconds 0.05 --load-state " + first);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto muted = readOutput (out);
    ASSERT_FALSE (muted.channels.empty());

    for (float sample : muted.channels[0])
        ASSERT_EQ (sample, 0.0f);

    const auto garbage = workFile ("garbage.state");
    {
        std::ofstream file (garbage, std::ios::binary);
        // The fixed seed makes the 200 garbage bytes the same on every run.
        std::mt19937 random (5);
        for (int i = 0; i < 200; ++i)
            file.put (static_cast<char> (random()));
    }
    result = run ("load-state " + pluginPath + " " + garbage);
    EXPECT_NE (result.exitCode, 0);
    EXPECT_NE (result.output.find ("refused"), std::string::npos) << result.output;
}

TEST (ClapHostTool, EveryFailureDestroysThePluginBeforeExiting)
{
    const auto garbage = workFile ("refused.state");
    std::ofstream (garbage, std::ios::binary) << "not a state at all";
    const auto log = workFile ("lifecycle.log");
    // Writing into a folder that does not exist fails only after the plugin has been created,
    // which tests cleanup on a late failure.
    const std::string missingFolder = "/nonexistent-clap-host-folder/";

    struct FailureCase
    {
        const char* name;
        std::string arguments;
    };

    const FailureCase cases[] = {
        { "refused state", "load-state " + pluginPath + " " + garbage },
        { "refused state before rendering", "render " + pluginPath + " " + workFile ("x.wav") + " --load-state " + garbage },
        { "missing state file", "load-state " + pluginPath + " " + workFile ("missing.state") },
        { "unknown parameter", "render " + pluginPath + " " + workFile ("x.wav") + " --set Nothing=1" },
        { "unwritable output after rendering", "render " + pluginPath + " " + missingFolder + "out.wav --seconds 0.01" },
        { "unwritable state file", "save-state " + pluginPath + " " + missingFolder + "out.state" },
    };

    for (const auto& c : cases)
    {
        // The log is removed so that each case's lines are its own; the variable makes the test
        // plugin write "created" and "destroyed" to it.
        std::filesystem::remove (log);
        const auto result = run (c.arguments, "CLAP_TEST_PLUGIN_LIFECYCLE_LOG=" + log);

        EXPECT_NE (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_NE (result.output.find ("clap-host: "), std::string::npos) << c.name << ": " << result.output;

        const auto lines = readBytes (log);
        // Each failure path must create the plugin exactly once and destroy it before exiting.
        EXPECT_EQ (std::string (lines.begin(), lines.end()), "created\ndestroyed\n") << c.name;
    }
}

TEST (ClapHostTool, RefusesWhatItsCommandDoesNotTakeBeforeLoadingThePlugin)
{
    const auto out = workFile ("refused.wav");
    const auto state = workFile ("refused.state");
    const auto log = workFile ("refused-lifecycle.log");

    struct RefusalCase
    {
        std::string arguments;
        const char* named; // what the message must name
    };

    const RefusalCase cases[] = {
        { "render " + pluginPath + " " + out + " --sett Input=3", "--sett" },
        { "render " + pluginPath + " " + out + " --set Gain=3 --offlin", "--offlin" },
        { "render " + pluginPath + " " + out + " --offline 3", "3" },
        { "render " + pluginPath + " " + out + " --seconds", "--seconds" },
        { "render " + pluginPath + " " + out + " --seconds --offline", "--seconds" },
        { "render " + pluginPath + " " + out + " --seconds 1 --seconds 2", "--seconds" },
        { "render " + pluginPath + " " + out + " --chunk 5", "--chunk" },
        { "render " + pluginPath + " " + out + " --instances 2", "--instances" },
        { "save-state " + pluginPath + " " + state + " --offline", "--offline" },
        { "save-state " + pluginPath + " " + state + " --signal noise", "--signal" },
        { "load-state " + pluginPath + " " + state + " --set Gain=3", "--set" },
        { "list " + pluginPath + " --offline", "--offline" },
        { "list " + pluginPath + " " + out, out.c_str() },
        { "show " + pluginPath + " --seconds 1", "--seconds" },
        { "memory " + pluginPath + " --set Gain=3", "--set" },
        { "soak " + pluginPath + " --editor", "--editor" },
        { "reload " + pluginPath + " --instances 2", "--instances" },
        { "reload " + pluginPath + " --cycles", "--cycles" },
        { "frobnicate " + pluginPath, "frobnicate" },
        { "--log -x list " + pluginPath, "-x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments);
        std::filesystem::remove (out);
        std::filesystem::remove (state);
        std::filesystem::remove (log);
        // Only stderr is captured, so each refusal message must go to stderr.
        const auto result = run (c.arguments, "CLAP_TEST_PLUGIN_LIFECYCLE_LOG=" + log, true);

        // Exit code 2 marks a command-line refusal, as in ReportsUsageAndBadInput.
        EXPECT_EQ (result.exitCode, 2) << result.output;
        EXPECT_NE (result.output.find ("clap-host: "), std::string::npos) << result.output;
        EXPECT_NE (result.output.find (c.named), std::string::npos) << result.output;
        EXPECT_FALSE (std::filesystem::exists (out));
        EXPECT_FALSE (std::filesystem::exists (state));
        // No log file means no plugin was created: arguments are checked before the plugin is
        // loaded.
        EXPECT_FALSE (std::filesystem::exists (log)) << "a plug-in was created";
    }

    // The common options go with every command, and a flag takes no value from the next word.
    const auto result = run ("render " + pluginPath + " --log --no-host-loop " + out + " --offline --seconds 0.01 --id com.Marrowkind.Tolvane");
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (std::filesystem::exists (out));
}

TEST (ClapHostTool, ReloadCyclesLoadRunAndUnloadThePluginEachTime)
{
    const auto log = workFile ("reload-lifecycle.log");
    std::filesystem::remove (log);
    const auto result = run ("reload " + pluginPath + " --cycles 3 --seconds 0.05 --block 256", "CLAP_TEST_PLUGIN_LIFECYCLE_LOG=" + log);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::istringstream lines (result.output);
    std::string line;
    int cycle = 0;

    while (std::getline (lines, line))
        if (line.rfind ("cycle", 0) == 0)
        {
            ++cycle;
            // rfind with position 0 is a starts-with test: line N must begin "cycle   N unloaded
            // VmRSS ", with N counting 1, 2, 3, and must carry a size in MB.
            EXPECT_EQ (line.rfind ("cycle   " + std::to_string (cycle) + " unloaded  VmRSS ", 0), 0u) << line;
            EXPECT_NE (line.find (" MB"), std::string::npos) << line;
        }

    EXPECT_EQ (cycle, 3) << result.output;

    const auto events = readBytes (log);
    // Three cycles mean three create and destroy pairs, in order, with none left over.
    EXPECT_EQ (std::string (events.begin(), events.end()), "created\ndestroyed\ncreated\ndestroyed\ncreated\ndestroyed\n");
}

TEST (ClapHostTool, WorksWithoutTheHostsMainLoopServices)
{
    const auto out = workFile ("no-loop.wav");
    const auto result = run ("render " + pluginPath + " " + out + " --no-host-loop --signal impulse --seconds 0.01 --offline");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto wav = readOutput (out);
    ASSERT_FALSE (wav.channels.empty());
    // A nonzero first sample shows that audio was processed when the host offers none of its
    // main-loop services.
    EXPECT_FLOAT_EQ (wav.channels[0][0], 0.5f);
}

TEST (ClapHostTool, ReportsUsageAndBadInput)
{
    // A missing command and a render without an output file are usage errors (2); the other bad
    // inputs need only a nonzero exit code.
    EXPECT_EQ (run ("").exitCode, 2);
    EXPECT_EQ (run ("render " + pluginPath).exitCode, 2);
    EXPECT_NE (run ("list /nonexistent.clap").exitCode, 0);
    EXPECT_NE (run ("render " + pluginPath + " " + workFile ("x.wav") + " --set Nothing=1").exitCode, 0);
    // 2x1 is not one of the offered layouts, so rendering with it must fail.
    EXPECT_NE (run ("render " + pluginPath + " " + workFile ("x.wav") + " --layout 2x1").exitCode, 0);
}

// A third-party host ----------------------------------------------------------------------------

TEST (ClapThirdPartyHost, QtractorsScannerFindsThePlugin)
{
    const std::string scanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

    if (! std::filesystem::exists (scanner))
        GTEST_SKIP() << "qtractor is not installed";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The skip applies only to sanitized builds; other builds always run the scan.
    GTEST_SKIP() << "a sanitized plug-in cannot load into the scanner's unsanitized process";
#endif

    // The scanner reads "CLAP:<path>" lines from stdin; its stderr is dropped so that only its
    // report is searched.
    const auto output = runShellCommand ("echo 'CLAP:" + pluginPath + "' | " + scanner + " 2>/dev/null").output;

    // Type, name, audio ins:outs, midi ins:outs, params ins:outs, hints, path.
    EXPECT_NE (output.find ("CLAP|Tolvane|2:2|0:0|4:0|"), std::string::npos) << output;
    // The GUI hint shows the scanner found the gui extension.
    EXPECT_NE (output.find ("GUI"), std::string::npos) << output;
    EXPECT_NE (output.find (pluginPath), std::string::npos) << output;
}
} // namespace tolvane::test
