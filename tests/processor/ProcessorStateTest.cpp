/*
 * Tests that the saved host state, preset files and pasted settings carry parameter values, locks,
 * the preset name and the edit-panel flag, and that bad input leaves all of it as it was. The
 * ProcessorState fixture captures that state as a Snapshot and compares it field by field. Its
 * helpers set random values, set both lock fields together, and wrap XML in the binary form that
 * setStateInformation reads. StateMigrationOnLoad reuses the fixture with a table of hand-built
 * older states. Most tests build processors through makePrepared, so a spring model is already
 * loaded before state is saved or compared.
 */
#include "ProcessorTestSupport.h"

namespace
{
using namespace tolvane::test;

class ProcessorState : public ProcessorTest
{
protected:
    // Everything a load may change, held as one value. Values follow getParameters order, so two
    // snapshots line up index by index only when the processors share one parameter list.
    struct Snapshot
    {
        std::vector<float> values;
        juce::StringArray locks;
        juce::String lockText, preset;
        bool editPanelOpen = false;

        // Compares every field. Callers wrap it in EXPECT_TRUE, so a mismatch reports only false,
        // not which field differed.
        bool operator== (const Snapshot& other) const
        {
            return values == other.values && locks == other.locks && lockText == other.lockText
                   && preset == other.preset && editPanelOpen == other.editPanelOpen;
        }
    };

    static Snapshot snapshot (TolvaneAudioProcessor& processor)
    {
        Snapshot s;
        for (auto* parameter : processor.getParameters())
            s.values.push_back (parameter->getValue());
        // Both lock fields are copied, since lock() writes both and a load could change either
        // one.
        s.locks = processor.lockedParameters;
        s.lockText = processor.lockedParametersText;
        s.preset = processor.presetName;
        s.editPanelOpen = processor.editPanelOpen;
        return s;
    }

    // A given seed always yields the same normalised values in [0, 1), one per parameter in list
    // order, so a failure reproduces. Values are set through the host path.
    static void randomise (TolvaneAudioProcessor& processor, int seed)
    {
        juce::Random random (seed);
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
    }

    // Sets the list and its joined text together so they never disagree; for example, { "Input
    // LP", "Wet" } gives "Input LP|Wet".
    static void lock (TolvaneAudioProcessor& processor, const juce::StringArray& names)
    {
        processor.lockedParameters = names;
        processor.lockedParametersText = names.joinIntoString ("|");
    }

    // Adds JUCE's binary header so setStateInformation gets the bytes in the form a host hands
    // back, rather than as raw XML text.
    static juce::MemoryBlock stateOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    static void loadState (TolvaneAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    static juce::File presetsFolder (TolvaneAudioProcessor& processor) { return processor.settings.getPresetsFolder(); }
};

// Saves every kind of state from one prepared processor and loads it into a fresh one.
TEST_F (ProcessorState, SavedStateRestoresEverythingExactly)
{
    auto source = makePrepared();
    randomise (*source, 5);
    lock (*source, { "Input LP", "Wet" });
    source->presetName = "/presets/Mine.mkp";
    source->editPanelOpen = true;

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = makePrepared();
    loadState (*restored, state);

    EXPECT_TRUE (snapshot (*restored) == snapshot (*source));
    // The host-state load installs the stored model at once.
    EXPECT_EQ (restored->currentModelIndex.load(), restored->getSelectedModelIndex());
    // No settle call comes between the load and these checks, so the model must be both current
    // and loaded as soon as setStateInformation returns.
    EXPECT_EQ (restored->loadedModelIndex.load(), restored->getSelectedModelIndex());
}

TEST_F (ProcessorState, StateHoldsOneAttributePerParameterAndTheVersion)
{
    // An unprepared processor, because writing the settings XML does not need prepareToPlay.
    TolvaneAudioProcessor processor;
    const auto xml = processor.createSettingsXml();

    EXPECT_EQ (xml->getTagName(), "Tolvane_SETTINGS");
    // The attribute count is pinned, so adding a parameter or attribute must update it here.
    EXPECT_EQ (xml->getNumAttributes(), 37);
    EXPECT_EQ (xml->getStringAttribute ("SpringType"), "GBS (mono)");
    EXPECT_EQ (xml->getStringAttribute ("Version"), "1.3.5");
    EXPECT_TRUE (xml->hasAttribute ("Pre-Delay"));
    EXPECT_TRUE (xml->hasAttribute ("IREditorEnable"));
    // The position of "Editor" in the output order is pinned as the last attribute.
    EXPECT_EQ (xml->getAttributeName (xml->getNumAttributes() - 1), "Editor");
}

// One older state, loaded from pre-delay 0.6, IR start 0.25 and IR pitch 0.3, with the normalised
// values and model expected afterwards.
struct MigrationCase
{
    const char* version; // nullptr: no "Version" attribute
    const char* springType;
    float preDelay, irStart, irPitch;
    const char* expectedModel;
};

// googletest calls PrintTo to describe a parameter in failure output, instead of dumping its
// bytes.
void PrintTo (const MigrationCase& c, std::ostream* os)
{
    *os << (c.version != nullptr ? c.version : "no version") << ", SpringType " << c.springType;
}

class StateMigrationOnLoad : public ProcessorState, public ::testing::WithParamInterface<MigrationCase>
{
};

TEST_P (StateMigrationOnLoad, OlderStatesKeepTheirSound)
{
    const auto& c = GetParam();
    juce::XmlElement xml ("Tolvane_SETTINGS");
    xml.setAttribute ("SpringType", c.springType);
    xml.setAttribute ("Pre-Delay", 0.6);
    xml.setAttribute ("IRStart", 0.25);
    xml.setAttribute ("IRPitch", 0.3);
    if (c.version != nullptr)
        xml.setAttribute ("Version", c.version);

    TolvaneAudioProcessor processor;
    loadState (processor, stateOf (xml));

    EXPECT_NEAR (processor.preDelay->getValue(), c.preDelay, 1.0e-6f);
    EXPECT_NEAR (processor.irStart->getValue(), c.irStart, 1.0e-6f);
    EXPECT_NEAR (processor.irPitch->getValue(), c.irPitch, 1.0e-6f);
    EXPECT_EQ (processor.springTypeNames[processor.springType->getIndex()], juce::String (c.expectedModel));
}

// With no version, pre-delay 0.6 reads as 0.3, and IR start 0.25 and pitch 0.3 become 0.5 and 0.7.
// Version 1.0.0 halves only the pre-delay and 1.1.0 converts only the IR values. From 1.1.5 on,
// all three are kept. A numeric SpringType picks a model by number. On 1.3.5 the type is read by
// name, so "0.1" there ends up as GBS (mono).
INSTANTIATE_TEST_SUITE_P (Processor, StateMigrationOnLoad,
                          ::testing::Values (MigrationCase { nullptr, "0.1", 0.3f, 0.5f, 0.7f, "HR-12" },
                                             MigrationCase { "1.0.0", "0.2", 0.3f, 0.25f, 0.3f, "RA-844" },
                                             MigrationCase { "1.1.0", "0.3", 0.6f, 0.5f, 0.7f, "RV-1" },
                                             MigrationCase { "1.1.5", "0.0333", 0.6f, 0.25f, 0.3f, "RE-201 (dark)" },
                                             MigrationCase { "1.1.6", "0.5", 0.6f, 0.25f, 0.3f, "GBS (mono)" },
                                             MigrationCase { "1.3.5", "RE-201", 0.6f, 0.25f, 0.3f, "RE-201 (dark)" },
                                             MigrationCase { "1.3.5", "0.1", 0.6f, 0.25f, 0.3f, "GBS (mono)" }),
                          [] (const ::testing::TestParamInfo<MigrationCase>& caseInfo)
                          {
                              // Names are the version without dots plus the row index; for
                              // example, row 6 gives "135_6". The index keeps the two 1.3.5 rows
                              // apart.
                              const juce::String version (caseInfo.param.version != nullptr ? caseInfo.param.version : "none");
                              return (version.removeCharacters (".") + "_" + juce::String (caseInfo.index)).toStdString();
                          });

// After random values, a state holding only a version and two non-finite attributes must put every
// parameter back to its default. Missing attributes do not keep the earlier values.
TEST_F (ProcessorState, MissingAndNonFiniteAttributesGiveDefaults)
{
    TolvaneAudioProcessor processor;
    randomise (processor, 9);

    juce::XmlElement xml ("Tolvane_SETTINGS");
    xml.setAttribute ("Version", "1.3.5");
    // Stored as text, so the loader meets the strings "nan" and "inf" and must treat them as
    // unusable.
    xml.setAttribute ("Wet", "nan");
    xml.setAttribute ("Dry", "inf");
    loadState (processor, stateOf (xml));

    for (auto* parameter : processor.getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (100);
}

// Four bad inputs, each loaded in turn: random bytes, a foreign root tag, an empty block, and a
// null pointer with size zero.
TEST_F (ProcessorState, GarbageStateChangesNothing)
{
    auto processor = makePrepared();
    randomise (*processor, 2);
    lock (*processor, { "Drive" });
    processor->presetName = "/presets/Kept.mkp";
    const auto before = snapshot (*processor);

    juce::Random random (4);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // Right shape but wrong tag, so attributes that name real parameters must still be ignored.
    juce::XmlElement foreign ("SomethingElse_SETTINGS");
    foreign.setAttribute ("ParameterLock", "Input");
    foreign.setAttribute ("Input", 0.0);

    loadState (*processor, noise);
    loadState (*processor, stateOf (foreign));
    loadState (*processor, juce::MemoryBlock());
    processor->setStateInformation (nullptr, 0);

    EXPECT_TRUE (snapshot (*processor) == before);
}

// Bypass is 1 when the preset is saved and 0 before it is loaded. The test expects the loaded
// preset to leave Bypass and the locked "Input LP" untouched, and to set every other parameter.
TEST_F (ProcessorState, PresetsAreSavedListedAndLoadedWithLocksKept)
{
    auto processor = makePrepared();
    randomise (*processor, 3);
    setParameter (*processor, "Bypass", 1.0f);
    const auto saved = snapshot (*processor);
    // "Bank" does not exist yet, so a successful save implies savePresetFile creates missing
    // folders.
    const auto file = presetsFolder (*processor).getChildFile ("Bank").getChildFile ("Warm.mkp");

    ASSERT_TRUE (processor->savePresetFile (file).wasOk());
    // A recursive search, so presets in subfolders are found.
    EXPECT_TRUE (presetsFolder (*processor).findChildFiles (juce::File::findFiles, true, "*.mkp").contains (file));

    randomise (*processor, 8);
    setParameter (*processor, "Bypass", 0.0f);
    lock (*processor, { "Input LP" });
    // Read after the second randomise, because this is the value the lock must preserve.
    const float lockedValue = processor->inputLowPassFrequency->getValue();

    processor->loadPresetFile (file.getFullPathName());

    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (100);
        if (name == "Input LP")
            EXPECT_EQ (parameters[i]->getValue(), lockedValue);
        else if (name == "Bypass")
            EXPECT_EQ (parameters[i]->getValue(), 0.0f);
        else
            EXPECT_FLOAT_EQ (parameters[i]->getValue(), saved.values[(size_t) i]) << name;
    }
    EXPECT_EQ (processor->presetName, file.getFullPathName());
}

// Each bad path is loaded, and the snapshot is checked after each one, so the failure message
// names the path that changed state.
TEST_F (ProcessorState, GarbagePresetFilesChangeNothing)
{
    auto processor = makePrepared();
    randomise (*processor, 6);
    const auto before = snapshot (*processor);
    const auto folder = presetsFolder (*processor);

    const auto write = [&folder] (const char* name, const juce::String& content)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (content);
        return file.getFullPathName();
    };

    juce::MemoryBlock noise (2000);
    juce::Random random (5);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    const auto binary = folder.getChildFile ("Binary.mkp");
    binary.replaceWithData (noise.getData(), noise.getSize());

    // The paths cover an empty file, a file without a declaration, a foreign root, truncated XML,
    // binary noise, a missing file, a relative path and an empty path.
    for (const auto& path : { write ("Empty.mkp", ""), write ("NoDeclaration.mkp", "<Tolvane_SETTINGS Input=\"0\"/>"),
                              write ("Foreign.mkp", "<?xml version=\"1.0\"?>\n<Other Input=\"0\"/>"),
                              write ("Truncated.mkp", "<?xml version=\"1.0\"?>\n<Tolvane_SETTINGS Input=\"0"),
                              binary.getFullPathName(), folder.getChildFile ("Missing.mkp").getFullPathName(),
                              juce::String ("relative/path.mkp"), juce::String() })
    {
        processor->loadPresetFile (path);
        EXPECT_TRUE (snapshot (*processor) == before) << path;
    }
}

// The parent of the target is a regular file, so the write must fail and the result must carry a
// non-empty message.
TEST_F (ProcessorState, AFailedPresetWriteIsReported)
{
    TolvaneAudioProcessor processor;
    const auto blocker = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tolvane-blocker");
    blocker.replaceWithText ("a file where a folder should be");

    const auto result = processor.savePresetFile (blocker.getChildFile ("Preset.mkp"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    // The blocker is removed after the checks so it does not stay in the temp folder.
    blocker.deleteFile();
}

// The inner scope saves Init.mkp and destroys its author before the next processor is built, so
// construction alone must pick the file up.
TEST_F (ProcessorState, TheInitPresetSetsValuesAndDefaults)
{
    {
        TolvaneAudioProcessor author;
        setParameter (author, "Input LP", 0.5f);
        setParameter (author, "Bypass", 0.0f);
        ASSERT_TRUE (author.savePresetFile (presetsFolder (author).getChildFile ("Init.mkp")).wasOk());
    }

    TolvaneAudioProcessor processor;
    const auto initPreset = presetsFolder (processor).getChildFile ("Init.mkp");
    EXPECT_FLOAT_EQ (processor.inputLowPassFrequency->getValue(), 0.5f);
    // The preset sets the default as well as the value.
    EXPECT_FLOAT_EQ (processor.inputLowPassFrequency->getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (processor.bypass->getValue(), 1.0f); // a preset never switches the effect off
    EXPECT_EQ (processor.presetName, initPreset.getFullPathName());
    // Deleted so it does not reach other tests that build processors.
    initPreset.deleteFile();
}

// Holds only while the presets folder has no Init.mkp.
TEST_F (ProcessorState, WithoutAnInitPresetTheConstructionDefaultsStay)
{
    TolvaneAudioProcessor processor;
    EXPECT_FLOAT_EQ (processor.midQ->get(), 1.0f);
    EXPECT_FLOAT_EQ (processor.stereoWidth->get(), 0.5f);
    EXPECT_EQ (processor.presetName, "Init");
}

// Unlike a preset load, pasting overwrites locked parameters and Bypass with the pasted values.
TEST_F (ProcessorState, PastedSettingsOverwriteLockedParametersAndBypass)
{
    auto processor = makePrepared();
    randomise (*processor, 12);
    setParameter (*processor, "Bypass", 0.0f);
    const auto xml = processor->createSettingsXml();
    const auto pasted = snapshot (*processor);

    randomise (*processor, 13);
    setParameter (*processor, "Bypass", 1.0f);
    lock (*processor, { "Input LP" });
    processor->pasteSettingsFromText (xml->toString());

    for (int i = 0; i < processor->getParameters().size(); ++i)
        EXPECT_FLOAT_EQ (processor->getParameters()[i]->getValue(), pasted.values[(size_t) i]);
    // The pasted model is loaded at once, with no settle call needed.
    EXPECT_EQ (processor->loadedModelIndex.load(), processor->getSelectedModelIndex());

    const auto unchanged = snapshot (*processor);
    // Text that does not parse as XML must leave every part of the snapshot as it was.
    processor->pasteSettingsFromText ("not xml at all");
    EXPECT_TRUE (snapshot (*processor) == unchanged);
}
} // namespace
