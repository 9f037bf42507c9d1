/*
 * Exercises GlobalSettings, which keeps product-wide and vendor-wide settings as attributes of one
 * XML element per file, under a data folder taken from XDG_DATA_HOME or HOME. The path rule and
 * the name stripping are tested directly; the rest runs in the fixture, which points both
 * variables into a fresh folder for each test. Construction touches no disk; the first read
 * creates folders and an empty file, sets stay in memory until a save that merges with the file on
 * disk, and a file the reader refuses reads as empty and is left untouched until the next save.
 */
#include "framework/settings/GlobalSettings.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using halvex::GlobalSettings;

namespace
{
/** Points XDG_DATA_HOME and HOME into a folder of this test's own inside the private test home,
    and puts both back afterwards. */
class GlobalSettingsTest : public ::testing::Test
{
protected:
    // Saves both variables before changing them so TearDown can put them back after the test.
    void SetUp() override
    {
        savedXdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});

        // Naming the folder after the running test keeps tests apart; the test-home variable falls
        // back to /tmp when unset.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = juce::File (juce::SystemStats::getEnvironmentVariable ("TOLVANE_TEST_HOME", "/tmp"))
                   .getChildFile (juce::String ("settings-") + info->name());
        // Removes whatever an earlier run left behind, so createDirectory yields an empty folder
        // and checks such as "construction touches nothing" hold.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory());

        // Only the root is created here; data and home are just named, so whatever appears under
        // them was made by GlobalSettings.
        setEnvironment ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName());
        setEnvironment ("HOME", root.getChildFile ("home").getFullPathName());
    }

    // Puts the saved values back before the test folder is removed.
    void TearDown() override
    {
        setEnvironment ("XDG_DATA_HOME", savedXdg);
        setEnvironment ("HOME", savedHome);
        root.deleteRecursively();
    }

    static void setEnvironment (const char* name, const juce::String& value)
    {
        setenv (name, value.toRawUTF8(), 1);
    }

    // The vendor's folder under the data home, matching the XDG case of
    // DataFolderFollowsTheEnvironment, where the vendor name is appended to the XDG folder.
    juce::File dataFolder() const { return root.getChildFile ("data/Marrowkind"); }
    juce::File productFile() const { return dataFolder().getChildFile ("Settings/Tolvane.mks"); }
    juce::File makerFile() const { return dataFolder().getChildFile ("Settings/Marrowkind.mks"); }

    // An ASSERT failing inside this void helper returns from the helper only; the calling test
    // goes on unless it checks for a fatal failure.
    void writeProductFile (const juce::String& text) const
    {
        ASSERT_TRUE (productFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (productFile().replaceWithText (text));
    }

    // Collects attribute names in stored order, so comparing with a StringArray checks their order
    // as well as their presence.
    static juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));
        return names;
    }

    juce::File root;
    juce::String savedXdg, savedHome;
};
} // namespace

// The pure path function is called, so no environment changes: an absolute, non-blank
// XDG_DATA_HOME wins, a blank or relative one falls back to HOME/.local/share, and a blank HOME as
// well leaves a literal "~".
TEST (GlobalSettingsPaths, DataFolderFollowsTheEnvironment)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        const char* expected;
    };

    const Case cases[] = {
        { "/tmp/x", "/home/u", "/tmp/x/Marrowkind" },
        { "   ", "/home/u", "/home/u/.local/share/Marrowkind" },
        { "", "/home/u", "/home/u/.local/share/Marrowkind" },
        { "relative/data", "/home/u", "/home/u/.local/share/Marrowkind" }, // must be absolute
        { "", "", "~/.local/share/Marrowkind" },
        { " ", "\t", "~/.local/share/Marrowkind" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GlobalSettings::dataFolderPathFor (c.xdg, c.home, "Marrowkind"), juce::String (c.expected))
            << "XDG_DATA_HOME '" << c.xdg << "', HOME '" << c.home << "'";
}

// Spaces inside a name are removed as well as those at its ends.
TEST (GlobalSettingsPaths, NamesLoseTheirSpaces)
{
    GlobalSettings settings ("Tol vane ", " Marrow kind");
    EXPECT_EQ (settings.getPluginName(), juce::String ("Tolvane"));
    EXPECT_EQ (settings.getVendorName(), juce::String ("Marrowkind"));
}

// Asking for the news folder creates it with every parent under the data folder; the news cache
// file inside it is only named and must not exist yet.
TEST_F (GlobalSettingsTest, FoldersAreCreatedParentsFirst)
{
    GlobalSettings settings ("Tolvane", "Marrowkind");

    const auto news = settings.getNewsFolder();
    EXPECT_EQ (news, dataFolder().getChildFile ("Temp/News"));
    EXPECT_TRUE (news.isDirectory());

    EXPECT_EQ (settings.getPresetsFolder(), dataFolder().getChildFile ("Presets/Tolvane"));
    EXPECT_TRUE (settings.getPresetsFolder().isDirectory());

    EXPECT_EQ (settings.getPluginSettingsFile(), productFile().getFullPathName());
    EXPECT_EQ (settings.getVendorSettingsFile(), makerFile().getFullPathName());
    EXPECT_EQ (settings.getNewsCacheFile(), news.getChildFile ("Tolvane.mkn").getFullPathName());
    EXPECT_FALSE (juce::File (settings.getNewsCacheFile()).exists());
}

// The same instance is asked again after each change of XDG_DATA_HOME, so the data folder must be
// worked out from the environment at each call, not once at construction.
TEST_F (GlobalSettingsTest, HomeServesWhenXdgDataHomeIsBlankOrRelative)
{
    GlobalSettings settings ("Tolvane", "Marrowkind");
    const auto expected = root.getChildFile ("home/.local/share/Marrowkind");

    for (const char* xdg : { "   ", "relative/data" })
    {
        setEnvironment ("XDG_DATA_HOME", xdg);
        EXPECT_EQ (settings.getDataFolder(), expected) << xdg;
        EXPECT_TRUE (expected.isDirectory());
    }

    // An unset variable is the third route to the HOME fallback, besides blank and relative
    // values.
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (settings.getDataFolder(), expected);
}

TEST_F (GlobalSettingsTest, LinkedDataFolderResolvesToItsTarget)
{
    const auto target = root.getChildFile ("elsewhere");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (dataFolder().getParentDirectory().createDirectory());
    // The vendor folder becomes a symbolic link to "elsewhere"; the settings folder must be
    // reported through the link's target and created there.
    ASSERT_TRUE (target.createSymbolicLink (dataFolder(), true));

    GlobalSettings settings ("Tolvane", "Marrowkind");
    EXPECT_EQ (settings.getSettingsFolder(), target.getChildFile ("Settings"));
    EXPECT_TRUE (target.getChildFile ("Settings").isDirectory());
}

// A plugin read creates the plugin file with zero bytes and returns the defaults; a vendor read
// also returns its default and leaves the vendor file empty.
TEST_F (GlobalSettingsTest, FirstReadCreatesAnEmptyFileAndGivesDefaults)
{
    GlobalSettings settings ("Tolvane", "Marrowkind");
    EXPECT_FALSE (dataFolder().exists()); // construction touches nothing

    EXPECT_DOUBLE_EQ (settings.getPluginDouble ("WindowSize", 1.0), 1.0);
    EXPECT_TRUE (settings.getPluginBool ("CaseSound", true));
    EXPECT_TRUE (productFile().existsAsFile());
    EXPECT_EQ (productFile().getSize(), 0);

    EXPECT_TRUE (settings.getVendorBool ("MK-pn1", true));
    EXPECT_EQ (makerFile().getSize(), 0);
}

// On load, attributes come back sorted and child elements are dropped; a key set afterwards is
// appended at the end, so only what was on disk at load time is in sorted order.
TEST_F (GlobalSettingsTest, LoadSortsAttributesAndSaveDropsChildren)
{
    writeProductFile ("<?xml version=\"1.0\"?>\n<Tolvane_GLOBAL_SETTINGS b=\"2\" A=\"1\" c=\"3\"><child/></Tolvane_GLOBAL_SETTINGS>");

    GlobalSettings settings ("Tolvane", "Marrowkind");
    const auto& tree = settings.loadPluginSettings (true);
    EXPECT_EQ (attributeNames (tree), juce::StringArray ({ "A", "b", "c" }));
    EXPECT_EQ (tree.getNumChildElements(), 0);

    settings.setPluginInt ("B2", 7, true); // a new key is appended after the sorted ones
    const auto saved = juce::XmlDocument::parse (productFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (attributeNames (*saved), juce::StringArray ({ "A", "b", "c", "B2" }));
    EXPECT_EQ (saved->getNumChildElements(), 0);
}

// All sets here stay in memory and one explicit save writes them together; the checks pin the
// header, CRLF line ends and the wrapping of a long attribute list.
TEST_F (GlobalSettingsTest, FilesAreWrittenWithCrLfAndWrappedAttributes)
{
    GlobalSettings settings ("Tolvane", "Marrowkind");
    settings.setPluginDouble ("WindowSize", 1.25, false);
    settings.setPluginDouble ("Brightness", -0.25, false);
    settings.setPluginInt ("TailBlockSize", 4096, false);
    settings.setPluginString ("Comment", "a rather long text to pass the wrap", false);
    settings.setPluginInt ("CaseSound", 1, false);
    ASSERT_TRUE (settings.savePluginSettings());

    const auto text = productFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Tolvane_GLOBAL_SETTINGS"));
    // 25 spaces are "<", the 23-character root tag and one space, so a wrapped attribute lines up
    // under the first one.
    EXPECT_TRUE (text.contains ("\r\n" + juce::String::repeatedString (" ", 25) + "CaseSound")) << text; // wrapped, indented
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);                  // no bare line feeds
    EXPECT_TRUE (text.contains ("WindowSize=\"1.25\""));
    EXPECT_TRUE (text.contains ("TailBlockSize=\"4096\""));
}

// Bools read 0 and "no" as false, and 1, " yes" with its leading space, and "True" as true;
// missing keys and non-finite doubles give the caller's default.
TEST_F (GlobalSettingsTest, TypedValuesReadBack)
{
    writeProductFile ("<Tolvane_GLOBAL_SETTINGS CaseSound=\"0\" Yes=\" yes\" One=\"1\" True=\"True\" No=\"no\""
                      " Size=\"1.5\" NotANumber=\"nan\" Infinite=\"-inf\" Count=\"12\" Name=\"x y\"/>");

    GlobalSettings settings ("Tolvane", "Marrowkind");
    EXPECT_FALSE (settings.getPluginBool ("CaseSound", true));
    EXPECT_TRUE (settings.getPluginBool ("Yes", false));
    EXPECT_TRUE (settings.getPluginBool ("One", false));
    EXPECT_TRUE (settings.getPluginBool ("True", false));
    EXPECT_FALSE (settings.getPluginBool ("No", true));
    EXPECT_TRUE (settings.getPluginBool ("Missing", true));
    EXPECT_DOUBLE_EQ (settings.getPluginDouble ("Size", 0.0), 1.5);
    EXPECT_DOUBLE_EQ (settings.getPluginDouble ("NotANumber", 2.0), 2.0); // non-finite counts as missing
    EXPECT_DOUBLE_EQ (settings.getPluginDouble ("Infinite", 2.0), 2.0);
    EXPECT_EQ (settings.getPluginInt ("Count", 0), 12);
    EXPECT_EQ (settings.getPluginInt ("Missing", -3), -3);
    EXPECT_EQ (settings.getPluginString ("Name", {}), juce::String ("x y"));
    EXPECT_EQ (settings.getPluginString ("Missing", "fallback"), juce::String ("fallback"));

    // Non-finite doubles are never stored: setting NaN leaves the saved 1.5 in place and setting
    // infinity adds no attribute, as a fresh reader shows.
    settings.setPluginDouble ("Size", std::numeric_limits<double>::quiet_NaN(), true);
    settings.setPluginDouble ("Size2", std::numeric_limits<double>::infinity(), true);
    GlobalSettings reader ("Tolvane", "Marrowkind");
    EXPECT_DOUBLE_EQ (reader.getPluginDouble ("Size", 0.0), 1.5);
    EXPECT_FALSE (reader.loadPluginSettings (true).hasAttribute ("Size2"));
}

TEST_F (GlobalSettingsTest, UnsavedChangesLiveInMemoryUntilALoad)
{
    GlobalSettings settings ("Tolvane", "Marrowkind");
    settings.setPluginInt ("CaseSound", 1, true);

    // Not saved: the getter already sees 0 while the file still holds 1.
    settings.setPluginInt ("CaseSound", 0, false);
    EXPECT_FALSE (settings.getPluginBool ("CaseSound", true));
    EXPECT_TRUE (productFile().loadFileAsString().contains ("CaseSound=\"1\""));

    // Loading replaces the in-memory state with the file, discarding the pending 0.
    settings.loadPluginSettings (true);
    EXPECT_TRUE (settings.getPluginBool ("CaseSound", false));

    settings.savePluginSettings(); // the dropped change must not come back
    EXPECT_TRUE (productFile().loadFileAsString().contains ("CaseSound=\"1\""));
}

// Two instances with caches read before any write save in turn; each save has to merge into the
// file rather than overwrite it, or the other instance's earlier keys would be lost.
TEST_F (GlobalSettingsTest, KeysOfConcurrentInstancesSurviveEachOthersSaves)
{
    GlobalSettings processor ("Tolvane", "Marrowkind");
    GlobalSettings editor ("Tolvane", "Marrowkind");

    // Both read the (empty) files before either writes.
    EXPECT_EQ (processor.getPluginInt ("TailBlockSize", 0), 0);
    EXPECT_DOUBLE_EQ (editor.getPluginDouble ("WindowSize", 1.0), 1.0);
    EXPECT_FALSE (editor.getVendorBool ("MK-LHMouse", false));

    processor.setPluginInt ("TailBlockSize", 2, true);
    editor.setPluginDouble ("Brightness", 0.25, false); // pending while another key saves at once
    editor.setPluginDouble ("WindowSize", 1.5, true);
    processor.setPluginInt ("ReduceCPUload", 1, true);
    editor.setVendorInt ("MK-LHMouse", 1, true);
    processor.setVendorInt ("MK-DarkTheme", 1, true);

    // A fresh instance must see all six keys, Brightness included, which was never saved by itself
    // but went out with the editor's next saving set.
    GlobalSettings reader ("Tolvane", "Marrowkind");
    EXPECT_EQ (reader.getPluginInt ("TailBlockSize", 0), 2);
    EXPECT_DOUBLE_EQ (reader.getPluginDouble ("WindowSize", 1.0), 1.5);
    EXPECT_DOUBLE_EQ (reader.getPluginDouble ("Brightness", 0.0), 0.25);
    EXPECT_TRUE (reader.getPluginBool ("ReduceCPUload", false));
    EXPECT_TRUE (reader.getVendorBool ("MK-LHMouse", false));
    EXPECT_TRUE (reader.getVendorBool ("MK-DarkTheme", false));
}

// A truncated file reads as empty and stays byte for byte on disk; the next save replaces it with
// a well-formed document under the expected root tag.
TEST_F (GlobalSettingsTest, MalformedFileReadsEmptyAndStaysUntilSaved)
{
    writeProductFile ("<Tolvane_GLOBAL_SETTINGS WindowSize=");

    GlobalSettings settings ("Tolvane", "Marrowkind");
    EXPECT_DOUBLE_EQ (settings.getPluginDouble ("WindowSize", 1.0), 1.0);
    EXPECT_EQ (productFile().loadFileAsString(), juce::String ("<Tolvane_GLOBAL_SETTINGS WindowSize="));

    ASSERT_TRUE (settings.savePluginSettings());
    const auto saved = juce::XmlDocument::parse (productFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), juce::String ("Tolvane_GLOBAL_SETTINGS"));
}

// A vendor file with another root tag keeps that tag and its existing key when a new key is saved
// into it.
TEST_F (GlobalSettingsTest, MakerFileKeepsAForeignRootName)
{
    ASSERT_TRUE (makerFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (makerFile().replaceWithText ("<OTHER_ROOT MK-pn1=\"0\"/>"));

    GlobalSettings settings ("Tolvane", "Marrowkind");
    EXPECT_FALSE (settings.getVendorBool ("MK-pn1", true));
    settings.setVendorInt ("MK-AccelerateGUI", 1, true);

    const auto saved = juce::XmlDocument::parse (makerFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), juce::String ("OTHER_ROOT"));
    EXPECT_EQ (saved->getIntAttribute ("MK-AccelerateGUI"), 1);
    EXPECT_EQ (saved->getIntAttribute ("MK-pn1", 1), 0);
}

// With no vendor file yet, its root is the vendor name in capitals plus _GLOBAL_SETTINGS; the
// plugin file's name and root use the plugin name with its space removed.
TEST_F (GlobalSettingsTest, FreshMakerFileGetsItsFixedRootName)
{
    GlobalSettings settings ("Some Plugin", "Marrowkind");
    settings.setVendorInt ("MK-pn1", 0, true);
    settings.setPluginInt ("Key", 1, true);

    const auto maker = juce::XmlDocument::parse (makerFile());
    ASSERT_NE (maker, nullptr);
    EXPECT_EQ (maker->getTagName(), juce::String ("MARROWKIND_GLOBAL_SETTINGS"));

    const auto product = juce::XmlDocument::parse (dataFolder().getChildFile ("Settings/SomePlugin.mks"));
    ASSERT_NE (product, nullptr);
    EXPECT_EQ (product->getTagName(), juce::String ("SomePlugin_GLOBAL_SETTINGS"));
}

TEST_F (GlobalSettingsTest, FailedSaveKeepsChangesPending)
{
    GlobalSettings settings ("Tolvane", "Marrowkind");
    // This set loads the settings first, which creates the empty file; that is why deleteFile
    // below must succeed.
    settings.setPluginInt ("TailBlockSize", 3, false);

    // A non-empty folder in the file's place makes the write fail, even for a privileged user.
    ASSERT_TRUE (productFile().deleteFile());
    ASSERT_TRUE (productFile().getChildFile ("blocker").create());
    // The save reports false but keeps TailBlockSize pending, so the second save, once the folder
    // is gone, still writes it.
    EXPECT_FALSE (settings.savePluginSettings());
    ASSERT_TRUE (productFile().deleteRecursively());

    EXPECT_TRUE (settings.savePluginSettings());
    EXPECT_TRUE (productFile().loadFileAsString().contains ("TailBlockSize=\"3\""));
}

/** Every instance reads the files when it is created, so what a file may hold is bounded far
    above any real file (a handful of short keys) and far below what costs a host its patience. */
TEST_F (GlobalSettingsTest, FilesBeyondTheSettingsBoundsReadAsEmpty)
{
    // Builds WindowSize plus numAttributes - 1 further keys of valueBytes bytes each, so the
    // attribute count and the file size can each be put just either side of a bound.
    const auto fileWith = [] (int numAttributes, int valueBytes)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tolvane_GLOBAL_SETTINGS WindowSize=\"1.5\"");
        for (int i = 1; i < numAttributes; ++i)
            text << " Key" << i << "=\"" << juce::String::repeatedString ("x", valueBytes) << "\"";
        return text + "/>\r\n";
    };

    struct BoundCase
    {
        const char* name;
        juce::String text;
        double expected;
    };

    // 256 attributes pass and 257 are refused; one value of 65000 bytes keeps the file under 65536
    // bytes and 66000 puts it over, the few dozen bytes of markup changing neither side.
    const BoundCase cases[] = {
        { "256 settings", fileWith (256, 1), 1.5 },
        { "257 settings", fileWith (257, 1), 1.0 },
        { "just under 64 KiB", fileWith (2, 65000), 1.5 },
        { "above 64 KiB", fileWith (2, 66000), 1.0 },
    };

    for (const auto& c : cases)
    {
        writeProductFile (c.text);
        GlobalSettings settings ("Tolvane", "Marrowkind");
        // 1.5 means the file was read; 1.0 is the default that a refused file gives.
        EXPECT_EQ (settings.getPluginDouble ("WindowSize", 1.0), c.expected) << c.name;
        EXPECT_TRUE (productFile().loadFileAsString() == c.text) << c.name << ": a refused file stays until the next save";
    }
}

TEST_F (GlobalSettingsTest, HostileFilesReadAsEmptyAndAreNeverParsed)
{
    struct FileCase
    {
        const char* name;
        juce::String text;
    };

    std::vector<FileCase> cases;
    // The helper's documents and the external-type document are all built around WindowSize 2.5,
    // so reading the default 1.0 and no attributes shows none of it got through.
    for (const auto& document : tolvane::test::hostileDocuments ("Tolvane_GLOBAL_SETTINGS", "WindowSize", "2.5"))
        cases.push_back ({ document.name, document.text });
    cases.push_back ({ "external document type", tolvane::test::externalDocumentType ("Tolvane_GLOBAL_SETTINGS", "WindowSize") });

    for (const auto& c : cases)
    {
        writeProductFile (c.text);
        // The helper's external declaration, carrying the same 2.5, is written into the Settings
        // folder beside the file on every round.
        ASSERT_TRUE (tolvane::test::writeExternalDeclaration (productFile().getParentDirectory(), "2.5"));
        const auto onDisk = productFile().loadFileAsString();

        GlobalSettings settings ("Tolvane", "Marrowkind");
        EXPECT_EQ (settings.getPluginDouble ("WindowSize", 1.0), 1.0) << c.name;
        EXPECT_EQ (settings.loadPluginSettings (true).getNumAttributes(), 0) << c.name;
        EXPECT_TRUE (productFile().loadFileAsString() == onDisk) << c.name << ": a refused file stays until the next save";
    }

    // The maker-wide file goes through the same reader.
    for (const auto& document : tolvane::test::hostileDocuments ("MARROWKIND_GLOBAL_SETTINGS", "MK-LHMouse", "1"))
    {
        // No folder set-up is needed here: the Settings folder already exists from the plugin-file
        // rounds above.
        ASSERT_TRUE (makerFile().replaceWithText (document.text));
        GlobalSettings settings ("Tolvane", "Marrowkind");
        EXPECT_FALSE (settings.getVendorBool ("MK-LHMouse", false)) << document.name;
    }
}
