/*
 * Test helpers that look up an embedded resource by its resource name and return it as raw bytes,
 * decoded audio or a decoded image. When the name is not found, each one returns an empty result:
 * an empty block, no value or an invalid image. Audio is decoded by the JUCE reader that matches
 * the extension of the resource's original file name.
 */
#include "EmbeddedMedia.h"

#include "resources/EmbeddedData.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tolvane::test
{
juce::MemoryBlock embeddedBytes (const char* resourceName)
{
    int size = 0;
    const auto* data = EmbeddedData::findResource (resourceName, size);
    // The returned block holds its own copy of the bytes.
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

std::optional<DecodedAudio> decodeEmbeddedAudio (const char* resourceName, int maxFrames)
{
    int size = 0;
    const auto* data = EmbeddedData::findResource (resourceName, size);
    const juce::String fileName (EmbeddedData::findFileName (resourceName));

    if (data == nullptr)
        return std::nullopt;

    std::unique_ptr<juce::AudioFormat> format;

    // The reader is chosen from the file name's extension, not from the bytes. Any other extension
    // gives no value.
    if (fileName.endsWith (".wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (fileName.endsWith (".flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (fileName.endsWith (".ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        return std::nullopt;

    // The stream reads the embedded array in place without copying it. On success the reader takes
    // ownership of the stream, and the true argument has JUCE delete the stream if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format->createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader == nullptr)
        return std::nullopt;

    DecodedAudio audio;
    audio.channels = (int) reader->numChannels;
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = (int) reader->bitsPerSample;
    // The full length is reported even when fewer frames are read below.
    audio.frames = reader->lengthInSamples;

    // Reads at most maxFrames frames. With maxFrames 0 the buffer gets 0 frames while channels,
    // rate, bits and frames are still filled, which is all a header check needs; the default reads
    // the whole recording.
    const auto framesToRead = (int) juce::jmin ((juce::int64) maxFrames, reader->lengthInSamples);
    audio.samples.setSize (audio.channels, framesToRead);
    // The two true flags fill the buffer's first two channels from the reader's left and right
    // channels.
    reader->read (&audio.samples, 0, framesToRead, 0, true, true);
    return audio;
}

juce::Image decodeEmbeddedImage (const char* resourceName)
{
    int size = 0;
    const auto* data = EmbeddedData::findResource (resourceName, size);
    // JUCE picks the image format from the bytes themselves. A missing name gives an invalid
    // image.
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}
} // namespace tolvane::test
