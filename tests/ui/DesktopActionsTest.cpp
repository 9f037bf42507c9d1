#include "framework/ui/desktop/DesktopActions.h"
#include "framework/ui/desktop/DetachedLauncher.h"
#include "framework/ui/desktop/FreedesktopTrash.h"
#include "ui/PresetBrowserTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using halvex::FreedesktopTrash;

// 3 May 2024, 14:05:09 local time.
const juce::Time deletionTime (2024, 4, 3, 14, 5, 9, 0, true);

int permissionsOf (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

class TrashTest : public ::testing::Test
{
protected:
    juce::File makeFile (const juce::String& relativePath, const juce::String& content = "preset")
    {
        auto file = temp.folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    tolvane::test::TemporaryFolder temp;
    FreedesktopTrash trash { temp.folder.getChildFile ("data/Trash") };
};

TEST (TrashLocation, FollowsXdgDataHomeElseHome)
{
    struct Case
    {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };

    const Case cases[] = {
        { "/data/me", "/home/me", "/data/me/Trash" },
        { "", "/home/me", "/home/me/.local/share/Trash" },
        { "relative/data", "/home/me", "/home/me/.local/share/Trash" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FreedesktopTrash::homeTrashFolderFor (c.xdgDataHome, c.home).getFullPathName(), c.expected) << c.xdgDataHome;

    EXPECT_EQ (FreedesktopTrash::forCurrentUser().getFolder(),
               juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Trash"));
}

TEST (TrashInfo, PathIsUrlEncodedAndDateIsLocalTime)
{
    EXPECT_EQ (FreedesktopTrash::encodePath (juce::String::fromUTF8 ("/home/me/My Presets/Warm #1 100%\xc3\xa9~_-.mkp")),
               "/home/me/My%20Presets/Warm%20%231%20100%25%C3%A9~_-.mkp");
    EXPECT_EQ (FreedesktopTrash::makeTrashInfo ("/p/a b.mkp", deletionTime),
               "[Trash Info]\nPath=/p/a%20b.mkp\nDeletionDate=2024-05-03T14:05:09\n");
}

TEST (TrashInfo, NamesOnCollision)
{
    EXPECT_EQ (FreedesktopTrash::candidateName ("Warm.mkp", 1), "Warm.mkp");
    EXPECT_EQ (FreedesktopTrash::candidateName ("Warm.mkp", 2), "Warm.2.mkp");
    EXPECT_EQ (FreedesktopTrash::candidateName ("a.b.mkp", 3), "a.b.3.mkp");
    EXPECT_EQ (FreedesktopTrash::candidateName ("Folder", 2), "Folder.2");
    EXPECT_EQ (FreedesktopTrash::candidateName (".hidden", 2), ".hidden.2");
}

TEST_F (TrashTest, MissingTrashIsCreatedAndTheOriginRecorded)
{
    const auto file = makeFile ("My Presets/Warm Room.mkp", "warm");
    ASSERT_FALSE (trash.getFolder().exists());

    const auto result = trash.moveToTrash (file, deletionTime);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trash.getFilesFolder().getChildFile ("Warm Room.mkp").loadFileAsString(), "warm");
    EXPECT_EQ (trash.getInfoFolder().getChildFile ("Warm Room.mkp.trashinfo").loadFileAsString(),
               "[Trash Info]\nPath=" + FreedesktopTrash::encodePath (file.getFullPathName())
                   + "\nDeletionDate=2024-05-03T14:05:09\n");
    EXPECT_TRUE (trash.getInfoFolder().getChildFile ("Warm Room.mkp.trashinfo").loadFileAsString().contains ("My%20Presets/Warm%20Room.mkp"));

    for (const auto& folder : { trash.getFolder(), trash.getFilesFolder(), trash.getInfoFolder() })
        EXPECT_EQ (permissionsOf (folder), 0700) << folder.getFullPathName();
}

TEST_F (TrashTest, SameNameGetsAFreeNameAndEachItsOwnInfo)
{
    const auto first = makeFile ("one/Warm.mkp", "first");
    const auto second = makeFile ("two/Warm.mkp", "second");
    const auto third = makeFile ("three/Warm.mkp", "third");

    // An item without its info file (left by another program) still blocks its name.
    trash.getFilesFolder().createDirectory();
    trash.getFilesFolder().getChildFile ("Warm.2.mkp").replaceWithText ("orphan");

    ASSERT_TRUE (trash.moveToTrash (first, deletionTime).wasOk());
    ASSERT_TRUE (trash.moveToTrash (second, deletionTime).wasOk());
    ASSERT_TRUE (trash.moveToTrash (third, deletionTime).wasOk());

    EXPECT_EQ (trash.getFilesFolder().getChildFile ("Warm.mkp").loadFileAsString(), "first");
    EXPECT_EQ (trash.getFilesFolder().getChildFile ("Warm.2.mkp").loadFileAsString(), "orphan");
    EXPECT_EQ (trash.getFilesFolder().getChildFile ("Warm.3.mkp").loadFileAsString(), "second");
    EXPECT_EQ (trash.getFilesFolder().getChildFile ("Warm.4.mkp").loadFileAsString(), "third");
    EXPECT_FALSE (trash.getInfoFolder().getChildFile ("Warm.2.mkp.trashinfo").exists());
    EXPECT_TRUE (trash.getInfoFolder().getChildFile ("Warm.3.mkp.trashinfo").loadFileAsString().contains ("/two/Warm.mkp"));
    EXPECT_TRUE (trash.getInfoFolder().getChildFile ("Warm.4.mkp.trashinfo").loadFileAsString().contains ("/three/Warm.mkp"));
}

TEST_F (TrashTest, FailureIsReportedAndTheFileKept)
{
    const auto file = makeFile ("Warm.mkp");

    // The trash cannot be made where a plain file stands in its way.
    makeFile ("blocked");
    FreedesktopTrash blocked (temp.folder.getChildFile ("blocked/Trash"));
    const auto refused = blocked.moveToTrash (file, deletionTime);

    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("Warm.mkp"));
    EXPECT_TRUE (file.existsAsFile());

    // A trash whose "info" is a plain file cannot record the origin: nothing is moved.
    makeFile ("broken/Trash/info");
    FreedesktopTrash broken (temp.folder.getChildFile ("broken/Trash"));
    EXPECT_TRUE (broken.moveToTrash (file, deletionTime).failed());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (broken.getFilesFolder().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());

    EXPECT_TRUE (trash.moveToTrash (temp.folder.getChildFile ("missing.mkp"), deletionTime).failed());
    EXPECT_TRUE (trash.moveToTrash (temp.folder, deletionTime).failed()) << "the folder that holds the trash";
}

TEST_F (TrashTest, SystemActionsUseTheUsersHomeTrash)
{
    const auto file = makeFile ("Bright.mkp", "bright");

    ASSERT_TRUE (halvex::DesktopActions::system().moveToTrash (file).wasOk());

    const auto homeTrash = FreedesktopTrash::forCurrentUser();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (homeTrash.getFilesFolder().getChildFile ("Bright.mkp").loadFileAsString(), "bright");
    EXPECT_TRUE (homeTrash.getInfoFolder().getChildFile ("Bright.mkp.trashinfo").existsAsFile());
}

TEST (DetachedLauncher, ArgumentsReachTheProgramUnexpanded)
{
    tolvane::test::TemporaryFolder temp;
    const auto target = temp.folder.getChildFile ("$(touch injected)`touch injected`");

    ASSERT_TRUE (halvex::launchDetached ({ "touch", target.getFullPathName() }));

    // The launcher does not wait for the program: poll for its work.
    for (int waited = 0; waited < 5000 && ! target.existsAsFile(); waited += 10)
        juce::Thread::sleep (10);

    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
    EXPECT_FALSE (temp.folder.getChildFile ("injected").exists());
}

TEST (DetachedLauncher, MissingProgramIsReported)
{
    EXPECT_FALSE (halvex::launchDetached ({ "tolvane-no-such-program" }));
    EXPECT_FALSE (halvex::launchDetached ({ "relative/touch" }));
    EXPECT_TRUE (halvex::findExecutable ("sh").isNotEmpty());
}
} // namespace
