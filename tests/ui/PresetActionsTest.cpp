/*
 * Drives the plugin window's preset save, delete and load actions as a user would, then checks the
 * files on disk, the browser box, the processor's presetName and what the host is told.
 * RecordingFileDialogs takes the place of the save dialog, so each test answers every request
 * itself. openBox and answer wait for, then close, the message box an action raises, pumping
 * messages because questions and their answers travel as messages. HostStateChanges listens on the
 * processor and counts the changes a host would treat as unsaved state. Tests create presets with
 * makePreset in the settings' presets folder and usually make one current before acting.
 */
#include "framework/ui/desktop/FreedesktopTrash.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/PresetBrowserTestSupport.h"
#include "ui/WindowTestSupport.h"

#include <vector>

namespace
{
using tolvane::test::generousWaitMs;
using tolvane::test::modal;
using tolvane::test::pumpMessagesFor;
using tolvane::test::pumpMessagesUntil;

/** Stands in for the desktop's save dialog: keeps every request for the test to answer. */
class RecordingFileDialogs : public halvex::FileDialogs
{
public:
    // One save request. answer is the dialog's callback, and calling it with an empty File is how
    // a test cancels.
    struct Request
    {
        juce::String title;
        juce::File startFile;
        juce::String filePatterns;
        std::function<void (const juce::File&)> answer;
    };

    std::unique_ptr<juce::FileChooser> chooseFileToSave (const juce::String& title, const juce::File& startFile,
                                                         const juce::String& filePatterns,
                                                         std::function<void (const juce::File&)> onChosen) override
    {
        requests.push_back ({ title, startFile, filePatterns, std::move (onChosen) });
        // No chooser is returned or kept: the request waits in requests until the test calls its
        // answer.
        return {};
    }

    std::vector<Request> requests;
};

/** Counts what a host's state hears of the processor outside its parameters: each change of
    its state that the host would mark as unsaved. */
class HostStateChanges : public juce::AudioProcessorListener
{
public:
    explicit HostStateChanges (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HostStateChanges() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // A notification adds at most one, whether one flag or both are set. Parameter changes
        // arrive through the empty overload above and are never counted.
        count += details.nonParameterStateChanged || details.programChanged ? 1 : 0;
    }

    int count = 0;

private:
    juce::AudioProcessor& processor;
};

class PresetActionsTest : public tolvane::test::OpenEditorTest
{
protected:
    // Every save in these tests goes through this recorder, so no real dialog opens.
    void SetUp() override { window.fileDialogs = &dialogs; }

    juce::File makePreset (const juce::String& relativePath)
    {
        auto file = presetsFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        // Writes the processor's current state, so the file holds the parameter values as they are
        // at the time of the call.
        EXPECT_TRUE (processor.savePresetFile (file).wasOk());
        return file;
    }

    void makeCurrent (const juce::File& preset)
    {
        window.presetBrowser.setCurrentPreset (preset.getFullPathName(), false, true);
        // A fatal assertion here ends only this helper; the calling test keeps running with the
        // failure recorded.
        ASSERT_EQ (window.presetBrowser.getCurrentPresetPath(), preset.getFullPathName());
    }

    /** Saves through the dialog, answered with the given file. */
    void saveAs (const juce::File& chosen)
    {
        // Button 3 must make a dialog request, or the next line fails.
        window.topBarButtons[3].onClick();
        ASSERT_FALSE (dialogs.requests.empty());
        dialogs.requests.back().answer (chosen);
    }

    /** The message box that opened last, once it is there. */
    static juce::Component* openBox()
    {
        // Returns null on timeout, so callers fail on ASSERT_NE rather than use a missing box.
        if (! pumpMessagesUntil ([] { return modal().getNumModalComponents() > 0; }, generousWaitMs))
            return nullptr;

        // Index 0 is the topmost, most recently shown modal component.
        return modal().getModalComponent (0);
    }

    static void answer (juce::Component* box, int result)
    {
        ASSERT_NE (box, nullptr);
        // The result is what the box reports as the user's choice. In these tests 0 stands for
        // cancel or no, and 1 for OK or yes.
        box->exitModalState (result);
        ASSERT_TRUE (pumpMessagesUntil ([] { return modal().getNumModalComponents() == 0; }, generousWaitMs));
        pumpMessagesFor (30); // the answer is delivered by a later message
    }

    static bool isSavedPreset (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);
        // Only a file that parses as XML with the processor's root tag counts, so plain text such
        // as "the old preset" gives false.
        return xml != nullptr && xml->getTagName() == "Tolvane_SETTINGS";
    }

    RecordingFileDialogs dialogs;
    // window comes from the base class, which is built before these members. userFolder is made
    // from presetsFolder, so the two must keep this declaration order.
    const juce::File presetsFolder = window.settings.getPresetsFolder();
    const juce::File userFolder = presetsFolder.getChildFile ("User");
};

TEST_F (PresetActionsTest, TheSaveDialogStartsAtTheCurrentPresetOrInTheUsersFolder)
{
    struct Case
    {
        const char* name;
        const char* current; // empty: no preset is current
        bool deletedBeforeSaving;
        juce::File expectedStart;
    };

    // A preset in the presets folder opens the dialog on itself. A factory preset, or one deleted
    // before saving, sends it to the user folder under the same file name. With no preset the
    // dialog starts at the user folder itself.
    const Case cases[] = {
        { "no preset", "", false, userFolder },
        { "one of the user's", "Warm.mkp", false, presetsFolder.getChildFile ("Warm.mkp") },
        { "in a sub-folder", "Rooms/Hall.mkp", false, presetsFolder.getChildFile ("Rooms/Hall.mkp") },
        { "a factory preset", "Factory Presets/Bright.mkp", false, userFolder.getChildFile ("Bright.mkp") },
        { "gone from the disk", "Gone.mkp", true, userFolder.getChildFile ("Gone.mkp") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The user folder is removed on each pass. Together with the check on the start file's
        // parent, this requires the save to create the folder again whenever it starts there.
        userFolder.deleteRecursively();

        if (juce::String (c.current).isEmpty())
        {
            // Choosing "Init" leaves no preset path current, as
            // DeleteWithNoCurrentPresetAsksNothing asserts.
            window.presetBrowser.setCurrentPreset ("Init", false, true);
        }
        else
        {
            const auto preset = makePreset (c.current);
            makeCurrent (preset);

            if (c.deletedBeforeSaving)
                preset.deleteFile();
        }

        window.savePreset();
        ASSERT_FALSE (dialogs.requests.empty());
        const auto& request = dialogs.requests.back();

        EXPECT_EQ (request.title, "Save Preset");
        EXPECT_EQ (request.filePatterns, "*.mkp");
        EXPECT_EQ (request.startFile, c.expectedStart);
        EXPECT_TRUE (request.startFile.getParentDirectory().isDirectory()) << "the dialog can open there";
    }
}

TEST_F (PresetActionsTest, ASavedPresetGetsItsExtensionAndBecomesTheCurrentOneWithoutLoading)
{
    struct Case
    {
        const char* typed;
        const char* written;
    };

    // The extension is added when missing and lowercased when typed in capitals. "Vox 1.5" shows
    // that a dot inside the name is not taken as an extension, and "Rooms/Deep" that a sub-folder
    // is created.
    const Case cases[] = {
        { "Warm", "Warm.mkp" },
        { "Bright.mkp", "Bright.mkp" },
        { "Loud.MKP", "Loud.mkp" },
        { "Vox 1.5", "Vox 1.5.mkp" },
        { "Rooms/Deep", "Rooms/Deep.mkp" },
    };

    // Each change message would have the window load a preset.
    tolvane::test::ChangeMessageCounter changes;
    window.presetBrowser.addChangeListener (&changes);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto typed = presetsFolder.getChildFile (c.typed);
        const auto written = presetsFolder.getChildFile (c.written);

        saveAs (typed);

        EXPECT_EQ (modal().getNumModalComponents(), 0) << "nothing to ask";
        EXPECT_TRUE (isSavedPreset (written));

        // Only "Bright.mkp" is typed with its final name; in every other case the typed path
        // itself must stay absent.
        EXPECT_TRUE (typed == written || ! typed.existsAsFile()) << "no file without the extension";

        EXPECT_EQ (window.presetBrowser.getCurrentPresetPath(), written.getFullPathName()) << "listed and ticked";
        EXPECT_EQ (window.presetBrowser.getShownName(), written.getFileNameWithoutExtension());
        EXPECT_EQ (processor.presetName, written.getFullPathName()) << "kept with the host state";
    }

    // Lets any posted change message arrive before the count is read.
    pumpMessagesFor (50);
    window.presetBrowser.removeChangeListener (&changes);
    EXPECT_EQ (changes.messages, 0) << "a save loads nothing";
}

TEST_F (PresetActionsTest, CancellingTheSaveDialogChangesNothing)
{
    const auto warm = makePreset ("Warm.mkp");
    makeCurrent (warm);
    processor.presetName = warm.getFullPathName();
    // A recursive listing, compared whole, catches a stray file or folder anywhere under the
    // presets folder.
    const auto listingBefore = presetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true);

    saveAs ({});

    EXPECT_EQ (presetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true), listingBefore);
    EXPECT_EQ (window.presetBrowser.getCurrentPresetPath(), warm.getFullPathName());
    EXPECT_EQ (processor.presetName, warm.getFullPathName());
    EXPECT_EQ (modal().getNumModalComponents(), 0);
}

TEST_F (PresetActionsTest, AnExistingPresetIsReplacedOnlyWhenTheUserSaysSo)
{
    const auto warm = presetsFolder.getChildFile ("Warm.mkp");
    // Plain text, so isSavedPreset stays false until a real save replaces it.
    warm.replaceWithText ("the old preset");

    struct Case
    {
        const char* name;
        int answer;
        bool replaced;
    };

    // Cancel runs first and leaves the old text, so the OK pass meets the same existing file and
    // is asked again.
    for (const auto& c : { Case { "Cancel", 0, false }, Case { "OK", 1, true } })
    {
        SCOPED_TRACE (c.name);
        // Once the extension is added the name collides with Warm.mkp, and that collision is what
        // must raise the question.
        saveAs (presetsFolder.getChildFile ("Warm")); // typed without its extension

        auto* box = openBox();
        ASSERT_NE (box, nullptr) << "asked before replacing";
        EXPECT_EQ (box->getName(), "Replace Preset");
        EXPECT_TRUE (box->getDescription().contains ("\"Warm\"")) << box->getDescription();
        EXPECT_EQ (warm.loadFileAsString(), "the old preset") << "nothing written while the question is open";

        answer (box, c.answer);
        EXPECT_EQ (isSavedPreset (warm), c.replaced);
        EXPECT_EQ (processor.presetName == warm.getFullPathName(), c.replaced);
    }
}

TEST_F (PresetActionsTest, AFailedSaveSaysWhyAndChangesNothing)
{
    const auto warm = makePreset ("Warm.mkp");
    makeCurrent (warm);
    processor.presetName = warm.getFullPathName();

    // A file stands where the folder would have to be.
    const auto blocker = makePreset ("Blocker.mkp");
    // Saving here needs a folder where Blocker.mkp already stands as a file, so the write cannot
    // succeed.
    saveAs (blocker.getChildFile ("Deep"));

    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Could not save preset");
    // Longer than the title and its full stop, so some reason must follow.
    EXPECT_GT (box->getDescription().length(), juce::String ("Could not save preset. ").length()) << "with the reason";
    answer (box, 0);

    EXPECT_EQ (window.presetBrowser.getCurrentPresetPath(), warm.getFullPathName());
    EXPECT_EQ (processor.presetName, warm.getFullPathName());
}

TEST_F (PresetActionsTest, DeleteAsksAndMovesTheFileToTheUsersTrash)
{
    // A confirmed delete must land in the per-user trash, checked through its files and info
    // folders as the freedesktop trash layout places them.
    const auto trash = halvex::FreedesktopTrash::forCurrentUser();
    const auto warm = makePreset ("Warm.mkp");
    processor.presetName = warm.getFullPathName();
    // A non-default value that a delete must not reset; it is checked after the loop.
    processor.wet->setValueNotifyingHost (0.25f);

    // 0 declines and keeps Warm.mkp, so the second pass with 1 still has a file to delete.
    for (const auto& [answerGiven, deleted] : { std::pair { 0, false }, std::pair { 1, true } })
    {
        SCOPED_TRACE (answerGiven);
        makeCurrent (warm);
        window.topBarButtons[4].onClick();

        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Delete Preset");
        EXPECT_EQ (box->getDescription(), "Delete Preset. Are you sure you want to delete Warm?");
        EXPECT_TRUE (warm.existsAsFile()) << "nothing happens before the answer";

        answer (box, answerGiven);
        EXPECT_EQ (warm.existsAsFile(), ! deleted);
        EXPECT_EQ (trash.getFilesFolder().getChildFile ("Warm.mkp").existsAsFile(), deleted);
        EXPECT_EQ (trash.getInfoFolder().getChildFile ("Warm.mkp.trashinfo").existsAsFile(), deleted);
        EXPECT_EQ (window.presetBrowser.getCurrentItemId() == -1, deleted) << "the menu is rebuilt a second later";
        EXPECT_EQ (window.presetBrowser.getShownName(), deleted ? "" : "Warm");
        EXPECT_EQ (processor.presetName, deleted ? "" : warm.getFullPathName()) << "no preset names the sound any more";
    }

    EXPECT_FLOAT_EQ (processor.wet->getValue(), 0.25f) << "the sound stays as it was";
    EXPECT_EQ (modal().getNumModalComponents(), 0);
}

TEST_F (PresetActionsTest, AFailedDeleteSaysWhyAndKeepsTheFile)
{
    tolvane::test::RecordingDesktop desktop;
    // The recording desktop refuses the trash move, so confirming the delete must lead to a second
    // box that reports the failure.
    desktop.refuseTrash = true;
    window.presetBrowser.setDesktopActions (desktop);

    const auto warm = makePreset ("Warm.mkp");
    makeCurrent (warm);
    window.deletePreset();
    // Confirms the delete; the failure box opens only after this one closes.
    answer (openBox(), 1);

    auto* failure = openBox();
    ASSERT_NE (failure, nullptr) << "the user learns that the preset is still there";
    EXPECT_EQ (failure->getName(), "Could not delete preset");
    EXPECT_TRUE (failure->getDescription().contains ("refused")) << failure->getDescription();
    answer (failure, 0);

    EXPECT_TRUE (warm.existsAsFile());
    EXPECT_EQ (window.presetBrowser.getCurrentPresetPath(), warm.getFullPathName());
}

TEST_F (PresetActionsTest, DeleteWithNoCurrentPresetAsksNothing)
{
    makePreset ("Warm.mkp");
    window.presetBrowser.setCurrentPreset ("Init", false, true);
    ASSERT_TRUE (window.presetBrowser.getCurrentPresetPath().isEmpty());

    window.deletePreset();
    pumpMessagesFor (100);
    EXPECT_EQ (modal().getNumModalComponents(), 0);
}

TEST_F (PresetActionsTest, TheDeleteQuestionDoesNothingOnceTheEditorIsGone)
{
    const auto warm = makePreset ("Warm.mkp");
    makeCurrent (warm);
    window.deletePreset();
    ASSERT_NE (openBox(), nullptr);

    // Destroys the editor while its question is still open.
    editor.reset();
    pumpMessagesFor (100);

    EXPECT_EQ (modal().getNumModalComponents(), 0) << "the question went with the editor";
    EXPECT_TRUE (warm.existsAsFile());
}

TEST_F (PresetActionsTest, AChosenPresetThatCannotBeReadChangesNothingAndSaysSo)
{
    const auto broken = presetsFolder.getChildFile ("Broken.mkp");
    // Valid XML whose root tag is not the processor's, which must be reported as belonging to
    // another product.
    broken.replaceWithText ("<?xml version=\"1.0\"?><Other_SETTINGS Wet=\"0.1\"/>");
    processor.wet->setValueNotifyingHost (0.75f);
    const auto presetBefore = processor.presetName;

    window.presetBrowser.rebuildMenu (false);
    // Menu item IDs are the list index plus one. The load itself happens through a message, so
    // openBox pumps until the box appears.
    window.presetBrowser.selectMenuItem (window.presetBrowser.getPresetPaths().indexOf (broken.getFullPathName()) + 1);

    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Could not load preset");
    EXPECT_TRUE (box->getDescription().contains ("another product")) << box->getDescription();
    answer (box, 0);

    EXPECT_FLOAT_EQ (processor.wet->getValue(), 0.75f);
    EXPECT_EQ (processor.presetName, presetBefore);
}

TEST_F (PresetActionsTest, ARefusedPresetLeavesTheBoxOnThePresetInForceAndStepsGetPastIt)
{
    processor.wet->setValueNotifyingHost (0.2f);
    // A and B are saved with wet at 0.2 and C with 0.6, so the wet value shows which preset is in
    // force.
    const auto first = makePreset ("A.mkp");
    const auto cut = makePreset ("B.mkp");
    processor.wet->setValueNotifyingHost (0.6f);
    const auto last = makePreset ("C.mkp");

    // Cut short in the middle, as by a full disk.
    const auto text = cut.loadFileAsString();
    // Halving the text leaves B incomplete, so loading it must fail.
    cut.replaceWithText (text.substring (0, text.length() / 2));

    auto& browser = window.presetBrowser;
    browser.setCurrentPreset (first.getFullPathName(), false, true);
    // Loads A into the processor directly, so presetName and wet match the box before stepping.
    ASSERT_TRUE (processor.loadPresetFile (first.getFullPathName()).wasOk());

    // Each step holds the browser member to call, the file expected in force afterwards, and
    // whether a failure box must appear.
    struct Step { const char* name; void (halvex::ComboboxSubmenu::*step)(); const juce::File& inForce; bool refused; };

    // Next from A reaches B and is refused. The second next must then land on C, so a refused file
    // does not stop stepping. The two previous steps check the same from C back to A.
    for (const auto& s : { Step { "next to the cut file", &halvex::ComboboxSubmenu::selectNextPreset, first, true },
                           Step { "next past it", &halvex::ComboboxSubmenu::selectNextPreset, last, false },
                           Step { "back to the cut file", &halvex::ComboboxSubmenu::selectPreviousPreset, last, true },
                           Step { "back past it", &halvex::ComboboxSubmenu::selectPreviousPreset, first, false } })
    {
        SCOPED_TRACE (s.name);
        (browser.*s.step)();
        pumpMessagesFor (30); // the change message is posted

        if (s.refused)
        {
            auto* box = openBox();
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getName(), "Could not load preset");
            answer (box, 0);
        }

        EXPECT_EQ (processor.presetName, s.inForce.getFullPathName());
        // inForce is bound to first or last, so comparing addresses picks 0.2 for A and 0.6 for C.
        EXPECT_FLOAT_EQ (processor.wet->getValue(), &s.inForce == &first ? 0.2f : 0.6f);
        EXPECT_EQ (browser.getShownName(), s.inForce.getFileNameWithoutExtension());
        EXPECT_EQ (browser.getCurrentPresetPath(), s.inForce.getFullPathName()) << "save and delete act on it";
    }
}

TEST_F (PresetActionsTest, APresetGoneBeforeItsLoadLeavesTheBoxOnThePresetInForce)
{
    const auto kept = makePreset ("A.mkp");
    const auto gone = makePreset ("B.mkp");
    ASSERT_TRUE (processor.loadPresetFile (kept.getFullPathName()).wasOk());
    makeCurrent (kept);

    // Chosen from a menu that still lists it.
    gone.deleteFile();
    // Item 2 is meant to list B, deleted after the menu was built. Choosing it must leave
    // everything on A.
    window.presetBrowser.selectMenuItem (2);
    pumpMessagesFor (30);
    EXPECT_EQ (modal().getNumModalComponents(), 0) << "nothing was loaded, so nothing failed";

    EXPECT_EQ (processor.presetName, kept.getFullPathName());
    EXPECT_EQ (window.presetBrowser.getShownName(), "A");
    EXPECT_EQ (window.presetBrowser.getCurrentPresetPath(), kept.getFullPathName());
}

TEST_F (PresetActionsTest, APresetSavedHereRestoresEveryParameterInAFreshInstance)
{
    // Every parameter away from its default; "Bypass" belongs to the host and no preset
    // changes it. The spring model is a real one: every "off" entry reads back as the first of them.
    juce::Random values (99);
    std::vector<float> saved;

    // The fixed seed 99 makes the values the same on every run.
    for (auto* parameter : processor.getParameters())
    {
        if (parameter != processor.bypass)
        {
            // The spring type draws only among the entries of sharedData's springModels, not among
            // all of its steps.
            const int steps = parameter == processor.springType ? processor.sharedData->springModels.size()
                                                                : parameter->getNumSteps();
            // A discrete value is a step index over the step count less one, e.g. index 3 of 5
            // steps gives 0.75. A continuous value is any number from 0 to 1.
            const float value = parameter->isDiscrete() ? (float) values.nextInt (steps) / (float) (parameter->getNumSteps() - 1)
                                                        : values.nextFloat();
            parameter->setValueNotifyingHost (value);
        }

        // Recorded for every parameter, bypass included, so saved[i] lines up with the fresh
        // instance's parameter i.
        saved.push_back (parameter->getValue());
    }

    saveAs (presetsFolder.getChildFile ("Round Trip"));
    const auto file = presetsFolder.getChildFile ("Round Trip.mkp");
    ASSERT_TRUE (isSavedPreset (file));

    // A separate processor and editor, so nothing can come from the first instance's state.
    TolvaneAudioProcessor fresh;
    auto freshEditor = std::make_unique<TolvaneProcessorEditor> (fresh);
    auto& browser = freshEditor->getMainWindow()->presetBrowser;
    // Rebuilt so the new file is listed. A missing file gives index -1, hence item 0, which fails
    // the check below.
    browser.rebuildMenu (false);
    const int itemId = browser.getPresetPaths().indexOf (file.getFullPathName()) + 1;
    ASSERT_GT (itemId, 0) << "the fresh browser lists the saved preset";

    browser.selectMenuItem (itemId);
    // The load happens on a message, so messages are pumped until presetName names the file.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fresh.presetName == file.getFullPathName(); }, generousWaitMs))
        << "the window loads what the browser announces";

    const auto& freshParameters = fresh.getParameters();

    for (int i = 0; i < freshParameters.size(); ++i)
    {
        if (freshParameters[i] == fresh.bypass)
            continue;

        // A small tolerance for the float value stored and read back.
        EXPECT_NEAR (freshParameters[i]->getValue(), saved[(size_t) i], 1.0e-5f) << freshParameters[i]->getName (50);
    }
}

TEST_F (PresetActionsTest, APresetSavedLoadedOrDeletedHereTellsTheHostItsStateChanged)
{
    const auto warm = makePreset ("Warm.mkp");
    const auto cold = makePreset ("Cold.mkp");
    makeCurrent (warm);
    // Set before the session is captured, so the host's own load later restores Warm.
    processor.presetName = warm.getFullPathName();

    juce::MemoryBlock savedSession;
    processor.getStateInformation (savedSession);

    // Attached after the session is captured, so the setup steps are not counted.
    HostStateChanges hostState (processor);

    struct Case
    {
        const char* action;
        std::function<void()> act;
        juce::String presetAfter;
        int stateChanges;
    };

    const auto saved = presetsFolder.getChildFile ("Saved.mkp");

    // The cases run in order and share state. Save makes Saved.mkp current, load then picks Cold,
    // and delete removes Cold and clears presetName. Finally the host load brings back Warm from
    // the captured session without telling the host anything.
    const Case cases[] = {
        { "save", [&] { saveAs (saved); }, saved.getFullPathName(), 1 },
        { "load",
          [&]
          {
              window.presetBrowser.selectMenuItem (window.presetBrowser.getPresetPaths().indexOf (cold.getFullPathName()) + 1);
              pumpMessagesUntil ([&] { return processor.presetName == cold.getFullPathName(); }, generousWaitMs);
          },
          cold.getFullPathName(), 1 },
        { "delete",
          [&]
          {
              window.deletePreset();
              answer (openBox(), 1);
          },
          {}, 1 },
        // The host's own load: it knows of its state already.
        { "host state load", [&] { processor.setStateInformation (savedSession.getData(), (int) savedSession.getSize()); },
          warm.getFullPathName(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        // Reset for each case, so each one is checked against its own count.
        hostState.count = 0;
        c.act();
        EXPECT_EQ (processor.presetName, c.presetAfter);
        EXPECT_EQ (hostState.count, c.stateChanges);
    }
}
} // namespace
