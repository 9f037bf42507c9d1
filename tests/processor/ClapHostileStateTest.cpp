// Hostile host state as a host delivers it to the built Tolvane.clap: the load is refused through
// the CLAP layer, nothing changes, and neither the plug-in nor the host goes down.

#include "BuiltTolvaneClap.h"
#include "support/HostileXml.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>

namespace
{
using namespace tolvane::host;

// Fixture giving each test an open library, one plug-in made from it, and the Pre-Delay id, which
// is looked up once in SetUp.
class TolvaneHostileState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        library = tolvane::test::openBuiltTolvane (error);
        ASSERT_TRUE (library->isOpen()) << error;
        plugin = tolvane::test::createTolvane (*library, error);
        ASSERT_NE (plugin, nullptr) << error;
        preDelay = plugin->findParameter ("Pre-Delay")->id;
    }

    // The plug-in is destroyed before the library it was created from is closed.
    void TearDown() override
    {
        plugin.reset();
        library.reset();
    }

    // Sets Pre-Delay through a parameter event applied by flush, with no audio block run.
    void setPreDelay (double value)
    {
        InputEvents changes;
        changes.addParameterValue (0, preDelay, value);
        OutputEvents out;
        plugin->flush (changes, out);
    }

    /** The text in the layout of JUCE's binary XML block. */
    static std::vector<uint8_t> binaryBlockOf (const juce::String& text)
    {
        // Builds the four marker bytes, then the UTF-8 length lowest byte first, then the text and
        // a closing zero that the length does not count. A 300-byte text gets the length bytes 2C
        // 01 00 00.
        const auto* utf8 = text.toRawUTF8();
        const auto length = (uint32_t) text.getNumBytesAsUTF8();
        std::vector<uint8_t> block { 0x56, 0x43, 0x32, 0x21 };

        for (int shift = 0; shift < 32; shift += 8)
            block.push_back ((uint8_t) (length >> shift));

        block.insert (block.end(), utf8, utf8 + length);
        block.push_back (0);
        return block;
    }

    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<HostedPlugin> plugin;
    halvex::clap::clap_id preDelay = 0;
};

// The saved state holds 0.25, but the live value is then moved to 0.75, so any refused load that
// still changed Pre-Delay would show.
TEST_F (TolvaneHostileState, HostileAndTruncatedStatesAreRefusedThroughTheHost)
{
    setPreDelay (0.25);
    const auto state = plugin->saveState();
    ASSERT_TRUE (state.has_value());

    setPreDelay (0.75);

    for (const auto& document : tolvane::test::hostileDocuments ("Tolvane_SETTINGS", "Pre-Delay", "0.5"))
    {
        EXPECT_FALSE (plugin->loadState (binaryBlockOf (document.text))) << document.name;
        EXPECT_DOUBLE_EQ (*plugin->parameterValue (preDelay), 0.75) << document.name;
    }

    // Three cuts of a real state; for a 1000-byte state, these are 500, 960 and 998 bytes. Each
    // must be refused, and only the uncut state afterwards brings back 0.25.
    for (const auto size : { state->size() / 2, state->size() - 40, state->size() - 2 })
    {
        EXPECT_FALSE (plugin->loadState ({ state->begin(), state->begin() + (std::ptrdiff_t) size })) << size;
        EXPECT_DOUBLE_EQ (*plugin->parameterValue (preDelay), 0.75) << size;
    }

    ASSERT_TRUE (plugin->loadState (*state));
    EXPECT_DOUBLE_EQ (*plugin->parameterValue (preDelay), 0.25);
}

TEST_F (TolvaneHostileState, OurHostEndsCleanlyAfterARefusedState)
{
    // Writes the first hostile document as a binary block to a file for the command-line host's
    // load-state command.
    const auto stateFile = juce::File (juce::SystemStats::getEnvironmentVariable ("TOLVANE_TEST_HOME", "/tmp")).getChildFile ("deep.state");
    const auto block = binaryBlockOf (tolvane::test::hostileDocuments ("Tolvane_SETTINGS", "Pre-Delay", "0.5").front().text);
    ASSERT_TRUE (stateFile.replaceWithData (block.data(), block.size()));

    // The plug-in's threads run while the host fails: it must still be torn down before exit.
    for (int run = 0; run < 3; ++run)
    {
        const auto command = std::string (TOLVANE_CLAP_HOST_TOOL) + " load-state " + TOLVANE_CLAP_PATH + " "
                             + stateFile.getFullPathName().toStdString() + " 2>&1";
        const auto result = tolvane::test::runShellCommand (command);
        const auto& output = result.output;

        // WIFEXITED is checked first because exitCode only means something for a normal exit;
        // WTERMSIG names the signal otherwise. Each of the three runs must end with code 1 and
        // report the refusal.
        ASSERT_TRUE (WIFEXITED (result.status)) << "run " << run << " ended by signal " << WTERMSIG (result.status) << "\n" << output;
        EXPECT_EQ (result.exitCode, 1) << output;

        EXPECT_NE (output.find ("refused the state"), std::string::npos) << output;
    }
}
} // namespace
