#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/presets/ComboboxSubmenu.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PresetBrowserTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using halvex::ComboboxSubmenu;
using tolvane::test::describeMenu;
using tolvane::test::generousWaitMs;
using tolvane::test::numberOfOpenMenus;
using tolvane::test::pumpMessagesFor;
using tolvane::test::pumpMessagesUntil;

/** Records, for every change message, the path a listener would load at that moment. */
class LoadRecorder : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        loaded.add (static_cast<ComboboxSubmenu*> (source)->getCurrentPresetPath());
    }

    /** Lets the posted change messages arrive, then hands over what they carried. */
    juce::StringArray collect()
    {
        pumpMessagesFor (30);
        auto result = loaded;
        loaded.clear();
        return result;
    }

    juce::StringArray loaded;
};

juce::Array<int> tickedItems (const juce::PopupMenu& menu)
{
    juce::Array<int> ticked;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().itemID);

    return ticked;
}

class PresetBrowserTest : public ::testing::Test
{
protected:
    void TearDown() override { tolvane::test::closeOpenMenus(); }

    juce::File addPreset (const juce::String& relativePath)
    {
        auto file = root().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<TOLVANE_SETTINGS/>");
        return file;
    }

    juce::String pathOf (const juce::String& relativePath) const { return root().getChildFile (relativePath).getFullPathName(); }

    /** A browser on the temporary presets folder, built, with the recording desktop. */
    std::unique_ptr<ComboboxSubmenu> makeBrowser()
    {
        auto browser = std::make_unique<ComboboxSubmenu>();
        browser->setDesktopActions (desktop);
        browser->setPresetFolder (root().getFullPathName());
        browser->addChangeListener (&recorder);
        return browser;
    }

    const juce::File& root() const { return presets.folder; }

    juce::ScopedJuceInitialiser_GUI gui;
    tolvane::test::TemporaryFolder presets;
    tolvane::test::RecordingDesktop desktop;
    LoadRecorder recorder;
};

TEST_F (PresetBrowserTest, MenuMirrorsTheFolderTreeDepthFirst)
{
    addPreset ("A/B/x.mkp");
    addPreset ("A/w.mkp");
    addPreset ("y.mkp");
    addPreset ("notes.txt");
    addPreset ("A/B/readme.txt");
    root().getChildFile ("Empty").createDirectory();

    auto browser = makeBrowser();

    EXPECT_TRUE (browser->isMenuBuilt());
    EXPECT_EQ (describeMenu (browser->getPresetMenu()),
               "A [ B [ 1 x ] | 2 w ] | Empty [  ] | 3 y | --- | 99999 Open presets folder");
    EXPECT_EQ (browser->getPresetPaths(), juce::StringArray (pathOf ("A/B/x.mkp"), pathOf ("A/w.mkp"), pathOf ("y.mkp")));
    EXPECT_EQ (browser->getNumPresets(), 3);
    EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());
}

TEST_F (PresetBrowserTest, NamesSortNaturallyIgnoringCase)
{
    addPreset ("preset 10.mkp");
    addPreset ("Preset 2.mkp");
    addPreset ("preset 1.mkp");
    addPreset ("Set 10/a.mkp");
    addPreset ("set 9/b.mkp");
    addPreset ("LOUD.MKP"); // the extension in any case, as JUCE matches names here

    auto browser = makeBrowser();

    EXPECT_EQ (describeMenu (browser->getPresetMenu()),
               "set 9 [ 1 b ] | Set 10 [ 2 a ] | 3 LOUD | 4 preset 1 | 5 Preset 2 | 6 preset 10 | --- | 99999 Open presets folder");
}

TEST_F (PresetBrowserTest, EmptyFolderOffersOnlyTheFolderItem)
{
    auto browser = makeBrowser();
    EXPECT_EQ (describeMenu (browser->getPresetMenu()), "99999 Open presets folder");

    browser->selectNextPreset();
    EXPECT_EQ (browser->getShownName(), "");
    EXPECT_EQ (recorder.collect(), juce::StringArray ("")) << "announced, with nothing to load";

    browser->selectPreviousPreset();
    EXPECT_EQ (recorder.collect(), juce::StringArray (""));
}

TEST_F (PresetBrowserTest, LinkBackToAnAncestorIsNotEntered)
{
    addPreset ("A/a.mkp");
    addPreset ("B/b.mkp");
    namespace fs = std::filesystem;
    const auto folderA = fs::path (root().getChildFile ("A").getFullPathName().toStdString());
    fs::create_directory_symlink (root().getFullPathName().toStdString(), folderA / "up");
    fs::create_directory_symlink (folderA, folderA / "self");
    fs::create_directory_symlink ("../B", folderA / "toB"); // a sideways link is an ordinary folder

    auto browser = makeBrowser();

    EXPECT_EQ (describeMenu (browser->getPresetMenu()),
               "A [ B [ 1 b ] | 2 a ] | B [ 3 b ] | --- | 99999 Open presets folder");
    EXPECT_EQ (browser->getPresetPaths()[0], pathOf ("B/b.mkp")) << "listed under the link's target";
}

TEST_F (PresetBrowserTest, DeepNestingStopsAtTheDepthLimit)
{
    juce::String path;

    for (int depth = 1; depth <= ComboboxSubmenu::maximumFolderDepth + 4; ++depth)
    {
        path << "level" << depth << "/";
        addPreset (path + "p.mkp");
    }

    auto browser = makeBrowser();
    EXPECT_EQ (browser->getNumPresets(), ComboboxSubmenu::maximumFolderDepth);
}

TEST_F (PresetBrowserTest, StepsWrapAroundAndStartBeforeTheFirstWithNoCurrentItem)
{
    struct Case
    {
        const char* name;
        int startItem; // -1: a deferred rebuild is pending
        bool forward;
        int expectedItem;
        const char* expectedName;
    };

    const Case cases[] = {
        { "next from the last", 3, true, 1, "a" },
        { "previous from the first", 1, false, 3, "c" },
        { "next in the middle", 2, true, 3, "c" },
        { "next with nothing current", 0, true, 1, "a" },
        { "previous with nothing current", 0, false, 3, "c" },
        { "next while a rebuild is pending", -1, true, 1, "a" },
        { "previous while a rebuild is pending", -1, false, 3, "c" },
    };

    addPreset ("a.mkp");
    addPreset ("b.mkp");
    addPreset ("c.mkp");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto browser = makeBrowser();

        if (c.startItem > 0)
            browser->selectMenuItem (c.startItem);
        else if (c.startItem < 0)
            browser->rebuildMenu (true);

        recorder.collect();
        ASSERT_EQ (browser->getCurrentItemId(), c.startItem);

        if (c.forward)
            browser->selectNextPreset();
        else
            browser->selectPreviousPreset();

        EXPECT_EQ (browser->getCurrentItemId(), c.expectedItem);
        EXPECT_EQ (browser->getShownName(), c.expectedName);
        EXPECT_EQ (tickedItems (browser->getPresetMenu()), juce::Array<int> (c.expectedItem));
        EXPECT_EQ (recorder.collect(), juce::StringArray (pathOf (juce::String (c.expectedName) + ".mkp")));
    }
}

TEST_F (PresetBrowserTest, DeferredRebuildClearsAtOnceAndBuildsOnceAfterTheLastCall)
{
    addPreset ("a.mkp");
    addPreset ("b.mkp");
    auto browser = makeBrowser();
    browser->selectMenuItem (2);
    recorder.collect();

    addPreset ("c.mkp");
    browser->rebuildMenu (true);

    EXPECT_EQ (browser->getCurrentItemId(), -1);
    EXPECT_TRUE (browser->getCurrentPresetPath().isEmpty());
    EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());
    EXPECT_EQ (browser->getNumPresets(), 2) << "the folder is not read yet";
    EXPECT_EQ (browser->getShownName(), "b");

    pumpMessagesFor (500);
    browser->rebuildMenu (true);
    pumpMessagesFor (700);
    EXPECT_EQ (browser->getNumPresets(), 2) << "the second call restarted the delay";

    EXPECT_TRUE (pumpMessagesUntil ([&browser] { return browser->getNumPresets() == 3; }, generousWaitMs));
    EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());
    EXPECT_EQ (browser->getCurrentItemId(), -1);
    EXPECT_TRUE (recorder.collect().isEmpty()) << "a rebuild announces nothing";
}

TEST_F (PresetBrowserTest, ChosenPresetThatVanishedIsNeitherLoadedNorTicked)
{
    addPreset ("a.mkp");
    const auto b = addPreset ("b.mkp");
    addPreset ("c.mkp");
    auto browser = makeBrowser();
    browser->selectMenuItem (1);
    recorder.collect();

    b.deleteFile(); // removed outside, while the menu still lists it
    browser->selectMenuItem (2);

    EXPECT_EQ (recorder.collect(), juce::StringArray ("")) << "not c, which now holds b's place";
    EXPECT_EQ (browser->getCurrentItemId(), 0);
    EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());
    EXPECT_EQ (browser->getShownName(), "b");
}

TEST_F (PresetBrowserTest, SteppingOntoAVanishedPresetLoadsNothing)
{
    addPreset ("a.mkp");
    const auto b = addPreset ("b.mkp");
    addPreset ("c.mkp");
    auto browser = makeBrowser();
    browser->selectMenuItem (1);
    recorder.collect();

    b.deleteFile();
    browser->selectNextPreset();

    EXPECT_EQ (recorder.collect(), juce::StringArray (""));
    EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());

    browser->selectNextPreset();
    EXPECT_EQ (recorder.collect(), juce::StringArray (pathOf ("a.mkp"))) << "with nothing current, next starts at the first";
}

TEST_F (PresetBrowserTest, InitTicksOnlyTheRootInitPreset)
{
    addPreset ("A/Init.mkp"); // item 1: the first of the tree, but not the Init preset
    addPreset ("Warm.mkp");

    {
        auto browser = makeBrowser();
        browser->setCurrentPreset ("Init", false, false);

        EXPECT_EQ (browser->getShownName(), "Init");
        EXPECT_EQ (browser->getCurrentItemId(), 0);
        EXPECT_TRUE (browser->getCurrentPresetPath().isEmpty());
        EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());
    }

    addPreset ("Init.mkp");
    auto browser = makeBrowser();
    browser->setCurrentPreset ("Init", false, false);

    EXPECT_EQ (browser->getCurrentPresetPath(), pathOf ("Init.mkp"));
    EXPECT_EQ (tickedItems (browser->getPresetMenu()), juce::Array<int> (2));
    EXPECT_TRUE (recorder.collect().isEmpty()) << "showing a preset announces nothing";
}

TEST_F (PresetBrowserTest, SetCurrentPresetReadsPathsOfOtherSystems)
{
    addPreset ("Warm.mkp");
    addPreset ("Take C: Room.mkp");

    struct Case
    {
        const char* name;
        juce::String text;
        const char* shownName;
        juce::String currentPath;
    };

    const juce::String windowsRoot = "D:" + root().getFullPathName().replaceCharacter ('/', '\\');

    const Case cases[] = {
        { "own path", pathOf ("Warm.mkp"), "Warm", pathOf ("Warm.mkp") },
        { "backslashes and a drive", windowsRoot + "\\Warm.mkp", "Warm", pathOf ("Warm.mkp") },
        { "a file name holding a drive-like text", pathOf ("Take C: Room.mkp"), "Take C: Room", pathOf ("Take C: Room.mkp") },
        { "missing file keeps the item", "C:\\Users\\me\\Gone.mkp", "Gone", pathOf ("Warm.mkp") },
        { "shown as is", {}, "anything", pathOf ("Warm.mkp") },
    };

    auto browser = makeBrowser();
    browser->setCurrentPreset (pathOf ("Warm.mkp"), false, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.text.isEmpty())
            browser->setCurrentPreset (c.shownName, true, false);
        else
            browser->setCurrentPreset (c.text, false, false);

        EXPECT_EQ (browser->getShownName(), c.shownName);
        EXPECT_EQ (browser->getCurrentPresetPath(), c.currentPath);
        browser->setCurrentPreset (pathOf ("Warm.mkp"), false, false);
    }
}

TEST_F (PresetBrowserTest, SaveThenShowListsTheNewFileAsCurrent)
{
    addPreset ("a.mkp");
    auto browser = makeBrowser();

    addPreset ("Sub/new.mkp");
    browser->setCurrentPreset (pathOf ("Sub/new.mkp"), false, true);

    EXPECT_EQ (browser->getCurrentPresetPath(), pathOf ("Sub/new.mkp"));
    EXPECT_EQ (tickedItems (browser->getPresetMenu()), juce::Array<int> (1));
    EXPECT_TRUE (recorder.collect().isEmpty());
}

TEST_F (PresetBrowserTest, DeleteMovesTheCurrentPresetToTheTrash)
{
    addPreset ("a.mkp");
    addPreset ("b.mkp");
    addPreset ("c.mkp");
    auto browser = makeBrowser();
    browser->selectMenuItem (2);
    recorder.collect();

    EXPECT_TRUE (browser->deleteCurrentPreset().wasOk());
    EXPECT_EQ (desktop.trashed, juce::StringArray (pathOf ("b.mkp")));
    EXPECT_EQ (browser->getCurrentItemId(), -1);
    EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());
    EXPECT_TRUE (browser->isTimerRunning()) << "the folder is read again a moment later";

    browser->selectNextPreset();
    EXPECT_EQ (browser->getShownName(), "a") << "never an empty name";
    EXPECT_EQ (recorder.collect(), juce::StringArray (pathOf ("a.mkp")));
    EXPECT_EQ (describeMenu (browser->getPresetMenu()), "1 a | 2 c | --- | 99999 Open presets folder");
}

TEST_F (PresetBrowserTest, RefusedDeleteKeepsTheFileAndTheSelection)
{
    addPreset ("a.mkp");
    const auto b = addPreset ("b.mkp");
    auto browser = makeBrowser();
    browser->selectMenuItem (2);
    desktop.refuseTrash = true;

    const auto result = browser->deleteCurrentPreset();

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("b.mkp"));
    EXPECT_TRUE (b.existsAsFile());
    EXPECT_EQ (browser->getCurrentPresetPath(), b.getFullPathName());
    EXPECT_FALSE (browser->isTimerRunning());
}

TEST_F (PresetBrowserTest, DeleteWithNothingCurrentTrashesNothing)
{
    addPreset ("a.mkp");
    auto browser = makeBrowser();

    EXPECT_TRUE (browser->deleteCurrentPreset().failed());
    EXPECT_TRUE (desktop.trashed.isEmpty());
}

TEST_F (PresetBrowserTest, OpenPresetsFolderRevealsTheRootAndAnnouncesNothing)
{
    addPreset ("a.mkp");
    auto browser = makeBrowser();
    browser->selectMenuItem (1);
    recorder.collect();

    browser->selectMenuItem (ComboboxSubmenu::openFolderItemId);

    EXPECT_EQ (desktop.revealed, juce::StringArray (root().getFullPathName()));
    EXPECT_TRUE (recorder.collect().isEmpty());
    EXPECT_EQ (browser->getCurrentItemId(), 1);
}

TEST_F (PresetBrowserTest, ModifiedMarkFollowsTheFlag)
{
    addPreset ("a.mkp");
    auto browser = makeBrowser();
    browser->selectMenuItem (1);

    browser->setModifiedMark (true);
    browser->setModifiedMark (true);
    EXPECT_EQ (browser->getShownName(), "a *");

    browser->setModifiedMark (false);
    EXPECT_EQ (browser->getShownName(), "a");
}

TEST_F (PresetBrowserTest, DefaultRootIsTheUsersPresetsFolder)
{
    halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
    const auto folder = settings.getPresetsFolder();
    folder.getChildFile ("Init.mkp").replaceWithText ("<TOLVANE_SETTINGS/>");

    ComboboxSubmenu browser;
    browser.setCurrentPreset ("Init", false, false);

    EXPECT_EQ (browser.getRootFolder(), folder);
    EXPECT_EQ (browser.getCurrentPresetPath(), folder.getChildFile ("Init.mkp").getFullPathName());
}

//==============================================================================
class PresetMenuOnDesktop : public PresetBrowserTest
{
protected:
    void SetUp() override
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, 400, 300);
        parent.addToDesktop (0);
        parent.setVisible (true);

        addPreset ("a.mkp");
        addPreset ("b.mkp");
        addPreset ("c.mkp");
        browser = makeBrowser();
        browser->setMenuLookAndFeel (&lookAndFeel);
        browser->setBounds (10, 10, 202, 25);
        parent.addAndMakeVisible (*browser);
    }

    void TearDown() override
    {
        PresetBrowserTest::TearDown();
        browser.reset();
        parent.setLookAndFeel (nullptr);
    }

    void press()
    {
        browser->mouseDown (tolvane::test::makeMouseEvent (*browser, { 20.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    }

    juce::Component* openMenu()
    {
        press();
        EXPECT_TRUE (pumpMessagesUntil ([] { return numberOfOpenMenus() > 0; }, generousWaitMs));
        return juce::ModalComponentManager::getInstance()->getModalComponent (0);
    }

    halvex::HalvexLookAndFeel lookAndFeel;
    juce::Component parent;
    std::unique_ptr<ComboboxSubmenu> browser;
};

TEST_F (PresetMenuOnDesktop, ChoosingAnItemSelectsIt)
{
    openMenu()->exitModalState (3);

    EXPECT_TRUE (pumpMessagesUntil ([this] { return browser->getCurrentItemId() == 3; }, generousWaitMs));
    EXPECT_EQ (browser->getShownName(), "c");
    EXPECT_EQ (recorder.collect(), juce::StringArray (pathOf ("c.mkp")));
}

TEST_F (PresetMenuOnDesktop, DismissingChangesNothing)
{
    browser->selectMenuItem (2);
    recorder.collect();

    openMenu()->exitModalState (0);
    pumpMessagesUntil ([] { return numberOfOpenMenus() == 0; }, generousWaitMs);

    EXPECT_EQ (browser->getCurrentItemId(), 2);
    EXPECT_TRUE (recorder.collect().isEmpty());
}

TEST_F (PresetMenuOnDesktop, AnswerNamesTheItemOfTheMenuThatWasShown)
{
    auto* menu = openMenu();

    // The first preset is deleted and the folder read again while the menu is open: the
    // items shift, but the answer still means the file the user saw.
    root().getChildFile ("a.mkp").deleteFile();
    browser->rebuildMenu (false);
    menu->exitModalState (2);

    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! recorder.loaded.isEmpty(); }, generousWaitMs));
    EXPECT_EQ (recorder.collect(), juce::StringArray (pathOf ("b.mkp")));
    EXPECT_EQ (browser->getCurrentItemId(), 1);
}

TEST_F (PresetMenuOnDesktop, AnswerForADeletedFileLoadsNothing)
{
    auto* menu = openMenu();
    root().getChildFile ("a.mkp").deleteFile();
    browser->rebuildMenu (false);
    menu->exitModalState (1);

    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! recorder.loaded.isEmpty(); }, generousWaitMs));
    EXPECT_EQ (recorder.collect(), juce::StringArray (""));
    EXPECT_TRUE (tickedItems (browser->getPresetMenu()).isEmpty());
}

TEST_F (PresetMenuOnDesktop, AnswerAfterTheBrowserIsGoneIsDropped)
{
    auto* menu = openMenu();
    browser.reset();
    menu->exitModalState (1);

    pumpMessagesFor (50);
    EXPECT_TRUE (recorder.loaded.isEmpty());
}

TEST_F (PresetMenuOnDesktop, ClickHandlerReplacesTheMenu)
{
    int clicks = 0;
    browser->onClick = [&clicks] (const juce::MouseEvent&) { ++clicks; };

    press();
    pumpMessagesFor (50);

    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (numberOfOpenMenus(), 0);
}
} // namespace
