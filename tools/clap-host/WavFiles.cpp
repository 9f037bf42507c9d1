/*
 * Moves audio between WAV files and per-channel float vectors through JUCE's WavAudioFormat.
 * readWav decodes a whole file at once, along with its sample rate, and writeWav writes 32-bit
 * samples. Failures come back through the error string, not as exceptions.
 */
#include "WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tolvane::host
{
std::optional<WavContent> readWav (const std::string& path, std::string& error)
{
    juce::WavAudioFormat format;
    // The reader owns the stream, and passing true has JUCE delete it also when no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (juce::File (path)), true));

    if (reader == nullptr || reader->numChannels == 0)
    {
        error = "cannot read WAV file " + path;
        return std::nullopt;
    }

    const auto frames = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), frames);
    reader->read (&buffer, 0, frames, 0, true, true);

    WavContent content;
    content.sampleRate = reader->sampleRate;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        content.channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + frames);

    return content;
}

bool writeWav (const std::string& path, const Channels& channels, double sampleRate, std::string& error)
{
    const juce::File file (path);
    // FileOutputStream appends to an existing file, so removing the file first keeps old bytes out
    // of the result.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                              static_cast<unsigned int> (channels.size()), 32, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot write WAV file " + path;
        return false;
    }

    // Once the writer exists it owns and deletes the stream; until then the unique_ptr still does,
    // so the release comes only after the null check.
    stream.release();
    std::vector<const float*> pointers;

    for (auto& channel : channels)
        pointers.push_back (channel.data());

    const auto frames = channels.empty() ? 0 : static_cast<int> (channels.front().size());
    return writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()), frames);
}
} // namespace tolvane::host
