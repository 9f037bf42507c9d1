#include "framework/processor/HalvexProcessor.h"

#include "framework/parameters/SmoothedParameter.h"

namespace halvex
{
namespace
{
constexpr float crossfadeSeconds = 0.02f;

void finishAscending (FadeRamp& ramp, float step) noexcept
{
    ramp.step = step;
    ramp.descending = 0;
    ramp.value = 1.0f;
}

void finishDescending (FadeRamp& ramp, float step) noexcept
{
    ramp.step = step;
    ramp.descending = 1;
    ramp.value = ramp.floor;
}
} // namespace

HalvexProcessor::HalvexProcessor (const juce::String& pluginName, const juce::String& vendorName)
    : settings (pluginName, vendorName)
{
}

HalvexProcessor::~HalvexProcessor() = default;

//==============================================================================
bool HalvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const int ins = layouts.getMainInputChannels();
    const int outs = layouts.getMainOutputChannels();

    return (ins == 1 && outs == 1) || (ins == 1 && outs == 2) || (ins == 2 && outs == 2);
}

const juce::String HalvexProcessor::getName() const { return settings.getPluginName(); }
bool HalvexProcessor::acceptsMidi() const { return false; }
bool HalvexProcessor::producesMidi() const { return false; }
bool HalvexProcessor::isMidiEffect() const { return false; }
double HalvexProcessor::getTailLengthSeconds() const { return 0.0; }
int HalvexProcessor::getNumPrograms() { return 1; }
int HalvexProcessor::getCurrentProgram() { return 0; }
void HalvexProcessor::setCurrentProgram (int) {}
const juce::String HalvexProcessor::getProgramName (int) { return {}; }
void HalvexProcessor::changeProgramName (int, const juce::String&) {}
bool HalvexProcessor::hasEditor() const { return true; }

//==============================================================================
void HalvexProcessor::setBypassed (bool bypass)
{
    if (bypass == bypassed)
        return;

    bypassed = bypass;
    bypassComplete = false;

    if (bypass)
    {
        wetFadeOut.restart();
        dryFadeIn.restart();
    }
    else
    {
        wetFadeIn.restart();
        dryFadeOut.restart();
    }
}

bool HalvexProcessor::takeParameterChanges() noexcept
{
    if (! parametersChanged.exchange (false))
        return false;

    for (auto* parameter : getParameters())
        if (auto* smoothed = dynamic_cast<SmoothedParameter*> (parameter))
            smoothed->syncSmoothers();

    return true;
}

void HalvexProcessor::prepareBase (double hostSampleRate, int hostBlockSize)
{
    sampleRate = hostSampleRate > 0.0 ? hostSampleRate : 44100.0;
    blockSize = hostBlockSize > 0 ? hostBlockSize : 256;

    stereoWorkBuffer.setSize (2, blockSize, false, false, true);
    dryBuffer.setSize (2, blockSize, false, false, true);

    for (auto* parameter : getParameters())
        if (auto* smoothed = dynamic_cast<SmoothedParameter*> (parameter))
            smoothed->prepareSmoothers (sampleRate);

    const float step = 1.0f / (crossfadeSeconds * (float) sampleRate);
    finishAscending (wetFadeIn, step);
    finishAscending (dryFadeIn, step);
    finishDescending (wetFadeOut, step);
    finishDescending (dryFadeOut, step);
}

//==============================================================================
void HalvexProcessor::captureDryInput (const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    dryBuffer.setNotClear();

    const int inputChannels = input.getNumChannels();
    if (numSamples <= 0 || inputChannels == 0)
        return;

    for (int channel = 0; channel < dryBuffer.getNumChannels(); ++channel)
        dryBuffer.copyFrom (channel, 0, input, juce::jmin (channel, inputChannels - 1), 0, numSamples);
}

void HalvexProcessor::applyPowerCrossfade (juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    auto& wetRamp = bypassed ? wetFadeOut : wetFadeIn;
    auto& dryRamp = bypassed ? dryFadeIn : dryFadeOut;

    if (! wetRamp.isFinished() || ! dryRamp.isFinished())
    {
        wetRamp.apply (output, numSamples);
        dryRamp.apply (dryBuffer, numSamples);
        addDryInto (output, numSamples);
        return;
    }

    if (! bypassed)
        return;

    // Copied rather than added onto silence, so even the sign of a zero passes unchanged.
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        if (channel < dryBuffer.getNumChannels())
            output.copyFrom (channel, 0, dryBuffer, channel, 0, numSamples);
        else
            output.clear (channel, 0, numSamples);
    }

    bypassComplete = true;
}

void HalvexProcessor::addDryInto (juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    const int channels = juce::jmin (output.getNumChannels(), dryBuffer.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
        output.addFrom (channel, 0, dryBuffer, channel, 0, numSamples);
}
} // namespace halvex
