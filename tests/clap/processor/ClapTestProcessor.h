#pragma once

#include "clap/PluginIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tolvane::test
{
/** How often the plug-in layer has asked the test product to give back what it keeps in the
    process for later instances. */
extern std::atomic<int> processResourceReleases;

/** A small but real processor behind the test plug-in: two continuous parameters, a choice and a
    switch, a state with a non-parameter field, an infinite tail and a resizable editor. Its sound
    is simple enough for tests to predict every sample: out = in x gain x sign, with "Mode"
    choosing how much of the wet signal is folded. */
class ClapTestProcessor final : public juce::AudioProcessor, public halvex::ValidatingStateLoader
{
public:
    ClapTestProcessor();
    ~ClapTestProcessor() override;

    /** The most recently built instance still alive (tests reach into the plug-in with it). */
    static ClapTestProcessor* latest() noexcept { return latestInstance.load(); }

    /** How many times any editor of this processor has painted, so far in the process. */
    static int editorPaints() noexcept { return editorPaintCount.load(); }

    juce::AudioParameterFloat& gain() noexcept { return *gainParameter; }
    juce::AudioParameterFloat& mix() noexcept { return *mixParameter; }
    juce::AudioParameterChoice& mode() noexcept { return *modeParameter; }
    juce::AudioParameterBool& invert() noexcept { return *invertParameter; }

    juce::String getNote() const { return note; }
    void setNote (const juce::String& newNote);

    juce::String getTrackName() const { return trackName; }
    void updateTrackProperties (const TrackProperties& properties) override { trackName = properties.name; }

    int getLargestBlockSeen() const noexcept { return largestBlock.load(); }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize.load(); }
    int getResetCount() const noexcept { return resets.load(); }
    bool wereDenormalsFlushedInEveryBlock() const noexcept { return denormalsAlwaysFlushed.load(); }

    const juce::String getName() const override { return "ClapTest"; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override { ++resets; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool loadStateIfValid (const void* data, int sizeInBytes) override;

    static constexpr const char* stateTag = "CLAP_TEST_STATE";

private:
    juce::AudioParameterFloat* gainParameter = nullptr;
    juce::AudioParameterFloat* mixParameter = nullptr;
    juce::AudioParameterChoice* modeParameter = nullptr;
    juce::AudioParameterBool* invertParameter = nullptr;
    juce::String note;
    juce::String trackName;
    std::atomic<int> largestBlock { 0 };
    std::atomic<int> preparedBlockSize { 0 };
    std::atomic<int> resets { 0 };
    std::atomic<bool> denormalsAlwaysFlushed { true };

    static std::atomic<ClapTestProcessor*> latestInstance;
    static std::atomic<int> editorPaintCount;
    friend class TestEditor;
};
} // namespace tolvane::test
