/*
 * Implements the test processor and its editor. The constructor registers four parameters and
 * publishes the instance through latestInstance, which the destructor clears only while it still
 * points at that instance. processBlock records the largest block seen and whether flush-to-zero
 * and denormals-are-zero were both set, then copies a mono input to any extra outputs and scales
 * every output by one gain derived from the parameters. Saving writes each parameter's normalized
 * value and the note as XML. Loading checks every value before changing any, then applies them
 * with processing suspended and the callback lock held.
 */
#include "ClapTestProcessor.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace tolvane::test
{
std::atomic<ClapTestProcessor*> ClapTestProcessor::latestInstance { nullptr };
std::atomic<int> ClapTestProcessor::editorPaintCount { 0 };

class TestEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit TestEditor (ClapTestProcessor& owner) : AudioProcessorEditor (owner), processor (owner)
    {
        setResizable (true, false);
        // The size and both limits keep this ratio: 515×250 and 2060×1000 both give exactly 2.06.
        getConstrainer()->setFixedAspectRatio (2.06);
        setResizeLimits (257, 125, 2060, 1000);
        setSize (515, 250);
        shownGain = processor.gain().get();
        // Polling gain every 55 ms means a host change is redrawn within about that delay, with no
        // listener on the parameter.
        startTimer (55);
    }

    // A click turns it orange, so that a host's test can see the click arrive and the repaint.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (clicked ? juce::Colours::orange : juce::Colours::darkslategrey);
        // The counter is static, so it counts paints from every editor in the process.
        ++ClapTestProcessor::editorPaintCount;
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        clicked = true;
        repaint();
        // The press opens a Mix gesture that mouseUp closes, so every value a drag sets falls
        // inside one gesture.
        processor.mix().beginChangeGesture();
    }

    // As a product's knob does: a drag moves "Mix" inside the gesture its press began.
    void mouseDrag (const juce::MouseEvent& event) override
    {
        // Pointer x over the width gives the value: x = 257.5 on a width of 515 gives 0.5. jmax
        // avoids dividing by a zero width, and jlimit clamps drags past either edge.
        processor.mix().setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, event.position.x / (float) juce::jmax (1, getWidth())));
    }

    void mouseUp (const juce::MouseEvent&) override { processor.mix().endChangeGesture(); }

private:
    // As a product's editor follows its parameters: a value the host changed is drawn again.
    void timerCallback() override
    {
        if (processor.gain().get() != shownGain)
        {
            shownGain = processor.gain().get();
            repaint();
        }
    }

    ClapTestProcessor& processor;
    float shownGain = 0.0f;
    bool clicked = false;
};

namespace
{

/** Appends one line to the file named by CLAP_TEST_PLUGIN_LIFECYCLE_LOG, when it is set, so a
    test can tell from outside whether a host process destroyed the plug-in before it ended. */
void logLifecycle (const char* event)
{
    // The file is opened in append mode on each call. Nothing is written when the variable is
    // unset.
    if (const char* path = std::getenv ("CLAP_TEST_PLUGIN_LIFECYCLE_LOG"))
        std::ofstream (path, std::ios::app) << event << "\n";
}

juce::AudioParameterFloatAttributes decibelText()
{
    // Text is parsed up to "dB", ignoring case: "-6.0 dB" becomes "-6.0 " and then -6.0.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int) { return juce::String (value, 1) + " dB"; })
        .withValueFromStringFunction ([] (const juce::String& text) { return text.upToFirstOccurrenceOf ("dB", false, true).trim().getFloatValue(); });
}

juce::AudioParameterFloatAttributes percentText()
{
    // The value 0.42 shows as "42%", and "42%" reads back as 0.42 because getFloatValue stops at
    // the '%'.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int) { return juce::String (juce::roundToInt (value * 100.0f)) + "%"; })
        .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue() / 100.0f; });
}
} // namespace

ClapTestProcessor::ClapTestProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Gain spans -24 to +12 dB and starts at 0 dB. Mix starts fully wet, and Mode starts at index
    // 0, "Clean".
    addParameter (gainParameter = new juce::AudioParameterFloat ({ "Gain", 1 }, "Gain", { -24.0f, 12.0f }, 0.0f, decibelText()));
    addParameter (mixParameter = new juce::AudioParameterFloat ({ "Mix", 1 }, "Mix", { 0.0f, 1.0f }, 1.0f, percentText()));
    addParameter (modeParameter = new juce::AudioParameterChoice ({ "Mode", 1 }, "Mode", { "Clean", "Half", "Silent" }, 0));
    addParameter (invertParameter = new juce::AudioParameterBool ({ "Invert", 1 }, "Invert", false));
    // The last instance constructed wins, even while older ones are still alive.
    latestInstance.store (this);
    logLifecycle ("created");
}

ClapTestProcessor::~ClapTestProcessor()
{
    auto* self = this;
    // The compare-exchange clears the pointer only if it is still this instance, so destroying an
    // older processor leaves a newer one reachable.
    latestInstance.compare_exchange_strong (self, nullptr);
    logLifecycle ("destroyed");
}

void ClapTestProcessor::setNote (const juce::String& newNote)
{
    note = newNote;
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

bool ClapTestProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    // The accepted layouts are 1→1, 1→2 and 2→2. Two inputs into one output are refused.
    return (in == 1 && out == 1) || (in == 1 && out == 2) || (in == 2 && out == 2);
}

void ClapTestProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize.store (maximumExpectedSamplesPerBlock);
    // Resetting here makes getLargestBlockSeen report only blocks processed since the last
    // prepare.
    largestBlock.store (0);
}

void ClapTestProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();

    if (n > largestBlock.load())
        largestBlock.store (n);

    // Flush-to-zero and denormals-are-zero, as the host's caller must have set them.
    constexpr unsigned int flushBits = 0x8040;
    // Both bits must be set, and one alone counts as a miss. Nothing here sets the flag back to
    // true.
    if ((_mm_getcsr() & flushBits) != flushBits)
        denormalsAlwaysFlushed.store (false);

    // With 1 input and 2 outputs, the loop below copies channel 0 into channel 1 before the gain.
    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();

    // A mono input feeds every output.
    for (int channel = inputs; channel < outputs; ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, n);

    // The Mode index maps to a factor: Clean 1, Half 0.5, Silent 0.
    const float modeFactor = modeParameter->getIndex() == 0 ? 1.0f : modeParameter->getIndex() == 1 ? 0.5f : 0.0f;
    // For example, -6 dB (about 0.501) with Half and Invert gives a wet gain of about 0.501 × 0.5
    // × -1 ≈ -0.25.
    const float wetGain = juce::Decibels::decibelsToGain (gainParameter->get(), -1000.0f) * modeFactor * (invertParameter->get() ? -1.0f : 1.0f);
    const float mixAmount = mixParameter->get();
    // This is a linear crossfade between dry (gain 1) and wet. With mix 0.5 and wet -0.25, the
    // total is 0.5 + 0.5 × -0.25 = 0.375, applied in place to each output.
    const float totalGain = (1.0f - mixAmount) + mixAmount * wetGain;

    for (int channel = 0; channel < outputs; ++channel)
        buffer.applyGain (channel, 0, n, totalGain);
}

double ClapTestProcessor::getTailLengthSeconds() const
{
    return std::numeric_limits<double>::infinity();
}

juce::AudioProcessorEditor* ClapTestProcessor::createEditor()
{
    // The caller takes ownership of the new editor.
    return new TestEditor (*this);
}

void ClapTestProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // This is the same lock loadStateIfValid holds while writing values, so a save cannot
    // interleave with a load.
    const juce::ScopedLock lock (getCallbackLock());
    juce::XmlElement xml (stateTag);

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (withId->getParameterID(), static_cast<double> (parameter->getValue()));

    xml.setAttribute ("Note", note);
    copyXmlToBinary (xml, destination);
}

void ClapTestProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The result is dropped, so invalid data leaves the current state unchanged.
    loadStateIfValid (data, sizeInBytes);
}

bool ClapTestProcessor::loadStateIfValid (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return false;

    // Every parameter must be present with a usable value before anything changes.
    for (auto* parameter : getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        // A missing attribute, or a parameter without an ID, reads as -1 and so fails the range
        // check.
        const auto value = withId != nullptr ? xml->getDoubleAttribute (withId->getParameterID(), -1.0) : -1.0;

        // A saved Gain of 1.5 or NaN rejects the whole load before any parameter changes.
        if (! std::isfinite (value) || value < 0.0 || value > 1.0)
            return false;
    }

    // Suspension keeps any block from running with only some parameters updated.
    suspendProcessing (true);
    {
        const juce::ScopedLock lock (getCallbackLock());

        for (auto* parameter : getParameters())
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            // Each value is set inside its own gesture, so a host records it like an edit.
            parameter->beginChangeGesture();
            // withId cannot be null here, because the check above rejects any parameter without an
            // ID.
            parameter->setValueNotifyingHost (static_cast<float> (xml->getDoubleAttribute (withId->getParameterID())));
            parameter->endChangeGesture();
        }

        // Announced like any other change of the note, as processors commonly do on a load.
        setNote (xml->getStringAttribute ("Note"));
    }
    suspendProcessing (false);
    return true;
}
} // namespace tolvane::test
