#include "framework/ui/desktop/WebLinks.h"
#include "ui/PresetBrowserTestSupport.h"
#include "ui/WebLinksTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST (WebLinks, OnlyPlainHttpLinksAreAccepted)
{
    struct Case
    {
        const char* link;
        bool accepted;
    };

    const Case cases[] = {
        { "https://marrowkind.com", true },
        { "https://marrowkind.com/", true },
        { "http://marrowkind.com:8080/tolvane?from=editor&v=1.3.5#top", true },
        { "HTTPS://Marrowkind.com/a_b-c.d~e/%20x;y,z+!@", true },
        { "https://www.youtube.com/@marrowkind", true },
        { "", false },
        { "#", false },
        { "marrowkind.com", false },
        { "ftp://marrowkind.com", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "--help", false },
        { "https://", false },
        { "https:///path", false },
        { "https://-marrowkind.com", false },
        { "https://user@marrowkind.com/", false },
        { "https://marrowkind.com:/", false },
        { "https://marrowkind.com:123456/", false },
        { "https://marrowkind.com/$(touch injected)", false },
        { "https://marrowkind.com/`touch injected`", false },
        { "https://marrowkind.com/$HOME", false },
        { "https://marrowkind.com/a b", false },
        { "https://marrowkind.com/\"quoted\"", false },
        { "https://marrowkind.com/'quoted'", false },
        { "https://marrowkind.com/a\\b", false },
        { "https://marrowkind.com/a|b", false },
        { "https://marrowkind.com/<b>", false },
        { "https://marrowkind.com/a\nb", false },
        { "https://marrowkind.com/%2", false },
        { "https://marrowkind.com/%zz", false },
        { "https://marrowkind.com/a(b)", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (halvex::isSafeWebLink (c.link), c.accepted) << c.link;

    EXPECT_FALSE (halvex::isSafeWebLink (juce::String::fromUTF8 ("https://marrowkind.com/caf\xc3\xa9")));
    EXPECT_TRUE (halvex::isSafeWebLink ("https://marrowkind.com/" + juce::String::repeatedString ("a", 2048 - 23)));
    EXPECT_FALSE (halvex::isSafeWebLink ("https://marrowkind.com/" + juce::String::repeatedString ("a", 2048 - 22)));
}

TEST (WebLinks, RefusedLinksNeverReachTheLauncher)
{
    tolvane::test::RecordingWebLinkLauncher launcher;
    halvex::ScopedWebLinkLauncher scope (launcher);

    EXPECT_FALSE (halvex::openWebLink ("https://marrowkind.com/$(reboot)"));
    EXPECT_FALSE (halvex::openWebLink ("#"));
    EXPECT_TRUE (launcher.opened.isEmpty());

    EXPECT_TRUE (halvex::openWebLink ("https://marrowkind.com/tolvane"));
    EXPECT_EQ (launcher.opened, juce::StringArray ("https://marrowkind.com/tolvane"));

    launcher.refuse = true;
    EXPECT_FALSE (halvex::openWebLink ("https://marrowkind.com/"));
}

TEST (WebLinks, ScopedLaunchersRestoreTheOneBefore)
{
    tolvane::test::RecordingWebLinkLauncher outer, inner;
    halvex::ScopedWebLinkLauncher outerScope (outer);

    {
        halvex::ScopedWebLinkLauncher innerScope (inner);
        halvex::openWebLink ("https://marrowkind.com/a");
    }

    halvex::openWebLink ("https://marrowkind.com/b");
    EXPECT_EQ (inner.opened, juce::StringArray ("https://marrowkind.com/a"));
    EXPECT_EQ (outer.opened, juce::StringArray ("https://marrowkind.com/b"));
}

/** Puts a stand-in "xdg-open" first in PATH that writes its arguments, one a line, to a file. */
class FakeXdgOpen
{
public:
    FakeXdgOpen() : previousPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        const auto script = temp.folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + output.getFullPathName()
                                + ".part\"\nmv \"" + output.getFullPathName() + ".part\" \"" + output.getFullPathName() + "\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        ::setenv ("PATH", (temp.folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~FakeXdgOpen() { ::setenv ("PATH", previousPath.toRawUTF8(), 1); }

    juce::String waitForArguments() const
    {
        // The launcher does not wait for the program: poll for its work.
        for (int waited = 0; waited < 5000 && ! output.existsAsFile(); waited += 10)
            juce::Thread::sleep (10);

        return output.loadFileAsString();
    }

    tolvane::test::TemporaryFolder temp;
    const juce::File output = temp.folder.getChildFile ("arguments.txt");
    const juce::String previousPath;
};

TEST (WebLinks, TheDesktopLauncherHandsTheLinkToXdgOpenAsOneArgument)
{
    FakeXdgOpen xdgOpen;

    ASSERT_TRUE (halvex::openWebLink ("https://marrowkind.com/tolvane?a=1&b=2#x"));
    EXPECT_EQ (xdgOpen.waitForArguments(), "https://marrowkind.com/tolvane?a=1&b=2#x\n");
}
} // namespace
