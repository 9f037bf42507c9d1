#include "plugin/processor/TolvaneAudioProcessor.h"

#include "plugin/processor/TolvaneParameter.h"

#include "framework/xml/GuardedXmlReader.h"

namespace
{
/** Hexadecimal rendering of "<?x", the start of the XML declaration every saved preset has. */
const juce::String presetMarker { "3c3f78" };
constexpr int formatCheckBytes = 4096;

/** Each byte as a signed value widened to 32 bits, in lower-case hexadecimal without padding. */
juce::String renderBytesAsHex (const char* bytes, int numBytes)
{
    juce::String text;
    text.preallocateBytes ((size_t) numBytes * 8);

    for (int i = 0; i < numBytes; ++i)
        text << juce::String::toHexString ((int) (int8_t) bytes[i]);

    return text;
}

bool looksLikePresetFile (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::HeapBlock<char> bytes (formatCheckBytes);
    const int numRead = stream.read (bytes.get(), formatCheckBytes);

    return numRead > 0 && renderBytesAsHex (bytes.get(), numRead).contains (presetMarker);
}
} // namespace

juce::Result TolvaneAudioProcessor::loadPresetFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return juce::Result::fail ("The preset path is not a full path: " + path);

    const juce::File file (path);

    if (! file.existsAsFile() || file.getSize() <= 0 || ! looksLikePresetFile (file))
        return juce::Result::fail ("This is not a preset file: " + path);

    auto read = halvex::GuardedXmlReader::readFile (file, {});

    if (read.status.failed())
        return read.status;

    if (! read.element->getTagName().equalsIgnoreCase (getSettingsTag()))
        return juce::Result::fail ("This preset belongs to another product: " + path);

    // The name follows only a preset that really loaded, so the browser never shows a preset
    // whose values are not in force.
    applySettingsXml (read.element.get(), true);
    setPresetName (path);
    return juce::Result::ok();
}

void TolvaneAudioProcessor::loadInitPreset()
{
    const auto initPreset = settings.getPresetsFolder().getChildFile ("Init.mkp");

    if (initPreset.existsAsFile())
    {
        loadPresetFile (initPreset.getFullPathName());
        makeCurrentValuesDefaults();
        return;
    }

    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void TolvaneAudioProcessor::makeCurrentValuesDefaults()
{
    for (auto* parameter : getParameters())
        if (auto* adoptable = dynamic_cast<TolvaneAdoptableDefault*> (parameter))
            adoptable->adoptCurrentValueAsDefault();
}

juce::Result TolvaneAudioProcessor::savePresetFile (const juce::File& target)
{
    const auto xml = createSettingsXml();
    const auto created = target.create();

    if (created.failed())
        return created;

    if (! xml->writeTo (target))
        return juce::Result::fail ("The preset could not be written to " + target.getFullPathName());

    return juce::Result::ok();
}

void TolvaneAudioProcessor::setPresetName (const juce::String& name)
{
    presetName = name;

    // The values a load changes reach the host one by one, but the name does not, nor does a
    // save or a delete change any value: without this, a session saved before would still
    // name the old preset, and the host would not ask to save it again.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void TolvaneAudioProcessor::copySettingsToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (createSettingsXml()->toString());
}

juce::Result TolvaneAudioProcessor::pasteSettingsFromClipboard()
{
    return pasteSettingsFromText (juce::SystemClipboard::getTextFromClipboard());
}

juce::Result TolvaneAudioProcessor::pasteSettingsFromText (const juce::String& text)
{
    auto read = halvex::GuardedXmlReader::readText (text, {});

    if (read.status.failed())
        return read.status;

    if (! read.element->getTagName().equalsIgnoreCase (getSettingsTag()))
        return juce::Result::fail ("The clipboard holds no settings of this product.");

    applySettingsXml (read.element.get(), false);
    return juce::Result::ok();
}
