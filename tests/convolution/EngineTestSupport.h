#pragma once

#include "framework/convolution/ConvolverEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace tolvane::test
{
/** The neutral edit values the processor passes with every load. */
struct LoadSettings
{
    double irRate = 48000.0;
    double hostRate = 48000.0;
    double hostBlockSize = 512.0;
    float irGain = 1.0f;
    bool fullPipeline = false;
};

inline juce::AudioBuffer<float> toBuffer (const std::vector<std::vector<float>>& channels)
{
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());

    for (size_t ch = 0; ch < channels.size(); ++ch)
        buffer.copyFrom ((int) ch, 0, channels[ch].data(), (int) channels[ch].size());

    return buffer;
}

inline void load (halvex::ConvolverEngine& engine, const juce::AudioBuffer<float>& response, const LoadSettings& s = {})
{
    engine.setImpulseResponse (response, 0, s.fullPipeline, false, false, s.irRate, s.hostRate, s.hostBlockSize, s.irGain,
                               1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
}

/** setParameters with the neutral values except those given. */
struct Edit
{
    float gain = 1.0f, pitch = 0.5f, start = 0.0f, end = 1.0f;
    float fadeIn = 0.0f, fadeInCurve = 0.5f, fadeOut = 1.0f, fadeOutCurve = 0.5f;
    bool reverse = false, invert = false, force = false;
    bool filterEnabled = false;
    int filterType = 0;
    float filterFrequency = 20000.0f, filterResonance = 0.707f;

    void applyTo (halvex::ConvolverEngine& engine) const
    {
        engine.setParameters (reverse, invert, force, filterEnabled, filterType, gain, pitch, start, end, fadeIn, fadeInCurve,
                              fadeOut, fadeOutCurve, filterFrequency, filterResonance, false, 100, 20000.0f);
    }
};

/** A 24-bit WAV file image of the given mono samples. */
inline juce::MemoryBlock wavImage (const std::vector<float>& samples, double rate)
{
    juce::MemoryBlock block;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
        stream.release();
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }
    return block;
}

inline juce::AudioBuffer<float> stereoBlock (const std::vector<float>& left, const std::vector<float>& right, size_t from, int n)
{
    juce::AudioBuffer<float> buffer (2, n);
    buffer.copyFrom (0, 0, left.data() + from, n);
    buffer.copyFrom (1, 0, right.data() + from, n);
    return buffer;
}
/** Whether both hold the same channels of the same length, sample for sample. */
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return false;

    return true;
}

/** The engine's output for a unit impulse over the first numSamples, both channels, from a
    cleared history: what it played before does not reach the result. */
inline juce::AudioBuffer<float> impulseResponseOf (halvex::ConvolverEngine& engine, int numSamples)
{
    engine.resetConvolvers();
    juce::AudioBuffer<float> block (2, numSamples);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    engine.process (block, numSamples);
    return block;
}

/** The engine's prepared response, copied out under its lock. */
inline juce::AudioBuffer<float> copyOfPrepared (const halvex::ConvolverEngine& engine)
{
    juce::AudioBuffer<float> copy;
    engine.copyPreparedImpulseResponse (copy);
    return copy;
}
} // namespace tolvane::test
