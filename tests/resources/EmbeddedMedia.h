#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tolvane::test
{
/** An embedded recording as JUCE's readers see it. */
struct DecodedAudio
{
    int channels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::int64 frames = 0;
    juce::AudioBuffer<float> samples;
};

/** Decodes an embedded WAV, FLAC or Ogg Vorbis resource (chosen by its file name), reading at
    most maxFrames frames into samples. Nothing when it is missing or undecodable. */
std::optional<DecodedAudio> decodeEmbeddedAudio (const char* resourceName, int maxFrames = std::numeric_limits<int>::max());

juce::Image decodeEmbeddedImage (const char* resourceName);

/** The bytes of an embedded resource, empty when it is missing. */
juce::MemoryBlock embeddedBytes (const char* resourceName);
} // namespace tolvane::test
