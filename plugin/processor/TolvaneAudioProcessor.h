#pragma once

#include "framework/convolution/ConvolverEngine.h"
#include "framework/convolution/SampleMemory.h"
#include "framework/dsp/BiquadFilter.h"
#include "framework/dsp/StateVariableFilter.h"
#include "framework/parameters/HalvexParameterBool.h"
#include "framework/parameters/HalvexParameterChoice.h"
#include "framework/parameters/HalvexParameterFloat.h"
#include "framework/parameters/RampedValue.h"
#include "framework/playback/Playback.h"
#include "framework/processor/FadeRamp.h"
#include "framework/processor/HalvexProcessor.h"
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/PluginNotifications.h"
#include "clap/PluginIdentity.h"
#include "plugin/dsp/EnvelopeFollower.h"
#include "plugin/dsp/ModulatedDelay.h"
#include "plugin/dsp/RampedDelayLine.h"
#include "plugin/dsp/SimpleComp.h"
#include "plugin/dsp/SoftClipper.h"
#include "plugin/dsp/SpringDriveShaper.h"
#include "plugin/dsp/ToneCircuitEq.h"
#include "plugin/dsp/WavetableLfo.h"
#include "plugin/dsp/WidthStage.h"
#include "plugin/processor/SharedData.h"
#include "plugin/processor/TolvaneImpulseEdits.h"
#include "plugin/processor/TolvaneSpringHistory.h"
#include "plugin/processor/TolvaneSpringStage.h"
#include "plugin/processor/TolvaneThread.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>

/** The spring-reverb processor: parameters, the per-block chain, spring-model switching,
    host state and presets. The editor reads and writes the public members directly. */
class TolvaneAudioProcessor : public halvex::HalvexProcessor,
                              public juce::MultiTimer,
                              public juce::Thread,
                              public halvex::ValidatingStateLoader
{
public:
    enum class SwitchState : int32_t
    {
        idle = 0,
        fadingOut = 1,
        loading = 2,
        waitingForImpulse = 3,
        fadingIn = 4
    };

    static constexpr int numSpringTypeChoices = 31;
    static constexpr int numNoisePlayers = 30;
    static constexpr int numCaseSounds = 6;
    static constexpr int engineTimerId = 1;
    /** "GR-1 (stereo sum)": its hardware sums the input and feeds the left tank inverted. */
    static constexpr int stereoSumModelIndex = 18;

    TolvaneAudioProcessor();
    ~TolvaneAudioProcessor() override;

    //==============================================================================
    // Host-facing overrides
    double getTailLengthSeconds() const override;
    bool hasEditor() const override;

    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Defined by the editor library, which depends on the processor and not the reverse. */
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** The host-state load; returns false, with nothing changed, for bytes that are not our state. */
    bool loadStateIfValid (const void* data, int sizeInBytes) override;

    void timerCallback (int timerID) override;
    void run() override;

    //==============================================================================
    // Chain, parameter application and preparation
    void processStereoBlock (juce::AudioBuffer<float>& buffer, int numSamples);
    void updateParameters();
    void loadAuxiliaryImpulses();

    // Spring-model switching
    void updateModelSwitch();
    /** Prepares and installs a model into both slots on the calling thread. */
    void loadSpringImpulse (int modelIndex);
    /** A model's responses prepared without touching the slots; from any thread. With
        deferShort, the short response is only cropped: its convolvers are built at the install,
        after the long slot plays. */
    TolvaneSpringStage stageSpringImpulse (int modelIndex, bool deferShort = false) const;
    /** Installs a staged model into both slots (preparing it again when it was staged for
        another model or format), then its noise recording and the editor's values. Once the
        adopted slot plays, calls adoptedSlotPlays (when given) before it finishes a short
        response whose building was deferred. */
    void installSpringImpulse (int modelIndex, TolvaneSpringStage& stage,
                               const std::function<void()>& adoptedSlotPlays = {});
    /** Hands the impulse-response editor's values to a slot's engine when they differ from the
        values its response was prepared with. */
    void applyImpulseEdits (int slot);
    /** The editor's values, or the neutral ones while "IR Editor Enable" is off. */
    TolvaneImpulseEdits getImpulseEdits() const;
    void configureSwitchFades();
    /** Chooses the switch fade length from the message thread (0.35 s when reducing the CPU
        load, else 0.024 s). The switch takes it over the next time it is idle, on the thread
        that runs it, so a fade in progress never changes its step. */
    void setReduceCPUload (bool shouldReduce);

    /** Has the switch reload the adopted model into both slots, with its fades; for option
        changes (such as the tail block size) made while audio may be running. */
    void requestSpringReload();

    /** The model index that "Spring Type" selects, limited to 0..modelCount (modelCount = none). */
    int getSelectedModelIndex() const;
    /** The decay slot that "Decay" selects: 1 long, 0 short. */
    int getSelectedSlot() const;

    // Settings XML, host state, presets and clipboard
    std::unique_ptr<juce::XmlElement> createSettingsXml();
    bool applySettingsXml (const juce::XmlElement* xml, bool isPresetLoad);
    /** Loads a preset file; fails, with nothing changed, for anything that is not one. */
    juce::Result loadPresetFile (const juce::String& path);
    void loadInitPreset();
    juce::Result savePresetFile (const juce::File& target);
    /** Names the preset in force, which the host state keeps, and tells the host that its
        state changed: the user saved, loaded or deleted a preset, which no host would see. */
    void setPresetName (const juce::String& name);
    void copySettingsToClipboard();
    /** Both fail, with nothing changed, for a text that is not this product's settings. */
    juce::Result pasteSettingsFromClipboard();
    juce::Result pasteSettingsFromText (const juce::String& text);

    /** Starts the next case sound; called by the editor's edge click. It only publishes a
        trigger: the audio thread restarts the sound at the start of its next block, so a knock
        asked for while one plays is never lost to the audio thread's own position. */
    void triggerCaseSound (float randomValue);

    void loadGlobalSettings();
    void onParameterChanged (const juce::String& name, float value);

    //==============================================================================
    /** The first member, so the last to go: the sample blocks that every later member frees are
        still kept for reuse while other instances live, and go back to the system with the
        last one. */
    halvex::SampleMemory::ReuseScope sampleMemoryReuse;

    //==============================================================================
    // Parameters, in member order (the host order differs only for "Stereo Width")
    halvex::HalvexParameterFloat* input = nullptr;
    halvex::HalvexParameterFloat* drive = nullptr;
    halvex::HalvexParameterFloat* inputLowPassFrequency = nullptr;
    halvex::HalvexParameterFloat* inputHighPassFrequency = nullptr;
    halvex::HalvexParameterChoice* springType = nullptr;
    halvex::HalvexParameterFloat* preDelay = nullptr;
    halvex::HalvexParameterBool* decay = nullptr;
    halvex::HalvexParameterBool* phaseInvert = nullptr;
    halvex::HalvexParameterBool* hq = nullptr;
    halvex::HalvexParameterFloat* noise = nullptr;
    halvex::HalvexParameterBool* noiseEnvelopeSwitch = nullptr;
    halvex::HalvexParameterFloat* stereoWidth = nullptr;
    halvex::HalvexParameterFloat* emphasis = nullptr;
    halvex::HalvexParameterFloat* compress = nullptr;
    halvex::HalvexParameterFloat* bassGain = nullptr;
    halvex::HalvexParameterFloat* bassFrequency = nullptr;
    halvex::HalvexParameterFloat* midGain = nullptr;
    halvex::HalvexParameterFloat* midFrequency = nullptr;
    halvex::HalvexParameterFloat* midQ = nullptr;
    halvex::HalvexParameterFloat* trebleGain = nullptr;
    halvex::HalvexParameterFloat* trebleFrequency = nullptr;
    halvex::HalvexParameterBool* eqMode = nullptr;
    halvex::HalvexParameterBool* eqEnable = nullptr;
    halvex::HalvexParameterBool* softClip = nullptr;
    halvex::HalvexParameterFloat* wet = nullptr;
    halvex::HalvexParameterFloat* dry = nullptr;
    halvex::HalvexParameterBool* bypass = nullptr;
    halvex::HalvexParameterFloat* irPitch = nullptr;
    halvex::HalvexParameterFloat* irStart = nullptr;
    halvex::HalvexParameterFloat* irEnd = nullptr;
    halvex::HalvexParameterFloat* irFadeIn = nullptr;
    halvex::HalvexParameterFloat* irFadeInCurve = nullptr;
    halvex::HalvexParameterFloat* irFadeOut = nullptr;
    halvex::HalvexParameterFloat* irFadeOutCurve = nullptr;
    halvex::HalvexParameterBool* irEditorEnable = nullptr;

    juce::StringArray springTypeNames;
    halvex::RampedFloat modelOutputGain;

    TolvaneThread loaderThread { *this };
    /** What the spring convolution was fed lately, for a switch to prime the new unit with. */
    TolvaneSpringHistory springHistory;
    std::array<halvex::ConvolverEngine, 2> springEngines;
    std::array<TolvaneAppliedImpulseEdits, 2> appliedImpulseEdits;

    std::atomic<int32_t> currentModelIndex { 0 };
    std::atomic<int32_t> loadedModelIndex { -1 };
    std::atomic<int32_t> loadedSlot { -1 };
    std::atomic<int32_t> activeSlot { 0 };
    halvex::FadeRamp switchFadeIn { 0.01f, 1.0f, 0.0f, 0 };
    halvex::FadeRamp switchFadeOut { 0.01f, 1.0f, 0.0f, 0 };
    std::atomic<SwitchState> switchState { SwitchState::idle };
    std::atomic<bool> loadIRinAudioThread { false };
    std::atomic<bool> reduceCPUload { false };
    /** Raised by setReduceCPUload; the idle switch configures its fades again and lowers it. */
    std::atomic<bool> switchFadesChanged { false };
    /** Set with a snapshot of the history by the switch that starts a load; the load's install
        primes the adopted slot with it and takes the flag down. */
    std::atomic<bool> primeNextInstall { false };
    /** The history position up to which the adopted slot was primed, -1 when it was not; the
        fade-in feeds it the rest. With the history's generation at the snapshot. */
    std::atomic<int64_t> primedUpTo { -1 };
    std::atomic<uint32_t> primedGeneration { 0 };

    halvex::BiquadFilter emphasisFilter;
    std::array<float, numSpringTypeChoices> modelToneFrequencies {};
    /** The pre-delay at the top of "Pre-Delay". */
    static constexpr double longestPreDelaySeconds = 0.2;
    RampedDelayLine preDelayLine { longestPreDelaySeconds };
    ToneCircuitEq equaliser;
    SpringDriveShaper driveShaper;
    halvex::ConvolverEngine widthEngine;
    WidthStage widthStage;
    halvex::StateVariableFilter inputLowPass;
    halvex::StateVariableFilter inputHighPass;
    ModulatedDelay modulatedDelay;
    juce::Random hqRandom;
    WavetableLfo hqLfoLeft;
    WavetableLfo hqLfoRight;
    halvex::RampedFloat hqGainLeft;
    halvex::RampedFloat hqGainRight;
    halvex::ConvolverEngine preampEngine;
    std::array<halvex::Playback, numNoisePlayers> noisePlayers;
    halvex::RampedFloat noiseLevel;
    EnvelopeFollower noiseEnvelope;
    EnvelopeFollower outputFollower;
    float meterScale = 2.0f;
    SoftClipper softClipper;
    chunkware_simple::SimpleComp compressor;
    /** Lets the chain pass stages that would leave the signal as it is, and run block-wide
        where frame-by-frame work gives the same samples. Comparison renders switch it off to
        run every stage frame by frame. */
    bool chainShortcuts = true;

    std::atomic<bool> caseSoundEnabled { true };
    std::atomic<bool> caseSoundPlaying { false };
    // Views of the decoded case sounds, which every instance in the process shares (the
    // holds keep them); never written.
    std::array<juce::AudioBuffer<float>, numCaseSounds> caseSoundSamples;
    std::array<std::shared_ptr<const juce::AudioBuffer<float>>, numCaseSounds> caseSoundHolds;
    double caseSoundRate = 1.0;
    std::atomic<double> caseSoundRandom { 1.0 };
    std::atomic<double> caseSoundPosition { 0.0 };
    std::atomic<int32_t> caseSoundIndex { 0 };
    std::atomic<uint32_t> caseSoundTriggers { 0 };
    juce::OggVorbisAudioFormat oggFormat;

    bool editPanelOpen = false;
    int32_t tailBlockSizeSetting = 0;

    halvex::PluginNotifications notifications { "Tolvane" };
    std::unique_ptr<halvex::HalvexLookAndFeel> lookAndFeel;
    std::shared_ptr<SharedData> sharedData = SharedData::getInstance();
    std::atomic<int32_t> noAudioTicks { 0 };

private:
    /** Who runs the parameter and switch work right now: timer 1 and the audio thread must
        never run it at the same time, and the audio thread must never wait for it. */
    enum class WorkOwner : int32_t
    {
        none,
        audio,
        timer,
        host
    };

    struct WorkClaim
    {
        /** Claims the work for the claimant; with waitForIt (never on the audio thread) it
            polls until the current owner lets go, else it gives up at once. */
        WorkClaim (std::atomic<WorkOwner>& ownerToClaim, WorkOwner claimant, bool waitForIt) noexcept;
        ~WorkClaim();
        bool isHeld() const noexcept { return held; }

        std::atomic<WorkOwner>& owner;
        bool held = false;
        JUCE_DECLARE_NON_COPYABLE (WorkClaim)
    };

    void createParameters();
    void decodeCaseSounds();
    void buildSpringTypeNames();

    /** A block that cannot claim the parameter and engine work: silent wet, "Dry" and the
        power switch still applied. */
    void processDryOnly (juce::AudioBuffer<float>& buffer, int numSamples, int ins, int outs);
    void processChainChunk (juce::AudioBuffer<float>& hostBuffer, int startSample, int numSamples, int ins, int outs);
    void processSwitchedOff (int numSamples);
    /** The active slot's convolution, or silence while a switch holds the adopted slot back. */
    void processSpringSlot (juce::AudioBuffer<float>& buffer, int numSamples);
    /** A stretch of the block in one switch state: the convolution's history, the stereo sum,
        the spring slot, the switch fade and the model's output gain. */
    void processSpringSegment (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    /** Offline rendering: waits for the loader thread and the engines' preparations to end. */
    void finishBackgroundWork();
    void takeCaseSoundTrigger() noexcept;
    void injectCaseSound (float* left, float* right, int numSamples);
    void processDrive (float* left, float* right, int numSamples);
    void processCompressor (float* left, float* right, int numSamples);
    void processPreDelay (float* left, float* right, int numSamples);
    void mixDryAndWet (float* left, float* right, const float* dryLeft, const float* dryRight, int numSamples);
    void processNoise (float* left, float* right, int numSamples);
    void processHighQuality (juce::AudioBuffer<float>& buffer, int numSamples);
    void processHighQualityBlock (float* left, float* right, int numSamples) noexcept;
    void processWidth (juce::AudioBuffer<float>& buffer, int numSamples);
    void blendStereoResponse (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& response, int startSample,
                              int numSamples) noexcept;

    void resetState();
    void reloadForNewFormat();
    /** The HQ oscillators' rates and the HQ gains' glide lengths, from hqRandom. */
    void drawHqModulationRates() noexcept;
    /** Starts every random source of the HQ stage from fixed seeds and draws the rates again,
        so that two offline renders of one project give the same samples. */
    void seedHqModulationForRender() noexcept;
    void setModelOutputGainFor (int modelIndex, bool settle);

    bool adoptedModelNeedsLoad() const;
    void adoptSelection (int modelIndex, int slot);
    /** Loads are made on the audio thread (the option, or an offline render). */
    bool loadsInline() const;
    /** Of the next numSamples, how many run before the switch can go on: offline, those up to
        the end of a running fade-out; otherwise all of them. */
    int samplesBeforeSwitchGoesOn (int numSamples) const noexcept;
    /** Adopts the selection and has its load made; false when it has to wait a block. */
    bool startSpringLoad (int modelIndex, int slot);
    bool isStageFor (int modelIndex, const TolvaneSpringStage& stage) const;
    /** Builds the short response of a stage whose short one was deferred. */
    void stageShortResponse (TolvaneSpringStage& stage) const;
    /** Snapshots the history for the load about to start, as the adopted model will hear it. */
    void snapshotForAdoptedModel();
    /** Primes the staged response of the adopted slot from the snapshot, when this load asked. */
    void primeAdoptedStage (TolvaneSpringStage& stage);
    /** Feeds the adopted slot what was played since it was primed, before it fades in. */
    void catchUpAdoptedSlot();

    juce::String getSettingsTag() const;
    void applyStoredValues (const juce::XmlElement& xml, bool isPresetLoad);
    void installSelectedModelNow();
    void makeCurrentValuesDefaults();

    std::atomic<WorkOwner> workOwner { WorkOwner::none };
    /** Built once, so the audio thread never constructs a function object. */
    const halvex::ConvolverEngine::WetBlend widthBlend { [this] (juce::AudioBuffer<float>& buffer,
                                                                 const juce::AudioBuffer<float>& response, int start, int count)
                                                         { blendStereoResponse (buffer, response, start, count); } };
    /** Set once the host has given a sample rate and block size to load the responses for. */
    std::atomic<bool> formatPrepared { false };
    /** A host's reset, waiting for the next block to perform it on the audio thread. */
    std::atomic<bool> resetRequested { false };
    /** Whether the engine work in progress belongs to an offline render; written by whoever
        holds the work claim (a block, from the host's render mode, or timer 1). */
    bool renderingOffline = false;
    /** Set by the first offline block after construction, a prepare, a reset or a real-time
        block, once it has seeded the HQ stage's random sources. */
    bool hqSeededForRender = false;
    /** The width convolution stood still while its blend rested on 0; it restarts from silence. */
    bool widthConvolutionPaused = false;
    /** The audio thread's copy of the last knock it started: the trigger count, the sample and
        the random term, so the editor can publish the next knock while this one plays. */
    uint32_t caseSoundTriggersTaken = 0;
    int caseSoundPlayingIndex = 0;
    double caseSoundPlayingRandom = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneAudioProcessor)
};
