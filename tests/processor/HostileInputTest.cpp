// Everything the processor reads from outside (host state, preset files with the Init preset,
// pasted text) is hostile: what the guarded reader refuses changes nothing and is reported, and
// the values it lets through are limited to each parameter's range.

#include "ProcessorTestSupport.h"
#include "support/HostileXml.h"
#include "support/PipeReleaser.h"

#include <cstring>

#include <sys/stat.h>

namespace
{
using namespace tolvane::test;

/** A value no file below sets, so that any value taken from one shows. */
constexpr float untouchedInput = 0.9f;
// The value every hostile document tries to give Input. It differs from `untouchedInput`, so a
// value taken from any document shows.
const juce::String hostileInput = "0.123";

// Fixture whose tests compare a processor's full observable state before and after feeding it
// hostile input.
class HostileInput : public ProcessorTest
{
protected:
    // A processor's observable state: every parameter value, the locked parameter names and the
    // preset name. Equality needs all three to match, so any change counts.
    struct Snapshot
    {
        std::vector<float> values;
        juce::StringArray locks;
        juce::String preset;

        bool operator== (const Snapshot& other) const
        {
            return values == other.values && locks == other.locks && preset == other.preset;
        }
    };

    // Values are taken in getParameters() order, so two snapshots compare parameter by parameter.
    static Snapshot snapshot (TolvaneAudioProcessor& processor)
    {
        Snapshot s;
        for (auto* parameter : processor.getParameters())
            s.values.push_back (parameter->getValue());
        s.locks = processor.lockedParameters;
        s.preset = processor.presetName;
        return s;
    }

    /** A processor with values that no test document holds. */
    static std::unique_ptr<TolvaneAudioProcessor> makeProcessor()
    {
        auto processor = std::make_unique<TolvaneAudioProcessor>();
        juce::Random random (17);
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        processor->input->setValueNotifyingHost (untouchedInput);
        processor->lockedParameters = juce::StringArray ("Drive");
        processor->presetName = "/presets/Kept.mkp";
        return processor;
    }

    /** Hostile settings documents, with the preset marker's declaration, that set "Input". */
    static std::vector<HostileDocument> hostileSettings()
    {
        return hostileDocuments ("Tolvane_SETTINGS", "Input", hostileInput);
    }

    /** The text in the layout of JUCE's binary XML block, whatever the text is. */
    static juce::MemoryBlock binaryBlockOf (const juce::String& text)
    {
        // juce::MemoryOutputStream::writeInt writes little-endian, so the block is the marker int,
        // the text's UTF-8 length, the text bytes and a closing zero that the length leaves out.
        juce::MemoryOutputStream out;
        out.writeInt ((int) 0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Presets folder taken from the processor's own settings, so files written there are where
    // loadPresetFile looks.
    static juce::File presetsFolder (TolvaneAudioProcessor& processor) { return processor.settings.getPresetsFolder(); }
};

TEST_F (HostileInput, HostStateIsRefusedWithNothingChanged)
{
    auto processor = makeProcessor();
    const auto before = snapshot (*processor);

    // Each hostile settings document, wrapped as host state, must be refused and leave the
    // snapshot equal to `before`.
    for (const auto& document : hostileSettings())
    {
        const auto block = binaryBlockOf (document.text);
        EXPECT_FALSE (processor->loadStateIfValid (block.getData(), (int) block.getSize())) << document.name;
        EXPECT_TRUE (snapshot (*processor) == before) << document.name;
    }
}

/** JUCE's decoder reads the overlong form c0 af as "/", so a state could smuggle a path past
    any check of its bytes and then be saved back with the real character. */
TEST_F (HostileInput, StateInAnOverlongOrSurrogateFormIsRefused)
{
    auto processor = makeProcessor();
    const auto before = snapshot (*processor);

    // The raw bytes are written with write() rather than through juce::String, so the ill-formed
    // sequences reach the block unchanged; the second string carries an encoded surrogate.
    for (const char* smuggled : { "..\xc0\xaf..\xc0\xaf" "etc\xc0\xafpasswd", "Name\xed\xa0\x80" })
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tolvane_SETTINGS Input=\"" << hostileInput
             << "\" Version=\"1.3.5\" Preset=\"";
        text.write (smuggled, std::strlen (smuggled));
        text << "\"/>";

        juce::MemoryOutputStream block;
        block.writeInt ((int) 0x21324356);
        // The length is the raw byte count of the text stream, so it matches exactly the bytes
        // that follow.
        block.writeInt ((int) text.getDataSize());
        block << text.getMemoryBlock();
        block.writeByte (0);

        EXPECT_FALSE (processor->loadStateIfValid (block.getData(), (int) block.getDataSize())) << smuggled;
        EXPECT_TRUE (snapshot (*processor) == before) << smuggled;
    }
}

TEST_F (HostileInput, TruncatedStateIsRefusedWithNothingChanged)
{
    juce::MemoryBlock state;
    {
        // Seed 3 and the two locks give a state unlike the one `makeProcessor` builds, so a
        // partial load would change the snapshot.
        TolvaneAudioProcessor source;
        juce::Random random (3);
        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        source.lockedParameters = juce::StringArray ("Wet", "Dry");
        source.lockedParametersText = "Wet|Dry";
        source.presetName = "/presets/Saved.mkp";
        source.getStateInformation (state);
    }

    auto processor = makeProcessor();
    const auto before = snapshot (*processor);

    // Every cut point, up to the closing zero byte (which hosts may drop).
    for (size_t size = 0; size + 1 < state.getSize(); ++size)
    {
        ASSERT_FALSE (processor->loadStateIfValid (state.getData(), (int) size)) << size << " of " << state.getSize() << " bytes";
        ASSERT_TRUE (snapshot (*processor) == before) << size << " of " << state.getSize() << " bytes";
    }

    // The state without its closing zero, 499 of 500 bytes in that example, must load and restore
    // the saved preset path, which shows the refusals above came from the cuts.
    EXPECT_TRUE (processor->loadStateIfValid (state.getData(), (int) state.getSize() - 1));
    EXPECT_EQ (processor->presetName, "/presets/Saved.mkp");
}

TEST_F (HostileInput, PresetFilesAreRefusedWithNothingChanged)
{
    auto processor = makeProcessor();
    const auto before = snapshot (*processor);
    const auto folder = presetsFolder (*processor);
    // The external declaration in the presets folder tries to set Input to `hostileInput`, for the
    // external-document-type case added below.
    ASSERT_TRUE (writeExternalDeclaration (folder, hostileInput));

    auto documents = hostileSettings();
    documents.push_back ({ "external document type", externalDocumentType ("Tolvane_SETTINGS", "Input") });

    for (const auto& document : documents)
    {
        const auto file = folder.getChildFile ("Hostile.mkp");
        ASSERT_TRUE (file.replaceWithText (document.text));

        // Every document, written to the same file in turn, must fail with a non-empty message and
        // leave the snapshot unchanged.
        const auto result = processor->loadPresetFile (file.getFullPathName());
        EXPECT_TRUE (result.failed()) << document.name;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << document.name;
        EXPECT_TRUE (snapshot (*processor) == before) << document.name;
    }
}

/** A pipe in the settings file's place once blocked the plug-in's creation for ever. */
TEST_F (HostileInput, SettingsFileThatIsAPipeLeavesTheDefaultsWithoutBlocking)
{
    // Puts a FIFO where the settings file belongs. `releaser.stop()` returns true only when it had
    // to free a blocked open, so false means construction never waited on the pipe.
    const juce::File settingsFile (halvex::GlobalSettings ("Tolvane", "Marrowkind").getPluginSettingsFile());
    ASSERT_TRUE (settingsFile.deleteFile());
    ASSERT_EQ (::mkfifo (settingsFile.getFullPathName().toRawUTF8(), 0600), 0);

    tolvane::test::PipeReleaser releaser (settingsFile, 20000);
    auto processor = std::make_unique<TolvaneAudioProcessor>();
    const bool released = releaser.stop();
    settingsFile.deleteFile();

    EXPECT_FALSE (released) << "building the processor opened the pipe and waited for a writer";
    // The window size of 1.0 and the enabled case sound are the defaults a processor keeps when it
    // reads no settings.
    EXPECT_EQ (processor->windowSize, 1.0);
    EXPECT_TRUE (processor->caseSoundEnabled.load());
}

/** A settings file far beyond what any real one holds once took a minute and a half to read
    at every creation; now it is refused like a malformed file, and the defaults hold. */
TEST_F (HostileInput, SettingsFileWithTooManySettingsLeavesTheDefaults)
{
    const juce::File settingsFile (halvex::GlobalSettings ("Tolvane", "Marrowkind").getPluginSettingsFile());

    // WindowSize 1.5 and CaseSound 0 are both off their defaults, so the two checks below would
    // fail if any part of this 1000-attribute file were read.
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tolvane_GLOBAL_SETTINGS WindowSize=\"1.5\" CaseSound=\"0\"");
    for (int i = 0; i < 1000; ++i)
        text << " a" << i << "=\"1\"";
    ASSERT_TRUE (settingsFile.replaceWithText (text + "/>\r\n"));

    const TolvaneAudioProcessor processor;
    settingsFile.deleteFile();

    EXPECT_EQ (processor.windowSize, 1.0);
    EXPECT_TRUE (processor.caseSoundEnabled.load());
}

TEST_F (HostileInput, HostileInitPresetLeavesTheBuiltInDefaults)
{
    // The built-in parameter values come from a processor made before any hostile Init.mkp is
    // written.
    std::vector<float> builtIn;
    {
        TolvaneAudioProcessor reference;
        for (auto* parameter : reference.getParameters())
            builtIn.push_back (parameter->getValue());
    }

    const auto folder = halvex::GlobalSettings ("Tolvane", "Marrowkind").getPresetsFolder();
    const auto initPreset = folder.getChildFile ("Init.mkp");
    ASSERT_TRUE (writeExternalDeclaration (folder, hostileInput));

    auto documents = hostileSettings();
    documents.push_back ({ "external document type", externalDocumentType ("Tolvane_SETTINGS", "Input") });

    for (const auto& document : documents)
    {
        ASSERT_TRUE (initPreset.replaceWithText (document.text));
        TolvaneAudioProcessor processor;

        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        // Each processor built over a hostile Init.mkp must keep the built-in values and the Input
        // default, the first parameter, and still name its preset "Init".
        EXPECT_EQ (values, builtIn) << document.name;
        EXPECT_FLOAT_EQ (processor.input->getDefaultValue(), builtIn[0]) << document.name;
        EXPECT_EQ (processor.presetName, "Init") << document.name;
    }

    // Removes the hostile Init.mkp so processors built by later tests do not read it.
    initPreset.deleteFile();
}

TEST_F (HostileInput, PastedTextIsRefusedWithNothingChanged)
{
    auto processor = makeProcessor();
    const auto before = snapshot (*processor);

    for (const auto& document : hostileSettings())
    {
        const auto result = processor->pasteSettingsFromText (document.text);
        EXPECT_TRUE (result.failed()) << document.name;
        EXPECT_TRUE (snapshot (*processor) == before) << document.name;
    }

    // Text whose root element is not the settings element is refused as well, even though its
    // Input value is in range.
    EXPECT_TRUE (processor->pasteSettingsFromText ("<Other Input=\"0.1\"/>").failed());
    EXPECT_TRUE (snapshot (*processor) == before);
}

// Out-of-range values ----------------------------------------------------------------------------

enum class Source
{
    // The three routes by which settings reach the processor: host state, a preset file and pasted
    // text.
    hostState,
    presetFile,
    clipboard
};

// One parameter's stored text and the value getValue() must return after loading, which lies in
// the 0 to 1 range.
struct RangeCase
{
    const char* parameter;
    const char* stored;
    float expected;
};

// Stored values above 1 become 1 and values below 0 become 0, even 3.4e38 near the float maximum
// and -1e30. Noise Envelope's 0.7 lies inside the range and is kept as it is, although the
// parameter is a switch.
const RangeCase rangeCases[] = {
    { "HQ", "1e30", 1.0f },
    { "Soft Clip", "3.4e38", 1.0f },
    { "Phase Invert", "-1e30", 0.0f },
    { "Decay", "2", 1.0f },
    { "Noise Envelope", "0.7", 0.7f }, // a switch keeps a value within its range, as from a host
    { "Input", "-5", 0.0f },
    { "Wet", "1e30", 1.0f },
};

class OutOfRangeValues : public HostileInput, public ::testing::WithParamInterface<Source>
{
};

// One document holds every case, with spaces removed from the attribute names ("Soft Clip" becomes
// "SoftClip"). After loading it by the chosen route, both the live values and the re-saved XML
// must hold the limited values.
TEST_P (OutOfRangeValues, AreLimitedToTheParameterRangeOnLoadAndSave)
{
    juce::XmlElement xml ("Tolvane_SETTINGS");
    for (const auto& c : rangeCases)
        xml.setAttribute (juce::String (c.parameter).removeCharacters (" "), c.stored);
    xml.setAttribute ("Version", "1.3.5");

    auto processor = std::make_unique<TolvaneAudioProcessor>();

    switch (GetParam())
    {
        case Source::hostState:
        {
            juce::MemoryBlock block;
            // copyXmlToBinary produces the same binary block layout a host hands back as saved
            // state.
            juce::AudioProcessor::copyXmlToBinary (xml, block);
            ASSERT_TRUE (processor->loadStateIfValid (block.getData(), (int) block.getSize()));
            break;
        }
        case Source::presetFile:
        {
            const auto file = presetsFolder (*processor).getChildFile ("Extreme.mkp");
            ASSERT_TRUE (xml.writeTo (file));
            ASSERT_TRUE (processor->loadPresetFile (file.getFullPathName()).wasOk());
            break;
        }
        case Source::clipboard:
            ASSERT_TRUE (processor->pasteSettingsFromText (xml.toString()).wasOk());
            break;
    }

    const auto saved = processor->createSettingsXml();

    for (const auto& c : rangeCases)
    {
        auto* parameter = findParameter (*processor, c.parameter);
        ASSERT_NE (parameter, nullptr);
        EXPECT_FLOAT_EQ (parameter->getValue(), c.expected) << c.parameter << " = " << c.stored;
        EXPECT_FLOAT_EQ ((float) saved->getDoubleAttribute (juce::String (c.parameter).removeCharacters (" ")), c.expected)
            << c.parameter << " = " << c.stored;
    }
}

// Names each instance after its source, so the route shows in the test name. The final empty
// string is reached only for a value outside the enum.
INSTANTIATE_TEST_SUITE_P (Processor, OutOfRangeValues, ::testing::Values (Source::hostState, Source::presetFile, Source::clipboard),
                          [] (const ::testing::TestParamInfo<Source>& sourceInfo)
                          {
                              switch (sourceInfo.param)
                              {
                                  case Source::hostState: return std::string ("HostState");
                                  case Source::presetFile: return std::string ("PresetFile");
                                  case Source::clipboard: return std::string ("Clipboard");
                              }
                              return std::string();
                          });
} // namespace
