/*
 * Shared helpers for processor tests: building a prepared processor, setting parameters by display
 * name, feeding silent blocks until the spring slot is idle, rendering a buffer block by block,
 * and making and measuring test signals. makePrepared sets the layout, runs an optional hook,
 * prepares, and then calls settle. A hook's parameter changes are therefore in place before
 * prepareToPlay, and the model load they cause has finished before the caller gets the processor.
 * settle and render drive the processor only through processBlock on the calling thread.
 */
#include "ProcessorTestSupport.h"

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/PluginNotifications.h"

#include <cmath>

namespace tolvane::test
{
// Each fixture writes 0 under the notifications switch key in the vendor-wide settings before any
// processor is built. The settings object lives only within this constructor.
ProcessorTest::ProcessorTest()
{
    halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
    settings.setVendorInt (halvex::PluginNotifications::notificationsSwitchKey, 0, true);
}

std::unique_ptr<TolvaneAudioProcessor> ProcessorTest::makePrepared (double sampleRate, int blockSize, int inputs,
                                                                    int outputs,
                                                                    const std::function<void (TolvaneAudioProcessor&)>& beforePreparing)
{
    auto processor = std::make_unique<TolvaneAudioProcessor>();
    // Set first, so both the hook and prepareToPlay see the requested channel counts and rate.
    processor->setPlayConfigDetails (inputs, outputs, sampleRate, blockSize);

    if (beforePreparing)
        beforePreparing (*processor);

    processor->prepareToPlay (sampleRate, blockSize);
    settle (*processor);
    return processor;
}

// A linear search by display name, truncated to 100 characters. A miss records a non-fatal failure
// and returns nullptr, so setParameter does nothing and the test carries on.
juce::AudioProcessorParameter* findParameter (TolvaneAudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

void setParameter (TolvaneAudioProcessor& processor, const juce::String& name, float normalisedValue)
{
    if (auto* parameter = findParameter (processor, name))
        parameter->setValueNotifyingHost (normalisedValue);
}

void selectModel (TolvaneAudioProcessor& processor, int modelIndex)
{
    // Converts the index through the parameter's own range, so the normalised value the host would
    // send lands on that choice.
    processor.springType->setValueNotifyingHost (processor.springType->getNormalisableRange().convertTo0to1 ((float) modelIndex));
}

void wetOnly (TolvaneAudioProcessor& processor)
{
    setParameter (processor, "Dry", 0.0f);
    setParameter (processor, "Noise", 0.0f);
}

void wetOnlyOffline (TolvaneAudioProcessor& processor)
{
    wetOnly (processor);
    // Marks the processor as rendering offline, in addition to the wet-only settings.
    processor.setNonRealtime (true);
}

void settle (TolvaneAudioProcessor& processor)
{
    // Sized for the wider of the input and output, because processBlock works in place on one
    // buffer. It falls back to 256 samples when no block size is set.
    const int numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> silence (numChannels, processor.getBlockSize() > 0 ? processor.getBlockSize() : 256);
    juce::MidiBuffer midi;
    // Gives loads up to 20 seconds before giving up.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    // True only when the selected model is both current and loaded, the selected slot is active,
    // no switch is under way, the loader thread has stopped, and the active engine is neither
    // busy, loading, nor counting down to apply.
    const auto isSettled = [&processor]
    {
        auto& engine = processor.springEngines[(size_t) processor.activeSlot.load()];
        return processor.currentModelIndex.load() == processor.getSelectedModelIndex()
               && processor.activeSlot.load() == processor.getSelectedSlot()
               && processor.loadedModelIndex.load() == processor.currentModelIndex.load()
               && processor.switchState.load() == TolvaneAudioProcessor::SwitchState::idle
               && ! processor.loaderThread.isThreadRunning() && ! engine.isBusy.load()
               && engine.getLoadState() == halvex::ConvolverEngine::LoadState::idle
               && engine.getSamplesUntilApply() == halvex::ConvolverEngine::noCountdown;
    };

    // At least one block, so a changed selection has been seen.
    for (bool first = true; first || (! isSettled() && juce::Time::getMillisecondCounter() < deadline); first = false)
    {
        // Cleared each time, since processBlock writes its output into the same buffer.
        silence.clear();
        processor.processBlock (silence, midi);
        // Sleeping gives the loader thread time to run between blocks.
        juce::Thread::sleep (1);
    }

    // A fatal assertion here returns only from settle; the calling test keeps running unless it
    // checks for fatal failures.
    ASSERT_TRUE (isSettled()) << "the spring slot never settled";
}

juce::AudioBuffer<float> render (TolvaneAudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize,
                                 const std::function<int()>& nextBlockSize)
{
    // Has at least as many channels as the processor outputs; channels beyond the input start
    // silent.
    juce::AudioBuffer<float> output (juce::jmax (input.getNumChannels(), processor.getTotalNumOutputChannels()),
                                     input.getNumSamples());
    output.clear();
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        output.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples();)
    {
        // Each block is clipped to what remains; for example, 1000 samples in blocks of 512 run as
        // 512, then 488.
        const int size = juce::jmin (nextBlockSize ? nextBlockSize() : blockSize, output.getNumSamples() - start);
        // Refers into output without copying, so processBlock writes its result in place.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, size);
        processor.processBlock (block, midi);
        start += size;
    }

    return output;
}

juce::AudioBuffer<float> makeImpulse (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.setSample (channel, 0, 1.0f);
    return buffer;
}

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float level, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int startSample, int numSamples)
{
    return buffer.getRMSLevel (channel, startSample, numSamples);
}

// Returns false at the first NaN or infinity in any channel.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}
} // namespace tolvane::test
