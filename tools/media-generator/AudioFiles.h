#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace media
{
/** Integer PCM WAV holding only a format chunk and a data chunk (16 or 24 bits). Samples are
    rounded and clipped to full scale. Throws std::runtime_error when the file cannot be written. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, int bitsPerSample);

/** 16-bit FLAC. */
void writeFlac (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate);

/** Ogg Vorbis at the given quality (0..1), with a fixed stream serial number so that the bytes
    depend on the audio alone. */
void writeOggVorbis (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, float quality);

/** Replaces the file's content with the given bytes. */
void writeBytes (const juce::File& file, const void* data, size_t size);
} // namespace media
