#pragma once

#include "plugin/processor/TolvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tolvane::test
{
/** The sample rate the tests run the processor at where the rate is not what they test. */
inline constexpr double testSampleRate = 48000.0;

/** "Spring Type" models the tests choose by index. */
inline constexpr int hr12 = 3;     // "HR-12": its own drive record and an output gain of 1.3
inline constexpr int echoBox = 10; // the shortest response: quick to load

/** Base of every test that builds a processor: JUCE's message manager exists, and the
    maker-wide settings switch the notification fetch off so no test touches the network. */
class ProcessorTest : public ::testing::Test
{
protected:
    ProcessorTest();

    /** A processor with the given layout, prepared and with its spring model loaded. */
    std::unique_ptr<TolvaneAudioProcessor> makePrepared (double sampleRate = 48000.0, int blockSize = 512,
                                                         int inputs = 2, int outputs = 2,
                                                         const std::function<void (TolvaneAudioProcessor&)>& beforePreparing = {});

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    /** Held for the whole test, so processors built one after another share one table. */
    std::shared_ptr<SharedData> sharedData = SharedData::getInstance();
};

/** Sets a parameter by its display name to a normalised value, as a host would. */
void setParameter (TolvaneAudioProcessor& processor, const juce::String& name, float normalisedValue);
juce::AudioProcessorParameter* findParameter (TolvaneAudioProcessor& processor, const juce::String& name);

/** Chooses the spring model by its index, as a host would through "Spring Type". */
void selectModel (TolvaneAudioProcessor& processor, int modelIndex);

/** Dry off and no noise: what remains is the reverb alone. */
void wetOnly (TolvaneAudioProcessor& processor);

/** The reverb alone, rendered offline. The tests render far faster than real time; only an
    offline render promises every tail block then (in real time a late one is left out rather
    than holding up the callback). */
void wetOnlyOffline (TolvaneAudioProcessor& processor);

/** Runs silent blocks until the active spring slot has finished every load and preparation. */
void settle (TolvaneAudioProcessor& processor);

/** Processes the input in blocks of the given size (each block's size from nextBlockSize when
    given) and returns the output. */
juce::AudioBuffer<float> render (TolvaneAudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize,
                                 const std::function<int()>& nextBlockSize = {});

/** A buffer of the given size holding a unit impulse at sample 0 in every channel. */
juce::AudioBuffer<float> makeImpulse (int numChannels, int numSamples);

/** A buffer of deterministic pseudo-random noise at the given peak level. */
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float level, int seed = 1);

float rms (const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples);
bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace tolvane::test
