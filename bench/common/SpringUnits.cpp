/*
 * Lists the plug-in's spring units with each embedded response's length and loads a unit into a
 * ConvolverEngine with the plug-in's arguments. It then derives the response the plug-in
 * convolves. convolvedResponse uses loadAsThePlugInDoes to prepare the response. It then cuts
 * every channel to the longest length any channel's DoubleConvolver keeps after its trim.
 */
#include "SpringUnits.h"

#include "framework/convolution/ConvolverEngine.h"
#include "plugin/processor/SharedData.h"

#include <algorithm>
#include <memory>

namespace tolvane::bench
{
std::vector<SpringUnit> unitsByLength()
{
    std::vector<SpringUnit> units;
    const auto shared = SharedData::getInstance();
    juce::WavAudioFormat wav;

    for (int i = 0; i < shared->modelCount; ++i)
    {
        const auto& model = shared->springModels.getReference (i);
        // The stream reads the embedded bytes in place without copying them; with true, the reader
        // owns the stream and deletes it, and a failed open deletes it too.
        auto* stream = new juce::MemoryInputStream (model.impulseData, static_cast<size_t> (model.impulseSize), false);
        const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream, true));
        // A response the reader cannot open gets length 0 and sorts last.
        const double seconds = reader != nullptr ? static_cast<double> (reader->lengthInSamples) / reader->sampleRate : 0.0;

        // The embedded data outlives the table: it is part of the program.
        units.push_back ({ i, model.name.toStdString(), seconds, model.impulseData, model.impulseSize });
    }

    // Stable, so units of equal length keep their table order.
    std::stable_sort (units.begin(), units.end(), [] (const SpringUnit& a, const SpringUnit& b)
                      { return a.fileSeconds > b.fileSeconds; });
    return units;
}

void loadAsThePlugInDoes (halvex::ConvolverEngine& engine, const SpringUnit& unit, double sampleRate, int blockSize)
{
    engine.loadImpulseResponse (unit.impulseData, static_cast<size_t> (unit.impulseSize), 0, false, false, sampleRate,
                                static_cast<double> (blockSize), -1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f,
                                false, false, 0, 20000.0f, 0.707f);
}

std::vector<std::vector<float>> convolvedResponse (const SpringUnit& unit, double sampleRate)
{
    juce::AudioBuffer<float> prepared;
    {
        halvex::ConvolverEngine engine;
        // Prepared with block 256, the same as the convolvers below; the engine is gone before the
        // channels are copied.
        loadAsThePlugInDoes (engine, unit, sampleRate, 256);
        engine.copyPreparedImpulseResponse (prepared);
    }

    std::vector<std::vector<float>> channels;
    int trimmedLength = 0;

    for (int ch = 0; ch < prepared.getNumChannels(); ++ch)
    {
        // The convolver's own trim (it runs its stages inline, without threads).
        halvex::DoubleConvolver convolver;
        convolver.init (256, 8192, prepared.getReadPointer (ch), prepared.getNumSamples());
        // All channels are cut to the longest trim, so a channel that trims shorter keeps samples
        // up to the others' length and every vector has one length.
        trimmedLength = std::max (trimmedLength, convolver.getIrLength());
        channels.emplace_back (prepared.getReadPointer (ch), prepared.getReadPointer (ch) + prepared.getNumSamples());
    }

    for (auto& channel : channels)
        channel.resize (static_cast<size_t> (trimmedLength));

    return channels;
}
} // namespace tolvane::bench
