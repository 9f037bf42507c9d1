#pragma once

#include "framework/processor/FadeRamp.h"
#include "framework/settings/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace halvex
{
/** Framework base of a plug-in's processor.

    juce::AudioProcessor is a virtual base: the most-derived class constructs it with its buses.
    This base gives the host its fixed answers (mono-to-mono, mono-to-stereo and stereo-to-stereo
    layouts; no MIDI; one unnamed program; an editor), owns the settings store, the power-switch
    crossfade, the dry copy and the stereo work buffer, and the flag through which parameter
    changes reach the audio thread.

    The subclass's prepareToPlay starts with prepareBase and ends by applying its parameters
    right after takeParameterChanges, so a change that arrives while it applies them is kept for
    the next block. Its processBlock starts with takeParameterChanges (applying the parameters when
    it answers true), leaves the buffer untouched while isBypassComplete, takes the dry copy with
    captureDryInput and ends with applyPowerCrossfade. */
class HalvexProcessor : public virtual juce::AudioProcessor
{
public:
    /** Reads no file; the subclass reads its settings through `settings` when it is ready. */
    explicit HalvexProcessor (const juce::String& pluginName = "Tolvane", const juce::String& vendorName = "Marrowkind");
    ~HalvexProcessor() override;

    //==============================================================================
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    bool hasEditor() const override;

    //==============================================================================
    /** Switches the effect off (true) or on (false) through a crossfade with the dry input; the
        ramps of the new direction restart even when the previous crossfade had not finished.
        Asking for the current state changes nothing. Call it on the thread that processes audio,
        or while no audio runs. */
    virtual void setBypassed (bool bypass);

    bool isBypassed() const noexcept { return bypassed; }

    /** True once the switch-off crossfade has ended: from then on the output is the input. */
    bool isBypassComplete() const noexcept { return bypassComplete; }

    //==============================================================================
    /** Raises the parameters-changed flag. Parameters' on-change functions call it, on any thread. */
    void markParametersChanged() noexcept { parametersChanged.store (true); }

    /** Clears the parameters-changed flag and, when it was raised, hands the latest values of every
        smoothed parameter to its smoothers. Returns whether it was raised. Call it on the audio
        thread (or while no audio runs) before applying the parameters, never after. */
    bool takeParameterChanges() noexcept;

    /** The base's part of prepareToPlay: keeps the rate (44100 when not above 0) and block size
        (256 when not above 0) in sampleRate and blockSize, sizes both work buffers to 2 channels
        of blockSize samples, prepares and settles every parameter smoother, and gives the power
        crossfade 20 ms ramps in their finished state, which ends any running crossfade. */
    void prepareBase (double hostSampleRate, int hostBlockSize);

    //==============================================================================
    /** Editor-facing state; read and written on the message thread. */
    juce::String presetName;                 ///< the current preset, saved with the host state
    double windowSize = 1.0;                 ///< editor scale factor
    float brightness = 0.0f;                 ///< interface image brightness, -0.5..0.5
    float contrast = 0.0f;                   ///< interface image contrast, -0.5..0.5
    juce::StringArray lockedParameters;      ///< display names of parameters that presets leave alone
    juce::String lockedParametersText;       ///< the same names joined with "|", as stored in the state
    int editorTimerInterval = 55;            ///< ms between the editor's control refreshes
    bool leftHandedMouse = false;            ///< swap the mouse buttons on every control
    bool accelerateGui = false;              ///< interface-acceleration option
    /** The maker-wide keys of the two preferences above: read here, written by the editor. */
    static constexpr const char* leftHandedMouseKey = "MK-LHMouse";
    static constexpr const char* accelerateGuiKey = "MK-AccelerateGUI";
    GlobalSettings settings;                 ///< the settings store

    /** Audio format; written between blocks by prepareToPlay. The last-prepared pair starts on
        values no host uses, so the first preparation always counts as a change of format. */
    double sampleRate = 44100.0;
    int blockSize = 256;
    double lastPreparedSampleRate = 22050.123;
    int lastPreparedBlockSize = 542;

    /** Raised by every parameter change; taken by takeParameterChanges. */
    std::atomic<bool> parametersChanged { false };

protected:
    /** Copies the first numSamples of the block's input into dryBuffer (a mono input feeds both
        channels) before any processing. */
    void captureDryInput (const juce::AudioBuffer<float>& input, int numSamples) noexcept;

    /** Crossfades the processed block in `output` with dryBuffer as the power switch demands and
        sets bypassComplete once the switch-off crossfade has ended, when the output becomes an
        exact copy of the dry input. Both buffers must hold numSamples. */
    void applyPowerCrossfade (juce::AudioBuffer<float>& output, int numSamples) noexcept;

    FadeRamp wetFadeIn { 1.0f / 441.0f, 1.0f, 0.0f, 0 };
    FadeRamp dryFadeIn { 1.0f / 441.0f, 1.0f, 0.0f, 0 };
    FadeRamp wetFadeOut { 1.0f / 441.0f, 0.0f, 0.0f, 1 };
    FadeRamp dryFadeOut { 1.0f / 441.0f, 0.0f, 0.0f, 1 };
    bool bypassed = false;
    bool bypassComplete = false;

    juce::AudioBuffer<float> stereoWorkBuffer; ///< runs mono layouts through the stereo chain
    juce::AudioBuffer<float> dryBuffer;        ///< the block's input, taken before processing

private:
    void addDryInto (juce::AudioBuffer<float>& output, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexProcessor)
};
} // namespace halvex
