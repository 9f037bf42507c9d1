/*
 * Writes audio buffers as WAV, FLAC or Ogg Vorbis, and writes raw bytes to files. WAV and Ogg
 * Vorbis are built completely in a MemoryOutputStream and only then passed to writeBytes, so the
 * target is opened after encoding has finished. FLAC instead streams straight into the file
 * through a JUCE writer that takes ownership of the opened stream. Every failure goes through
 * fail, which throws std::runtime_error carrying the file's full path.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace media
{
namespace
{
[[noreturn]] void fail (const juce::File& file, const char* what)
{
    throw std::runtime_error ((juce::String (what) + " " + file.getFullPathName()).toStdString());
}

std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    // A FileOutputStream on an existing file starts at its end. The position is therefore reset
    // and the rest truncated, so the write replaces the old content instead of appending to it.
    if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
        fail (file, "cannot write");

    return stream;
}

void putLittleEndian (juce::MemoryOutputStream& out, uint32_t value, int bytes)
{
    // The lowest byte goes first: 44100 (0xAC44) written as 4 bytes gives 44 AC 00 00. Negative
    // samples cast to uint32_t keep their two's-complement low bytes, so -1 written as 2 bytes
    // gives FF FF.
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xff));
}
} // namespace

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    auto stream = openForWriting (file);

    // The comma operator flushes before the status is read. A failed write skips the flush and
    // throws at once.
    if (! stream->write (data, size) || (stream->flush(), ! stream->getStatus().wasOk()))
        fail (file, "cannot write");
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, int bitsPerSample)
{
    jassert (bitsPerSample == 16 || bitsPerSample == 24);
    const auto channels = (uint32_t) audio.getNumChannels();
    const auto frames = (uint32_t) audio.getNumSamples();
    const auto bytesPerSample = (uint32_t) bitsPerSample / 8;
    // For example, 24 stereo frames at 24 bits give 24 × 2 × 3 = 144 bytes. An odd size occurs
    // only with 24 bits, a single channel and an odd frame count: 3 frames give 9 bytes and one
    // padding byte.
    const auto dataSize = frames * channels * bytesPerSample;
    const auto padding = dataSize & 1u; // RIFF chunks keep an even length
    // This is 32768 at 16 bits and 8388608 at 24 bits.
    const auto fullScale = (double) (1 << (bitsPerSample - 1));

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The 36 covers "WAVE" (4 bytes), the fmt chunk header and body (8 + 16) and the data chunk
    // header (8).
    putLittleEndian (out, 36 + dataSize + padding, 4);
    out.write ("WAVEfmt ", 8);
    putLittleEndian (out, 16, 4);
    putLittleEndian (out, 1, 2); // integer PCM
    putLittleEndian (out, channels, 2);
    putLittleEndian (out, (uint32_t) sampleRate, 4);
    // Byte rate, then block align (bytes per frame). For example, 48000 Hz stereo at 24 bits gives
    // 288000 and 6.
    putLittleEndian (out, (uint32_t) sampleRate * channels * bytesPerSample, 4);
    putLittleEndian (out, channels * bytesPerSample, 2);
    putLittleEndian (out, (uint32_t) bitsPerSample, 2);
    out.write ("data", 4);
    putLittleEndian (out, dataSize, 4);

    for (uint32_t i = 0; i < frames; ++i)
    {
        for (uint32_t c = 0; c < channels; ++c)
        {
            const auto scaled = std::round ((double) audio.getSample ((int) c, (int) i) * fullScale);
            // At 16 bits, +1.0 rounds to 32768, which is clipped to 32767, while -1.0 stays at
            // -32768.
            const auto value = (int32_t) juce::jlimit (-fullScale, fullScale - 1.0, scaled);
            putLittleEndian (out, (uint32_t) value, (int) bytesPerSample);
        }
    }

    if (padding != 0)
        out.writeByte (0);

    writeBytes (file, out.getData(), out.getDataSize());
}

void writeFlac (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate)
{
    juce::FlacAudioFormat flac;
    auto stream = openForWriting (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate,
                                                                           (unsigned int) audio.getNumChannels(),
                                                                           16, {}, 5));
    if (writer == nullptr)
        fail (file, "no FLAC writer for");

    // The stream is released only after createWriterFor succeeded, so a failure above still
    // deletes it through the unique_ptr. From here the writer deletes it when the writer is
    // destroyed, including when the encode throws.
    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        fail (file, "cannot encode");
}

void writeOggVorbis (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, float quality)
{
    vorbis_info info;
    vorbis_info_init (&info);

    // At this point only info has been initialised, so it alone is cleared before throwing.
    if (vorbis_encode_init_vbr (&info, audio.getNumChannels(), sampleRate, quality) != 0)
    {
        vorbis_info_clear (&info);
        fail (file, "cannot set up the Vorbis encoder for");
    }

    vorbis_comment comment;
    vorbis_comment_init (&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init (&stream, 0x546f6c76); // fixed serial: the same bytes on every run

    juce::MemoryOutputStream out;
    ogg_page page;

    auto writePage = [&out] (const ogg_page& p)
    {
        out.write (p.header, (size_t) p.header_len);
        out.write (p.body, (size_t) p.body_len);
    };

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout (&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin (&stream, &header);
    ogg_stream_packetin (&stream, &commentHeader);
    ogg_stream_packetin (&stream, &codeHeader);

    // Flushing puts the three header packets on their own pages before any audio packet enters the
    // stream.
    while (ogg_stream_flush (&stream, &page) != 0)
        writePage (page);

    // Drains everything the encoder can produce so far. Each ready block is analysed and passed
    // through bitrate management, and each resulting packet goes into the stream. Pages are
    // written only once pageout reports them full.
    auto encodeAvailable = [&]
    {
        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            ogg_packet packet;

            while (vorbis_bitrate_flushpacket (&dsp, &packet) == 1)
            {
                ogg_stream_packetin (&stream, &packet);

                while (ogg_stream_pageout (&stream, &page) != 0)
                    writePage (page);
            }
        }
    };

    const int blockSize = 1024;

    // The encoder is fed at most 1024 frames at a time, so 2500 frames go in as 1024, 1024 and
    // 452.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto count = juce::jmin (blockSize, audio.getNumSamples() - start);
        auto** buffers = vorbis_analysis_buffer (&dsp, count);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            std::copy_n (audio.getReadPointer (c, start), count, buffers[c]);

        vorbis_analysis_wrote (&dsp, count);
        encodeAvailable();
    }

    // A count of zero marks the end of input, which makes the encoder emit its remaining blocks
    // and the final packet.
    vorbis_analysis_wrote (&dsp, 0);
    encodeAvailable();

    // This forces out the last, partly filled page that pageout held back.
    while (ogg_stream_flush (&stream, &page) != 0)
        writePage (page);

    // Teardown runs in the reverse order of setup.
    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);

    writeBytes (file, out.getData(), out.getDataSize());
}
} // namespace media
