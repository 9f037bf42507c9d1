// clap-host show: the product's editor opened by our command-line host in an X11 window of its
// own, as a host opens it, and written as a picture. Each runs on a private Xvfb display with
// openbox (tools/setup.sh installs both); without them the tests are skipped.

#include "framework/settings/GlobalSettings.h"
#include "support/ShellCommand.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
using tolvane::test::CommandResult;
using tolvane::test::runShellCommand;

// Each command runs on an X server of its own, with a window manager: a show moves the pointer,
// clicks and takes the focus, which on a shared display would close the menus of other tests'
// windows and let their windows catch its clicks.
// `within` runs the host inside another command (unshare, say).
CommandResult runHost (const std::string& arguments, const std::string& within = {})
{
    const auto command = std::string ("\"" TOLVANE_ON_PRIVATE_DISPLAY "\" ") + within + " \"" TOLVANE_CLAP_HOST_TOOL "\" " + arguments + " 2>&1";
    return runShellCommand (command);
}

/** Not blank: the window's artwork has many colours and no one colour covers most of it. */
void expectPainted (const juce::Image& picture)
{
    std::map<juce::uint32, int> counts;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            ++counts[picture.getPixelAt (x, y).getARGB()];

    int mostCommon = 0;
    for (const auto& [colour, count] : counts)
        mostCommon = std::max (mostCommon, count);

    EXPECT_GT (counts.size(), 100u);
    EXPECT_LT (mostCommon, picture.getWidth() * picture.getHeight() / 2);
}

class ClapHostShow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::system ("command -v xvfb-run >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs xvfb-run and openbox";
    }

    static juce::File screenshotFile()
    {
        return juce::File (juce::String (std::getenv ("TOLVANE_TEST_HOME"))).getChildFile ("show.png");
    }

    static juce::Image show (const std::string& options, const std::string& within = {})
    {
        screenshotFile().deleteFile();
        const auto result = runHost ("show \"" TOLVANE_CLAP_PATH "\" --screenshot \"" + screenshotFile().getFullPathName().toStdString()
                                     + "\" " + options, within);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return juce::ImageFileFormat::loadFrom (screenshotFile());
    }
};

TEST_F (ClapHostShow, WritesThePaintedEditorAtItsSize)
{
    const auto picture = show ("");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1030);
    EXPECT_EQ (picture.getHeight(), 500);
    expectPainted (picture);
}

// A host in an IPC namespace of its own (a sandbox), or on a remote display: the server cannot
// attach the plug-in's shared memory. JUCE's own check must learn that, or the editor stays blank,
// and the errors its check leaves behind must not reach the host, which keeps Xlib's handler and
// would end. When they come depends on a race, so each loop runs twice.
TEST_F (ClapHostShow, AHostWhoseServerCannotReachItsSharedMemorySurvivesAndSeesTheEditor)
{
    if (std::system ("unshare --ipc true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this machine does not permit a new IPC namespace";

    for (const char* loop : { "", "--no-fd-support", "--no-timer-support --no-fd-support" })
    {
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE (std::string (loop) + ", run " + std::to_string (run + 1));
            const auto picture = show (loop, "unshare --ipc");
            ASSERT_TRUE (picture.isValid());
            expectPainted (picture);
        }
    }
}

TEST_F (ClapHostShow, ClicksReachTheEditor)
{
    // The editor opens at the stored scale; a double-click on its resize corner returns it to
    // the canvas size, and the host's window follows the editor's request.
    {
        halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
        settings.setPluginDouble ("WindowSize", 0.75, true);
    }

    const auto picture = show ("--click 1024,494 --click 1024,494");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1030);
    EXPECT_EQ (picture.getHeight(), 500);
}

TEST_F (ClapHostShow, EveryKindOfHostLoopOpensPaintsClicksResizesAndCloses)
{
    // Its timer and descriptors, its timer alone, or neither (our own message thread): the
    // editor lives in each, and the double-click's resize reaches the host in each.
    for (const char* loop : { "", "--no-fd-support", "--no-timer-support --no-fd-support" })
    {
        SCOPED_TRACE (loop);

        {
            halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
            settings.setPluginDouble ("WindowSize", 0.75, true);
        }

        const auto picture = show (std::string (loop) + " --click 1024,494 --click 1024,494");
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), 1030);
        EXPECT_EQ (picture.getHeight(), 500);
    }
}

TEST_F (ClapHostShow, TheEditButtonShowsTheLoadedResponse)
{
    // The host runs the plug-in's audio while the editor is open, so the unit loads and the
    // edit overlay (over the picture, 288, 103, 375 x 167) shows its response's waveform.
    const auto isWaveform = [] (juce::Colour c)
    {
        const juce::Colour grey (0xff828486);
        return std::abs (c.getRed() - grey.getRed()) < 40 && std::abs (c.getGreen() - grey.getGreen()) < 40
            && std::abs (c.getBlue() - grey.getBlue()) < 40;
    };

    int attack = 0, dark = 0;

    // A loaded machine may take a while to load the unit: clicks on the empty panel below the
    // knobs first give it more time before the edit button is pressed.
    for (const int waitingClicks : { 0, 8, 40 })
    {
        std::string clicks;

        for (int i = 0; i < waitingClicks; ++i)
            clicks += "--click 500,492 ";

        const auto picture = show (clicks + "--click 303,87");
        ASSERT_TRUE (picture.isValid());
        attack = dark = 0;

        for (int y = 110; y < 265; ++y)
        {
            for (int x = 292; x < 320; ++x)
                attack += isWaveform (picture.getPixelAt (x, y)) ? 1 : 0;

            for (int x = 400; x < 600; x += 5)
                dark += picture.getPixelAt (x, y).getBrightness() < 0.15f ? 1 : 0;
        }

        if (attack > 200)
            break;
    }

    EXPECT_GT (attack, 200) << "the response's first columns stand out from its zero line";
    EXPECT_GT (dark, 155 * 40 * 8 / 10) << "the overlay's dark fill covers the picture";
}

TEST_F (ClapHostShow, RefusesMalformedClicksAndUnknownParameters)
{
    EXPECT_EQ (runHost ("show \"" TOLVANE_CLAP_PATH "\" --click 5").exitCode, 2);
    EXPECT_EQ (runHost ("show \"" TOLVANE_CLAP_PATH "\" --hold -1").exitCode, 2);
    EXPECT_EQ (runHost ("show \"" TOLVANE_CLAP_PATH "\" --hold soon").exitCode, 2);
    EXPECT_EQ (runHost ("show \"" TOLVANE_CLAP_PATH "\" --set NoSuchParameter=1").exitCode, 1);
}
} // namespace
