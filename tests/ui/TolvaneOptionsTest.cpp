// The options menu and its actions, on a prepared processor with its editor open: the menu is
// built and walked as the options button shows it, and entries are chosen by running the
// actions they carry.

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/PluginNotifications.h"
#include "plugin/editor/TolvaneProcessorEditor.h"
#include "processor/ProcessorTestSupport.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/LocalHttpServer.h"
#include "ui/MenuWalk.h"
#include "ui/WebLinksTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using tolvane::test::findMenuItem;
using tolvane::test::modal;
using tolvane::test::pumpMessagesUntil;
using tolvane::test::selectModel;
using tolvane::test::testSampleRate;
using tolvane::test::tickedMenuEntries;
using SwitchState = TolvaneAudioProcessor::SwitchState;

// Block size for prepare and for every silent block the tests run; with auto tail size it is the
// host block the engine size is derived from.
constexpr int testBlockSize = 256;
// Upper bound for one brightness or contrast re-render to finish and the loading overlay to hide.
constexpr int imageRefreshWaitMs = 30000;

// Fixture with one prepared processor and its editor, shared by the options tests and, through a
// subclass, by the clipboard tests.
class TolvaneOptionsTest : public tolvane::test::ProcessorTest
{
protected:
    void SetUp() override
    {
        // The processor is prepared before the editor is built so the engines, fades and shared
        // data exist when the menu actions reach them.
        processor = makePrepared (testSampleRate, testBlockSize);
        editor = std::make_unique<TolvaneProcessorEditor> (*processor);
        // Raw pointer into the editor's own window; it stays valid only while editor lives, which
        // TearDown ends.
        window = editor->getMainWindow();
    }

    void TearDown() override
    {
        // Modal boxes left open by a test are closed before the editor goes, so none outlives the
        // window it was shown over.
        tolvane::test::closeOpenBoxes();
        editor.reset();
    }

    /** The ticked entries of the menu as the options button would show it now. */
    juce::StringArray ticked()
    {
        // Rebuilding first makes the ticks reflect the current processor fields and settings
        // files, not the state at an earlier build.
        window->initMorePopupMenu();
        return tickedMenuEntries (window->optionsMenu);
    }

    // Filters the ticked paths to one submenu, e.g. "Tail Block Size" keeps "Tail Block Size/512"
    // but not "Tail Block Size >" itself or a top-level entry.
    juce::StringArray tickedUnder (const juce::String& subMenu)
    {
        juce::StringArray found;

        // Matching on the name plus a slash keeps a submenu whose name merely begins with the same
        // words out of the result.
        for (const auto& path : ticked())
            if (path.startsWith (subMenu + "/"))
                found.add (path);

        return found;
    }

    /** Opens the menu's content afresh and runs the entry's action, as a click on it does. */
    void choose (const juce::StringArray& path)
    {
        // ASSERT_* inside this void helper returns only from choose, so a test keeps running after
        // a missing entry; the failure is still recorded.
        window->initMorePopupMenu();
        const auto* item = findMenuItem (window->optionsMenu, path);
        ASSERT_NE (item, nullptr) << path.joinIntoString ("/");
        ASSERT_TRUE (item->action != nullptr) << path.joinIntoString ("/");

        // The copy keeps the function alive even if running it rebuilds optionsMenu, which would
        // destroy the item it was taken from.
        const auto action = item->action;
        action();
    }

    // Processes one block of stereo silence, which is what advances the model switch state machine
    // and applies settings the audio thread takes over.
    void runBlock()
    {
        // The buffer is cleared because a fresh AudioBuffer's samples are not initialised.
        juce::AudioBuffer<float> silence (2, testBlockSize);
        silence.clear();
        juce::MidiBuffer midi;
        processor->processBlock (silence, midi);
    }

    /** Runs blocks until the spring switch is in the given state (or gives up after 20 s). */
    bool runBlocksUntil (SwitchState state)
    {
        // A 20 s limit keeps a switch that never reaches the state from hanging the test; callers
        // ASSERT on the false result.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        // The state is checked before the first block, so a switch already in the wanted state
        // runs no block at all.
        while (processor->switchState.load() != state)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            runBlock();
        }

        return true;
    }

    // Reads the product settings file straight from disk with a separate GlobalSettings, so the
    // tests see what was written rather than what an instance holds in memory.
    static std::unique_ptr<juce::XmlElement> productSettingsOnDisk()
    {
        halvex::GlobalSettings reader ("Tolvane", "Marrowkind");
        return juce::parseXML (juce::File (reader.getPluginSettingsFile()));
    }

    // Same as productSettingsOnDisk but for the maker-wide file shared by all the maker's
    // products.
    static std::unique_ptr<juce::XmlElement> vendorSettingsOnDisk()
    {
        halvex::GlobalSettings reader ("Tolvane", "Marrowkind");
        return juce::parseXML (juce::File (reader.getVendorSettingsFile()));
    }

    /** What another instance does: reads the product file, changes keys, writes it. */
    static void storeAsAnotherInstance (const std::function<void (halvex::GlobalSettings&)>& change)
    {
        // A second GlobalSettings on the same names stands for another plugin instance: it loads
        // both files, applies the change and writes both back.
        halvex::GlobalSettings other ("Tolvane", "Marrowkind");
        other.loadPluginSettings (true);
        other.loadVendorSettings (true);
        change (other);
        other.savePluginSettings();
        other.saveVendorSettings();
    }

    // True once the loading overlay hides, which marks a finished re-render; false after
    // imageRefreshWaitMs.
    bool waitForImageRefresh()
    {
        return pumpMessagesUntil ([this] { return ! window->loadingOverlay.isVisible(); }, imageRefreshWaitMs);
    }

    std::unique_ptr<TolvaneAudioProcessor> processor;
    std::unique_ptr<TolvaneProcessorEditor> editor;
    // Set in SetUp from the editor; the fixture never owns it.
    TolvanePluginWindow* window = nullptr;
};

//==============================================================================
TEST_F (TolvaneOptionsTest, TheMenuListsEveryOptionInOrder)
{
    window->initMorePopupMenu();

    // Indentation gives the submenu depth, " >" marks a submenu, "---" a separator and a trailing
    // " *" a ticked entry; at setup Auto, Case Sound, both 0% steps and 100% are ticked.
    const juce::StringArray expected {
        "Tail Block Size >",
        "  Auto *",
        "  ---",
        "  32",
        "  64",
        "  128",
        "  256",
        "  512",
        "  1024",
        "  2048",
        "  4096",
        "  8192",
        "Load Impulses in the Audio Thread",
        "Reduce CPU Load (Slower Model Switch)",
        "Case Sound *",
        "---",
        "Clipboard >",
        "  Copy Settings",
        "  Paste Settings",
        "---",
        "Show Notifications",
        "Left-Handed Mouse",
        "---",
        "Accelerate GUI",
        "Interface Picture >",
        "  Brightness >",
        "    -30%",
        "    -25%",
        "    -20%",
        "    -15%",
        "    -10%",
        "    -5%",
        "    0% *",
        "    +5%",
        "    +10%",
        "    +15%",
        "    +20%",
        "    +25%",
        "    +30%",
        "  Contrast >",
        "    -30%",
        "    -25%",
        "    -20%",
        "    -15%",
        "    -10%",
        "    -5%",
        "    0% *",
        "    +5%",
        "    +10%",
        "    +15%",
        "    +20%",
        "    +25%",
        "    +30%",
        "  ---",
        "  Reset",
        "Interface Size >",
        "  75%",
        "  100% *",
        "  125%",
        "---",
        "Visit marrowkind.com",
        "About Tolvane",
    };

    // Comparing the joined outlines shows the whole difference in one failure message instead of
    // one per entry.
    EXPECT_EQ (tolvane::test::outlineMenu (window->optionsMenu).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Every entry acts through its own function; none carries a result id of its own.
    const std::function<void (const juce::PopupMenu&)> checkActions = [&] (const juce::PopupMenu& menu)
    {
        // Walks every level: submenus are entered recursively and separators are skipped, so each
        // real entry is checked once.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.subMenu != nullptr)
            {
                checkActions (*item.subMenu);
            }
            else if (! item.isSeparator)
            {
                // An entry must carry an action and no positive item id, so choosing it works
                // through the action alone and never through a result id.
                EXPECT_TRUE (item.action != nullptr && item.itemID <= 0) << item.text;
            }
        }
    };

    checkActions (window->optionsMenu);

    // A second build on the same window must give the same outline; entries appended to the old
    // ones would repeat every block.
    window->initMorePopupMenu();
    EXPECT_EQ (tolvane::test::outlineMenu (window->optionsMenu).joinIntoString ("\n"), expected.joinIntoString ("\n"))
        << "a rebuild replaces the entries, never adds to them";
}

TEST_F (TolvaneOptionsTest, TicksShowTheSettingsAtTheMomentOfOpening)
{
    // Stored tail sizes: 0 means Auto, listed sizes tick their entry, and a size not on the list
    // (100) or negative (-5) ticks nothing under the submenu.
    struct TailCase { int stored; juce::StringArray ticked; };

    for (const auto& c : { TailCase { 0, { "Tail Block Size/Auto" } }, TailCase { 512, { "Tail Block Size/512" } },
                           TailCase { 8192, { "Tail Block Size/8192" } }, TailCase { 32, { "Tail Block Size/32" } },
                           TailCase { 100, {} }, TailCase { -5, {} } })
    {
        // Each case writes the field and rebuilds through tickedUnder, so the tick follows the
        // field with no other step.
        processor->tailBlockSizeSetting = c.stored;
        EXPECT_EQ (tickedUnder ("Tail Block Size"), c.ticked) << c.stored;
    }

    struct PictureCase { float value; juce::StringArray ticked; };

    // Steps are 5% apart between -30% and +30%: 0.05 ticks "+5%", while 0.07 (between steps) and
    // -0.5 (outside the range) tick none.
    for (const auto& c : { PictureCase { -0.3f, { "-30%" } }, PictureCase { 0.05f, { "+5%" } }, PictureCase { 0.3f, { "+30%" } },
                           PictureCase { -0.5f, {} }, PictureCase { 0.07f, {} } })
    {
        processor->brightness = c.value;
        processor->contrast = 0.0f;
        // Brightness and contrast are checked in turn while the other stays at 0, which must then
        // tick its own "0%" entry.
        auto expected = c.ticked;
        for (auto& entry : expected)
            entry = "Interface Picture/Brightness/" + entry;
        expected.add ("Interface Picture/Contrast/0%");
        EXPECT_EQ (tickedUnder ("Interface Picture"), expected) << "brightness " << c.value;

        processor->brightness = 0.0f;
        processor->contrast = c.value;
        expected = { "Interface Picture/Brightness/0%" };
        for (const auto& entry : c.ticked)
            expected.add ("Interface Picture/Contrast/" + entry);
        EXPECT_EQ (tickedUnder ("Interface Picture"), expected) << "contrast " << c.value;
    }

    struct SizeCase { double scale; const char* ticked; };

    // Scales map to the nearest listed size with 100% covering 0.99 to 1.01: 0.98 ticks 75%, 1.01
    // still ticks 100%, and the next value above it, 1.0100001, ticks 125%; anything below or
    // above the list clamps to its end.
    for (const auto c : { SizeCase { 0.5, "75%" }, SizeCase { 0.75, "75%" }, SizeCase { 0.98, "75%" },
                          SizeCase { 0.99, "100%" }, SizeCase { 1.0, "100%" }, SizeCase { 1.01, "100%" },
                          SizeCase { 1.0100001, "125%" }, SizeCase { 1.25, "125%" }, SizeCase { 2.0, "125%" } })
    {
        processor->windowSize = c.scale;
        EXPECT_EQ (tickedUnder ("Interface Size"), juce::StringArray ("Interface Size/" + juce::String (c.ticked))) << c.scale;
    }

    // Whatever size the user drags the editor to, exactly one size is ticked.
    for (int width = TolvaneProcessorEditor::minimumWidth; width <= TolvaneProcessorEditor::maximumWidth; width += 37)
    {
        // Width runs from the editor minimum to maximum in steps of 37 with the height from the
        // aspect ratio, so widths between the listed sizes are covered too.
        editor->setSize (width, (int) (width / TolvaneProcessorEditor::aspectRatio));
        EXPECT_EQ (tickedUnder ("Interface Size").size(), 1) << width;
    }

    processor->loadIRinAudioThread = true;
    processor->reduceCPUload = true;
    processor->caseSoundEnabled = false;
    processor->leftHandedMouse = true;
    // Four product and maker-wide flags are set against their defaults and read back from one
    // build; Case Sound must lose its tick.
    const auto flags = ticked();
    EXPECT_TRUE (flags.contains ("Load Impulses in the Audio Thread"));
    EXPECT_TRUE (flags.contains ("Reduce CPU Load (Slower Model Switch)"));
    EXPECT_FALSE (flags.contains ("Case Sound"));
    EXPECT_TRUE (flags.contains ("Left-Handed Mouse"));
}

TEST_F (TolvaneOptionsTest, MakerWideTicksAreReadFromDiskAtEveryOpening)
{
    // Another instance switches notifications on and the accelerated interface on.
    storeAsAnotherInstance ([] (halvex::GlobalSettings& other)
                            {
                                // Both keys are written straight to the maker-wide file, so the
                                // menu can only learn them by reading the disk.
                                other.setVendorInt ("MK-pn1", 1, false);
                                other.setVendorInt ("MK-AccelerateGUI", 1, false);
                            });

    auto flags = ticked();
    EXPECT_TRUE (flags.contains ("Show Notifications"));
    EXPECT_TRUE (flags.contains ("Accelerate GUI"));
    EXPECT_TRUE (processor->accelerateGui) << "the menu keeps the stored preference";

    // Without the maker-wide file the defaults hold: notifications on, acceleration off.
    halvex::GlobalSettings paths ("Tolvane", "Marrowkind");
    // ASSERT on deleteFile so the default check below is not made with the file still present.
    ASSERT_TRUE (juce::File (paths.getVendorSettingsFile()).deleteFile());

    flags = ticked();
    EXPECT_TRUE (flags.contains ("Show Notifications"));
    EXPECT_FALSE (flags.contains ("Accelerate GUI"));
    EXPECT_FALSE (processor->accelerateGui);
    // After the rebuild the recreated or absent file holds no maker-wide key, so reading the
    // defaults stored nothing.
    EXPECT_FALSE (juce::File (paths.getVendorSettingsFile()).loadFileAsString().contains ("MK-"))
        << "building the menu writes nothing";
}

//==============================================================================
TEST_F (TolvaneOptionsTest, TailBlockSizeReloadsTheModelWithTheNewSizeBehindTheSwitchFades)
{
    // A brightness written by another instance must survive the tail size being saved, which shows
    // the save merges with the file on disk.
    storeAsAnotherInstance ([] (halvex::GlobalSettings& other) { other.setPluginDouble ("Brightness", -0.1, false); });

    struct Case { juce::StringArray path; int stored; int engineSize; };

    // The size is chosen twice in a row to show that choosing the current size still reloads; Auto
    // stores 0 but gives the engines 8192 here.
    for (const auto& c : { Case { { "Tail Block Size", "2048" }, 2048, 2048 }, Case { { "Tail Block Size", "2048" }, 2048, 2048 },
                           Case { { "Tail Block Size", "Auto" }, 0, 8192 }, Case { { "Tail Block Size", "512" }, 512, 512 } })
    {
        // The size text is the label in failure messages.
        const auto label = c.path[1];
        // The model index before the choice; the reload must end with this same model loaded.
        const int model = processor->currentModelIndex.load();
        choose (c.path);

        EXPECT_EQ (processor->tailBlockSizeSetting, c.stored) << label;
        for (auto& engine : processor->springEngines)
            EXPECT_EQ (engine.tailBlockSize.load(), c.engineSize) << label;

        // The message thread loads nothing itself and leaves the switch where it was; the
        // switch reloads the model, even the one already loaded.
        EXPECT_EQ (processor->switchState.load(), SwitchState::idle) << label;
        // loadedModelIndex -1 marks the current model as not loaded, which makes the next switch
        // reload it although the index did not change.
        EXPECT_EQ (processor->loadedModelIndex.load(), -1) << label;
        EXPECT_FALSE (processor->loaderThread.isThreadRunning()) << label;

        // One block starts the switch: it fades the old sound out before any reload begins.
        runBlock();
        EXPECT_EQ (processor->switchState.load(), SwitchState::fadingOut) << "the reload fades out first: " << label;

        // settle runs the switch to its end, after which the engines are active with the new tail
        // size.
        tolvane::test::settle (*processor);
        EXPECT_EQ (processor->loadedModelIndex.load(), model) << label;
        for (auto& engine : processor->springEngines)
        {
            EXPECT_TRUE (engine.isActive.load()) << label;
            EXPECT_EQ (engine.getTailSize(), c.engineSize) << label;
        }

        // The file must hold the chosen TailBlockSize and the other instance's Brightness, and no
        // key for an option that was never chosen.
        const auto stored = productSettingsOnDisk();
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("TailBlockSize"), juce::String (c.stored)) << label;
        EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("Brightness"), -0.1) << "other keys keep what is on disk";
        // WindowSize and CaseSound must stay absent: the save writes the changed key, not the
        // whole set of options.
        EXPECT_FALSE (stored->hasAttribute ("WindowSize"));
        EXPECT_FALSE (stored->hasAttribute ("CaseSound"));
    }
}

TEST_F (TolvaneOptionsTest, TailBlockSizeChosenMidSwitchLetsTheSwitchFinishItsFades)
{
    // Starting a switch to model 3 and stopping inside its fade-out gives a switch that the tail
    // size choice has to join.
    selectModel (*processor, 3);
    ASSERT_TRUE (runBlocksUntil (SwitchState::fadingOut));

    // The choice lands mid-fade; the test then checks the fade goes on and the model loaded at the
    // end has the new size.
    choose ({ "Tail Block Size", "4096" });
    EXPECT_EQ (processor->switchState.load(), SwitchState::fadingOut) << "a fade is never cut short";

    tolvane::test::settle (*processor);
    EXPECT_EQ (processor->currentModelIndex.load(), 3);
    EXPECT_EQ (processor->loadedModelIndex.load(), 3);
    for (auto& engine : processor->springEngines)
        EXPECT_EQ (engine.getTailSize(), 4096);
}

TEST_F (TolvaneOptionsTest, TailBlockSizeWithNoModelLeavesTheSlotsEmpty)
{
    // Index modelCount lies one past the last model and stands for no model at all.
    selectModel (*processor, processor->sharedData->modelCount);
    tolvane::test::settle (*processor);

    // Changing the size with no model stores the size in every engine but leaves them inactive and
    // the switch idle.
    choose ({ "Tail Block Size", "1024" });
    tolvane::test::settle (*processor);

    EXPECT_EQ (processor->switchState.load(), SwitchState::idle);
    // The loaded index stays at modelCount, so the no-model choice is kept and nothing is loaded
    // for it.
    EXPECT_EQ (processor->loadedModelIndex.load(), processor->sharedData->modelCount);
    for (auto& engine : processor->springEngines)
    {
        EXPECT_FALSE (engine.isActive.load());
        EXPECT_EQ (engine.tailBlockSize.load(), 1024);
    }
}

TEST_F (TolvaneOptionsTest, ReduceCpuLoadChangesTheSwitchFadesOnlyWhileTheSwitchIsIdle)
{
    // Fade steps per sample: a 24 ms fade normally and a 350 ms fade with reduced CPU load, both
    // at testSampleRate.
    const float shortStep = 1.0f / (0.024f * (float) testSampleRate);
    const float longStep = 1.0f / (0.35f * (float) testSampleRate);
    // The prepared processor starts with the short fade.
    ASSERT_FLOAT_EQ (processor->switchFadeIn.step, shortStep);

    choose ({ "Reduce CPU Load (Slower Model Switch)" });
    EXPECT_TRUE (processor->reduceCPUload.load());
    // The message thread only sets the flag; the fade steps stay as they are until the audio
    // thread runs a block.
    EXPECT_FLOAT_EQ (processor->switchFadeOut.step, shortStep) << "the audio thread takes it over";

    runBlock();
    // The literal 1/16800 equals longStep when testSampleRate is 48000 (0.35 × 48000); fade-in
    // rises and fade-out falls after the change as before.
    EXPECT_FLOAT_EQ (processor->switchFadeIn.step, 1.0f / 16800.0f);
    EXPECT_FLOAT_EQ (processor->switchFadeOut.step, longStep);
    EXPECT_FALSE (processor->switchFadeIn.descending);
    EXPECT_TRUE (processor->switchFadeOut.descending);
    EXPECT_EQ (productSettingsOnDisk()->getStringAttribute ("ReduceCPUload"), "1");

    // Chosen while a switch fades: the running fades keep their step until the switch is idle.
    selectModel (*processor, 5);
    // The second choice is made during a fade-out toward model 5, so it turns reduced load off
    // mid-switch.
    ASSERT_TRUE (runBlocksUntil (SwitchState::fadingOut));
    choose ({ "Reduce CPU Load (Slower Model Switch)" });
    EXPECT_FALSE (processor->reduceCPUload.load());

    // Every block of the running switch must still see the long step for both fades; ASSERT stops
    // the loop at the first wrong step.
    while (processor->switchState.load() != SwitchState::idle)
    {
        ASSERT_FLOAT_EQ (processor->switchFadeOut.step, longStep);
        ASSERT_FLOAT_EQ (processor->switchFadeIn.step, longStep);
        runBlock();
    }

    runBlock();
    // Only the block after the switch is idle takes the short fades; 1/1152 equals shortStep when
    // testSampleRate is 48000 (0.024 × 48000).
    EXPECT_FLOAT_EQ (processor->switchFadeIn.step, 1.0f / 1152.0f);
    EXPECT_FLOAT_EQ (processor->switchFadeOut.step, shortStep);
    EXPECT_EQ (productSettingsOnDisk()->getStringAttribute ("ReduceCPUload"), "0");
}

TEST_F (TolvaneOptionsTest, ToggledProductOptionsAreStoredAloneUnderTheirKeys)
{
    // Two keys stored by another instance must be untouched by toggling the two options below.
    storeAsAnotherInstance ([] (halvex::GlobalSettings& other)
                            {
                                other.setPluginInt ("TailBlockSize", 256, false);
                                other.setPluginDouble ("WindowSize", 1.5, false);
                            });

    struct Case { const char* entry; const char* key; std::function<bool()> value; };

    const Case cases[] = {
        { "Load Impulses in the Audio Thread", "LoadIRinAudioThread", [this] { return processor->loadIRinAudioThread.load(); } },
        { "Case Sound", "CaseSound", [this] { return processor->caseSoundEnabled.load(); } },
    };

    for (const auto& c : cases)
    {
        const bool before = c.value();

        // Each entry is chosen twice, flipping the value and then restoring it, and the file is
        // checked after each.
        for (const bool expected : { ! before, before })
        {
            choose ({ c.entry });
            EXPECT_EQ (c.value(), expected) << c.entry;

            const auto stored = productSettingsOnDisk();
            ASSERT_NE (stored, nullptr);
            EXPECT_EQ (stored->getStringAttribute (c.key), expected ? "1" : "0") << c.entry;
            // The other instance's TailBlockSize and WindowSize survive both saves.
            EXPECT_EQ (stored->getStringAttribute ("TailBlockSize"), "256") << c.entry;
            EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("WindowSize"), 1.5) << c.entry;
        }
    }
}

// These use the display's own clipboard; CTest runs them one at a time (see CMakeLists.txt).
class TolvaneClipboardTest : public TolvaneOptionsTest
{
};

TEST_F (TolvaneClipboardTest, CopyThenPasteRestoresTheSettings)
{
    // findParameter returns null for an unknown id, hence the ASSERTs before use.
    auto* input = tolvane::test::findParameter (*processor, "Input");
    auto* wet = tolvane::test::findParameter (*processor, "Wet");
    ASSERT_NE (input, nullptr);
    ASSERT_NE (wet, nullptr);

    input->setValueNotifyingHost (0.3f);
    wet->setValueNotifyingHost (0.8f);
    const auto copiedInput = input->getValue();
    const auto copiedWet = wet->getValue();
    choose ({ "Clipboard", "Copy Settings" });
    // The copied text must carry the settings root name that the paste looks for.
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains ("Tolvane_SETTINGS"));

    input->setValueNotifyingHost (0.9f);
    wet->setValueNotifyingHost (0.1f);
    choose ({ "Clipboard", "Paste Settings" });

    EXPECT_FLOAT_EQ (input->getValue(), copiedInput);
    EXPECT_FLOAT_EQ (wet->getValue(), copiedWet);
    // A successful paste shows no modal box.
    EXPECT_EQ (modal().getNumModalComponents(), 0);
}

TEST_F (TolvaneClipboardTest, PastingTextThatIsNotOurSettingsChangesNothingAndSaysSo)
{
    auto* input = tolvane::test::findParameter (*processor, "Input");
    ASSERT_NE (input, nullptr);
    input->setValueNotifyingHost (0.3f);
    const auto before = input->getValue();

    // Three texts that must be refused: plain words, XML with another root name, and a document
    // with the right root name whose attribute value comes from a DOCTYPE entity.
    for (const auto& text : { juce::String ("just some words"), juce::String ("<OtherProduct_SETTINGS Input=\"1\"/>"),
                                     juce::String ("<?xml version=\"1.0\"?><!DOCTYPE Tolvane_SETTINGS [<!ENTITY v \"1\">]>"
                                                   "<Tolvane_SETTINGS Input=\"&v;\"/>") })
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        choose ({ "Clipboard", "Paste Settings" });

        EXPECT_FLOAT_EQ (input->getValue(), before) << text;
        // The refusal box may appear asynchronously, so messages are pumped until exactly one
        // modal component is up.
        ASSERT_TRUE (pumpMessagesUntil ([] { return modal().getNumModalComponents() == 1; }, 3000)) << text;

        // Closing the box and pumping lets it go, so the next case's count starts again from zero.
        modal().getModalComponent (0)->exitModalState (0);
        tolvane::test::pumpMessagesFor (50);
    }
}

TEST_F (TolvaneOptionsTest, MakerWideTogglesWriteTheKeysTheirReadersUse)
{
    struct Case { const char* entry; const char* key; std::function<bool (TolvaneAudioProcessor&)> readBack; };

    // Each maker-wide toggle names its key in the maker-wide file and the processor field a new
    // instance fills from it.
    const Case cases[] = {
        { "Left-Handed Mouse", "MK-LHMouse", [] (TolvaneAudioProcessor& p) { return p.leftHandedMouse; } },
        { "Accelerate GUI", "MK-AccelerateGUI", [] (TolvaneAudioProcessor& p) { return p.accelerateGui; } },
    };

    for (const auto& c : cases)
    {
        for (const bool expected : { true, false })
        {
            choose ({ c.entry });

            const auto stored = vendorSettingsOnDisk();
            ASSERT_NE (stored, nullptr);
            EXPECT_EQ (stored->getStringAttribute (c.key), expected ? "1" : "0") << c.entry;
            // Notifications are off in the test processes, so MK-pn1 reads "0" while another key
            // is written.
            EXPECT_EQ (stored->getStringAttribute ("MK-pn1"), "0") << "the other preferences stay";

            // A processor built now (another instance) reads what the menu wrote.
            TolvaneAudioProcessor reader;
            // A processor constructed after the write reads the file itself, so this checks the
            // key name the readers use and not the menu's own state.
            EXPECT_EQ (c.readBack (reader), expected) << c.entry;
        }
    }
}

TEST_F (TolvaneOptionsTest, NotificationsEntryWritesTheInverseOfItsTickForTheService)
{
    // Local server that answers every request with one notice, so the notification service's
    // fetches can be counted.
    tolvane::test::LocalHttpServer server ({ 200, "<MarrowkindNotice version=\"1.3.5\" type=\"news\"/>" });
    // True when a fresh service made a new connection; only a first fetch waits up to 5 s, later
    // calls look at the count at once.
    const auto fetches = [&]
    {
        halvex::PluginNotifications service ("Tolvane", { server.getBaseAddress() + "pn/", {} });
        const int before = server.getNumConnections();
        service.checkForNotifications();
        const bool fetched = server.waitForConnection (before == 0 ? 5000 : 0) && server.getNumConnections() > before;
        service.stopThread (5000);
        return fetched;
    };

    // The test processes start with notifications off.
    window->initMorePopupMenu();
    // Entry still unticked here because the test processes start with notifications off.
    EXPECT_FALSE (findMenuItem (window->optionsMenu, { "Show Notifications" })->isTicked);
    choose ({ "Show Notifications" });
    EXPECT_EQ (vendorSettingsOnDisk()->getStringAttribute ("MK-pn1"), "1");
    EXPECT_TRUE (fetches()) << "the service reads the key the entry wrote";

    // The entry writes the inverse of the tick it showed when the menu opened, even when
    // another instance changed the switch meanwhile.
    window->initMorePopupMenu();
    // The action is taken from a build made before the other instance writes, so it acts on the
    // tick shown at that build.
    const auto action = findMenuItem (window->optionsMenu, { "Show Notifications" })->action;
    // The other instance already writes 0, which equals the inverse of the tick; the entry must
    // write 0 regardless of what is now on disk.
    storeAsAnotherInstance ([] (halvex::GlobalSettings& other) { other.setVendorInt ("MK-pn1", 0, false); });
    action();
    EXPECT_EQ (vendorSettingsOnDisk()->getStringAttribute ("MK-pn1"), "0");
    EXPECT_FALSE (fetches());
}

TEST_F (TolvaneOptionsTest, LeftHandedMouseReachesEveryControlAndTwiceRestoresThem)
{
    // The main panel's lists: every knob but the meter, the power switch and the parameter
    // switches, and both spring-model boxes.
    ASSERT_EQ (window->knobList.size(), TolvanePluginWindow::numKnobs - 1);
    // One more than numSwitches: the power switch sits in the list with the parameter switches.
    ASSERT_EQ (window->switchList.size(), 1 + TolvanePluginWindow::numSwitches);
    ASSERT_EQ (window->boxList.size(), 2);

    // Collects the left-handed flag of every control in the three lists, in list order, so two
    // snapshots can be compared entry by entry.
    const auto flags = [&]
    {
        juce::Array<bool> all;
        for (auto* knob : window->knobList)
            all.add (knob->leftHanded);
        for (auto* button : window->switchList)
            all.add (button->leftHanded);
        for (auto* box : window->boxList)
            all.add (box->leftHanded);
        return all;
    };

    const auto before = flags();
    // All controls start right-handed.
    ASSERT_FALSE (before.contains (true));

    choose ({ "Left-Handed Mouse" });
    EXPECT_TRUE (processor->leftHandedMouse);
    EXPECT_FALSE (flags().contains (false));

    choose ({ "Left-Handed Mouse" });
    EXPECT_FALSE (processor->leftHandedMouse);
    EXPECT_EQ (flags(), before);
    EXPECT_EQ (vendorSettingsOnDisk()->getStringAttribute ("MK-LHMouse"), "0");
}

TEST_F (TolvaneOptionsTest, PictureStepsStoreTheirValueAndRenderThePicturesAgain)
{
    storeAsAnotherInstance ([] (halvex::GlobalSettings& other) { other.setPluginDouble ("Contrast", -0.2, false); });

    // The background shown before the change; the re-rendered image must differ from it.
    const auto plainBackground = window->background.getImage();
    choose ({ "Interface Picture", "Brightness", "+30%" });
    EXPECT_FLOAT_EQ (processor->brightness, 0.3f);
    EXPECT_TRUE (window->loadingOverlay.isVisible()) << "the overlay covers the re-render";
    // The stored value is the float 0.3f widened to double, not the double 0.3.
    EXPECT_DOUBLE_EQ (productSettingsOnDisk()->getDoubleAttribute ("Brightness"), (double) 0.3f);
    EXPECT_DOUBLE_EQ (productSettingsOnDisk()->getDoubleAttribute ("Contrast"), -0.2) << "contrast was not chosen";
    ASSERT_TRUE (waitForImageRefresh());
    // After the refresh the window shows the shared holder's first image, which is the newly
    // rendered one.
    EXPECT_TRUE (window->background.getImage() == processor->sharedData->uiImages[0]);
    EXPECT_FALSE (window->background.getImage() == plainBackground) << "the window shows the new rendering";

    choose ({ "Interface Picture", "Contrast", "-10%" });
    EXPECT_FLOAT_EQ (processor->contrast, -0.1f);
    EXPECT_DOUBLE_EQ (productSettingsOnDisk()->getDoubleAttribute ("Contrast"), (double) -0.1f);
    ASSERT_TRUE (waitForImageRefresh());

    choose ({ "Interface Picture", "Reset" });
    EXPECT_EQ (processor->brightness, 0.0f);
    EXPECT_EQ (processor->contrast, 0.0f);
    const auto stored = productSettingsOnDisk();
    // A default of 1.0 makes a missing key fail, so Reset must write both keys as 0.
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("Brightness", 1.0), 0.0);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("Contrast", 1.0), 0.0);
    ASSERT_TRUE (waitForImageRefresh());
}

TEST_F (TolvaneOptionsTest, InterfaceSizesResizeTheEditorAndStoreItsScale)
{
    struct Case { const char* entry; int width, height; double stored; };

    // The base width is 1030: 125% gives 1287 × 625 and stores 1287/1030 ≈ 1.2495, 75% gives 772 ×
    // 375 and stores about 0.7495, so the stored scale follows the editor's whole-pixel width;
    // 125% is chosen twice to show a repeat changes nothing.
    for (const auto c : { Case { "125%", 1287, 625, 1287 / 1030.0 }, Case { "125%", 1287, 625, 1287 / 1030.0 },
                          Case { "75%", 772, 375, 772 / 1030.0 },
                          Case { "100%", 1030, 500, 1.0 } })
    {
        choose ({ "Interface Size", c.entry });

        EXPECT_EQ (editor->getWidth(), c.width) << c.entry;
        EXPECT_EQ (editor->getHeight(), c.height) << c.entry;
        EXPECT_DOUBLE_EQ (processor->windowSize, c.stored) << c.entry;
        // The window is scaled by a transform whose x factor equals the stored scale.
        EXPECT_FLOAT_EQ (window->getTransform().mat00, (float) c.stored) << c.entry;
        EXPECT_DOUBLE_EQ (productSettingsOnDisk()->getDoubleAttribute ("WindowSize"), c.stored) << c.entry;
        EXPECT_EQ (tickedUnder ("Interface Size"), juce::StringArray (juce::String ("Interface Size/") + c.entry));
    }
}

TEST_F (TolvaneOptionsTest, WebPageOpensTheMakersSiteThroughTheLauncher)
{
    // The recording launcher stands in for the browser while useIt is in scope, and keeps each
    // address it was asked to open.
    tolvane::test::RecordingWebLinkLauncher browser;
    const halvex::ScopedWebLinkLauncher useIt (browser);

    choose ({ "Visit marrowkind.com" });
    // Exactly one address is opened per choice.
    EXPECT_EQ (browser.opened, juce::StringArray ("https://marrowkind.com"));
}

TEST_F (TolvaneOptionsTest, AboutShowsTheAboutBox)
{
    // The about box starts hidden; the entry shows it.
    ASSERT_FALSE (window->aboutWindow.isVisible());
    choose ({ "About Tolvane" });
    EXPECT_TRUE (window->aboutWindow.isVisible());
}
} // namespace
