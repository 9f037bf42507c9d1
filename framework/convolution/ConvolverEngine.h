#pragma once

#include "framework/convolution/Convolver.h"
#include "framework/convolution/FadeSettings.h"
#include "framework/convolution/SampleChannels.h"
#include "framework/dsp/StateVariableFilter.h"
#include "framework/parameters/RampedValue.h"
#include "framework/processor/FadeRamp.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace halvex
{
/** Owns one impulse response and the pair of convolvers (left, right) that runs it: decodes
    and prepares responses, swaps edited versions in behind a 25 ms fade-out and fade-in, and
    runs the per-block step on the audio thread.

    No mutex is taken. Loads and preparations claim isBusy atomically; the audio thread marks
    the time it spends in the per-block step, and a thread that replaces the convolver pair
    waits for it to leave before deleting the old pair. Resets from other threads wait for the
    audio thread the same way, so resets and replacements never overlap a block. */
class ConvolverEngine : public juce::Timer,
                        public juce::Thread,
                        public juce::ChangeBroadcaster
{
public:
    enum class LoadState : int32_t
    {
        idle = -1,
        requested = 0,
        fadingOut = 1,
        applying = 2,
        fadingIn = 3
    };

    /** The three ways the processor runs an engine. */
    enum class Variant
    {
        main,       // spring slot: the buffer becomes outputGain x wet
        auxiliaryA, // width stage: the wet signal is blended in by the caller's blend function
        auxiliaryB  // pre-amp: the buffer becomes the wet signal
    };

    /** Blends wet samples [start, start + count) into the buffer (auxiliary A only). */
    using WetBlend = std::function<void (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& wet, int start, int count)>;

    ConvolverEngine();
    ~ConvolverEngine() override;

    //==============================================================================
    /** Decodes a WAV, AIFF, FLAC or Ogg Vorbis image held in memory (not copied) and hands it
        to setImpulseResponse at the file's rate. An image that no format accepts leaves the
        engine inactive with its previous convolvers. */
    void loadImpulseResponse (const void* data, size_t sizeInBytes, int rampInSamples, bool fullPipeline, bool reverse,
                              double hostSampleRate, double hostBlockSize, float irGain,
                              float gain, float pitch, float start, float end,
                              float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve,
                              bool invertPolarity, bool filterEnabled, int filterType, float filterFrequency, float filterResonance);

    /** Stores a response (after its gain stage) and builds convolvers for it: resampled to the
        host rate on the fast path, through the whole preparation on the full path. */
    void setImpulseResponse (const juce::AudioBuffer<float>& buffer, int rampInSamples, bool fullPipeline, bool reverse,
                             bool invertPolarity, double irSampleRate, double hostSampleRate, double hostBlockSize, float irGain,
                             float gain, float pitch, float start, float end,
                             float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve,
                             bool filterEnabled, int filterType, float filterFrequency, float filterResonance,
                             bool preFilterEnabled, int preFilterLength, float preFilterFrequency);

    /** A response made ready for an engine without touching it: through its gain stage, at the
        host rate, with its convolvers built. A model switch stages the next response while the
        engine still plays the old one, so installing it is all that is left once it is silent. */
    struct StagedResponse
    {
        // The raw response after its gain stage, shared with the other engines in the process
        // that hold the same samples; never written.
        std::shared_ptr<const juce::AudioBuffer<float>> raw;
        // prepared is a view of preparedSamples (declared first, so it outlives the view),
        // likewise shared and never written.
        std::shared_ptr<const juce::AudioBuffer<float>> preparedSamples;
        juce::AudioBuffer<float> prepared;
        std::unique_ptr<Convolver> left, right;
        double irSampleRate = 0.0, hostSampleRate = 0.0;
        int headSize = 0, tailSize = 0, plannedBlock = 0;
        int tailBlockSize = 0; // the engine's request it was built for

        // At the host rate already, the prepared response is the raw one rather than a copy.
        bool preparedSharesRaw = false;

        bool isValid() const noexcept { return left != nullptr && right != nullptr; }

        /** Runs numSamples of signal (two channels) through the staged convolvers and drops
            their output, so they start out ringing with it. Allocates (out of memory, it primes
            nothing); never while they play. */
        void prime (const juce::AudioBuffer<float>& signal, int numSamples);
    };

    /** Decodes an image as loadImpulseResponse does and stages it with the given gain stage; an
        image no format accepts, or a failed allocation, gives a staging that is not valid. Reads
        nothing of the engine but its tail block size; from any thread. */
    StagedResponse stageImpulseResponse (const void* data, size_t sizeInBytes, int rampInSamples, double hostSampleRate,
                                         double hostBlockSize, float irGain) const;

    /** Stages a response held in memory at irSampleRate, as setImpulseResponse's fast path would
        build it. From any thread. */
    StagedResponse stageImpulseResponse (const juce::AudioBuffer<float>& buffer, int rampInSamples, double irSampleRate,
                                         double hostSampleRate, double hostBlockSize, float irGain) const;

    /** Installs a valid staged response as a load's fast path would: waits while busy as a load
        does, and returns false, changing nothing, when the engine stays busy. On success the
        engine is active and prepared, and `staged` holds what was replaced, for the caller to
        free when it suits it (freeing convolvers stops their threads). */
    bool installImpulseResponse (StagedResponse& staged);

    /** The preparation pipeline over the raw response with the stored edit values: crop,
        pre-filter, pitch, reverse, fades, resampling, gain, polarity, filter, new convolvers. */
    void applyParameters();

    /** Stores changed edit values and arms the debounce countdown; ignored while inactive. */
    void setParameters (bool reverse, bool invertPolarity, bool force, bool filterEnabled, int filterType,
                        float gain, float pitch, float start, float end,
                        float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve,
                        float filterFrequency, float filterResonance,
                        bool preFilterEnabled, int preFilterLength, float preFilterFrequency);

    void setPreFilter (bool force, bool enabled, int length, float frequency);

    /** Deactivates the engine and replaces its response by silence, whether or not it was
        active; never on the audio thread (it stops threads). Never waits for a load or
        preparation that holds the engine: that one performs the clear when it ends, unless a
        load that started later has superseded it. */
    void clearImpulseResponse();

    void deactivate() noexcept { isActive = false; }

    /** New empty convolvers and a silent prepared response; settles the clears requested so
        far. The caller holds isBusy; never on the audio thread. */
    void rebuildConvolvers();

    /** A clear is waiting for the load or preparation that holds the engine. */
    bool isRebuildPending() const noexcept { return rebuildRequested.load() != rebuildsSettled.load(); }

    /** Clears the convolvers' signal history (keeping the response) and abandons a load in
        progress. From any thread; waits for a running block to finish. */
    void resetConvolvers();

    /** Audio thread: runs numSamples of signal (two channels) through the installed convolvers
        and drops their output, as if they had been played; for a pair installed primed up to a
        few blocks ago. Does nothing while they cannot convolve. Allocates nothing. */
    void primeConvolvers (const juce::AudioBuffer<float>& signal, int numSamples);

    /** The per-block step on the audio thread. Blocks longer than the wet buffer are run in
        pieces. Returns false when the step could not convolve this block (a rebuild is pending
        or the convolvers are being replaced): the caller skips its blend, and the main and
        auxiliary-B steps leave silence in the buffer, never the unconvolved input. */
    bool process (juce::AudioBuffer<float>& buffer, int numSamples, Variant variant = Variant::main,
                  const WetBlend& blend = {});

    /** The host's render mode, given by the processor before each block. Offline, the
        convolvers wait for every tail job; in real time a wait takes at most a share of the
        block. */
    void setNonRealtime (bool isNonRealtime) noexcept { renderingOffline.store (isNonRealtime); }

    /** For offline rendering, never from inside the per-block step: waits for a preparation
        running on the engine's thread to end, so the next block finds it finished whatever the
        machine's speed. */
    void waitForPreparation();

    /** Advances the load state machine once per block (audio thread). */
    void updateLoadState();

    /** Applies the load fades to the buffer and runs the debounce countdown (audio thread). */
    void applyLoadFades (juce::AudioBuffer<float>& buffer, int numSamples);

    /** destination = source at toRate (Lagrange interpolation, scaled by fromRate / toRate). */
    void resampleImpulseResponse (const juce::AudioBuffer<float>& source, SampleChannels& destination,
                                  double fromRate, double toRate);

    /** The end-of-preparation settings: prepared, not busy, progress 10. */
    void finishApply();

    /** A window [start, end) of the source (fractions of its length) with a fade-in over the
        first fadeIn of the window and a fade-out over its last fadeOutLength, each linear for a
        curve of exactly 0.5 and exponential otherwise. */
    static juce::AudioBuffer<float> cropWithFades (const juce::AudioBuffer<float>& source, float start, float end,
                                                   float fadeIn, float fadeInCurve, float fadeOutLength, float fadeOutCurve);

    //==============================================================================
    void timerCallback() override;
    void run() override;

    //==============================================================================
    // Shared with the processor and the editor.
    std::atomic<double> progress { 10.0 };        // 0.5 .. 10 while loading; 10 means finished
    std::atomic<bool> isActive { false };
    std::atomic<bool> isPrepared { false };
    std::atomic<bool> isBusy { false };
    std::atomic<bool> isResetting { false };
    std::atomic<double> rawSeconds { 42.42 };     // 42.42: not yet set
    std::atomic<double> preparedSeconds { 42.42 };
    std::atomic<int64_t> preparedLength { 0 };
    std::atomic<int> tailBlockSize { 8192 };
    RampedValue<float> outputGain;
    FadeSettings fadeSettings;

    /** The response the convolvers were built from, at the host rate. Replaced by loads,
        preparations and clears, possibly on another thread: any other thread (the editor's
        waveform view) reads it only through copyPreparedImpulseResponse. */
    juce::AudioBuffer<float> preparedImpulseResponse;

    /** Copies preparedImpulseResponse into destination (same channels and length; memory is
        reallocated only when it is too small) under the lock that every replacement takes, so
        the copy never reads a buffer being freed. Not for the audio thread. */
    void copyPreparedImpulseResponse (juce::AudioBuffer<float>& destination) const;

    // Read access for the processor's checks and for tests.
    LoadState getLoadState() const noexcept { return loadState.load(); }
    int getSamplesUntilApply() const noexcept { return samplesUntilApply.load(); }
    int getHeadSize() const noexcept { return headSize; }
    int getTailSize() const noexcept { return tailSize; }
    int getWetBufferLength() const noexcept { return wetBuffer.getNumSamples(); }
    const juce::AudioBuffer<float>& getWetBuffer() const noexcept { return wetBuffer; }
    /** The raw response after its gain stage (empty without one); like the prepared one, it is
        replaced by loads and clears. */
    const juce::AudioBuffer<float>& getRawImpulseResponse() const noexcept;
    double getHostSampleRate() const noexcept { return hostSampleRate.load(); }
    /** The 25 ms load fades, for displays and tests; the audio thread owns them. */
    const FadeRamp& getFadeInRamp() const noexcept { return fadeInRamp; }
    const FadeRamp& getFadeOutRamp() const noexcept { return fadeOutRamp; }

    /** Rest-tail blocks the convolvers had to leave out because a job ran late. */
    int getSkippedTailBlocks() const noexcept;

    static constexpr int noCountdown = -9999999;

private:
    class ScopedBlock;
    struct ConvolverPair
    {
        std::unique_ptr<Convolver> left, right;
    };

    /** setImpulseResponse's full path, for a caller that holds isBusy; releases it. */
    void storeImpulseResponse (const juce::AudioBuffer<float>& buffer, int rampInSamples, bool fullPipeline, bool reverse,
                               bool invertPolarity, double irSampleRate, double hostSampleRate, double hostBlockSize, float irGain,
                               float gain, float pitch, float start, float end,
                               float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve,
                               bool filterEnabled, int filterType, float filterFrequency, float filterResonance,
                               bool preFilterEnabled, int preFilterLength, float preFilterFrequency);

    /** installImpulseResponse's work, for a caller that holds isBusy; releases it. */
    bool installClaimed (StagedResponse& staged);
    /** The partition sizes, the clamped planned block and the tail request for a host block. */
    void planPartitions (double hostBlockSize, StagedResponse& staged) const;
    /** Everything the audio thread reads even while the engine is inactive, for a new format. */
    void setFormatForAudioThread (double newHostSampleRate, int plannedBlock);

    /** applyParameters' work, for a caller that holds isBusy; releases it. */
    void prepareAndHandOver();

    bool claimBusy (int attempts = busyWaitAttempts);
    void stopPreparation();
    void releaseBusy();
    /** The start of a load: claims the engine and supersedes the clears requested before the
        load began (requestsBefore, read before the claim's wait); a clear requested during the
        load still wins when the load hands over. */
    bool claimForLoad (int requestsBefore);
    /** A load that ran out of memory: it built nothing, the engine stays inactive with its
        previous convolvers, and the half-stored response is dropped. Releases isBusy. */
    void abandonLoad();
    void whileAudioThreadExcluded (const std::function<void()>& change);
    void replaceConvolvers (ConvolverPair& newPair, bool holdsResponse);
    /** Installs newPair and newPrepared, a view of newPreparedSamples; they leave with the old
        pair, response and samples, which the caller frees. False, with a clear performed
        instead, when a clear came in meanwhile. */
    bool handOver (ConvolverPair& newPair, juce::AudioBuffer<float>& newPrepared,
                   std::shared_ptr<const juce::AudioBuffer<float>>& newPreparedSamples);
    /** Swaps newResponse in under the copy lock; newResponse leaves with the old response,
        to be freed by the caller outside the lock. */
    void replacePreparedImpulseResponse (juce::AudioBuffer<float>& newResponse);
    void finishPreparation();
    void resetConvolverState();
    bool convolversAreReady() const noexcept;
    void convolveInto (juce::AudioBuffer<float>& buffer, int offset, int count, Variant variant, bool mayConvolve,
                       const WetBlend& blend);
    void armCountdown (float pitchForDelay);
    bool shouldExitPreparation() const;
    static void resampleChannel (juce::LagrangeInterpolator& interpolator, const float* source, int sourceLength,
                                 float* destination, int destinationLength, double ratio);
    /** resampleImpulseResponse with the caller's interpolators and working-channel count. */
    static void resample (const juce::AudioBuffer<float>& source, SampleChannels& destination, double fromRate,
                          double toRate, int channels, juce::LagrangeInterpolator (&interpolatorsToUse)[2]);
    /** Decodes a file image into raw (channels past the second silent); false when no format
        accepts it or it is empty or too long. */
    bool decodeImage (const void* data, size_t sizeInBytes, SampleChannels& raw, double& fileRate) const;
    /** The gain stage: irGain, or normalisation for irGain <= 0; then the ramp-in. */
    static void applyGainStage (juce::AudioBuffer<float>& raw, float irGain, int rampInSamples);
    /** Stages raw (already in the response's shape, extra channels silent) at irSampleRate. */
    StagedResponse stageRaw (SampleChannels&& raw, int rampInSamples, double irSampleRate, double hostSampleRate,
                             double hostBlockSize, float irGain) const;
    static ConvolverPair makeConvolvers (const juce::AudioBuffer<float>& response, int channels, int head, int tail);

    std::atomic<bool> renderingOffline { false };
    static constexpr int busyWaitAttempts = 16; // the first try and 15 more after 110 ms each

    std::atomic<LoadState> loadState { LoadState::idle };
    std::atomic<int> samplesUntilApply { noCountdown };
    FadeRamp fadeInRamp { 0.01f, 1.0f, 0.0f, 0 };
    FadeRamp fadeOutRamp { 0.01f, 1.0f, 0.0f, 0 };
    std::atomic<double> hostSampleRate { 44100.0 }; // read by the audio thread and the editing threads
    double irSampleRate = 44100.0;
    int rawChannelCount = 0;
    int rawLength = 0;
    int headSize = 256;
    int tailSize = 512;
    // Shared with the other engines in the process that hold the same samples; never written:
    // a new response replaces it whole.
    std::shared_ptr<const juce::AudioBuffer<float>> rawImpulseResponse;
    juce::AudioBuffer<float> wetBuffer { 2, 4096 };
    std::unique_ptr<Convolver> leftConvolver;
    std::unique_ptr<Convolver> rightConvolver;
    // Finding a reader keeps no state in the manager, so stagings on any thread share it.
    mutable juce::AudioFormatManager formatManager;
    juce::LagrangeInterpolator interpolators[2];
    StateVariableFilter irFilters[2];
    StateVariableFilter preFilter;

    // Edit values; a negative gain, pitch, start or end reads as neutral.
    std::atomic<float> gain { -1.0f }, pitch { -1.0f }, start { -1.0f }, end { -1.0f };
    std::atomic<float> fadeIn { -1.0f }, fadeInCurve { -1.0f }, fadeOut { -1.0f }, fadeOutCurve { -1.0f };
    std::atomic<bool> reverse { false }, invertPolarity { false }, filterEnabled { false };
    std::atomic<int> filterType { -1 };
    std::atomic<float> filterFrequency { 20000.0f }, filterResonance { 0.707f };
    std::atomic<bool> preFilterEnabled { false };
    std::atomic<int> preFilterLength { 100 };
    std::atomic<float> preFilterFrequency { 20000.0f };

    int timerTicks = 0;
    std::atomic<bool> pendingChangeMessage { true };

    // Clears requested so far, and how many of them the engine's response reflects (performed,
    // or superseded by a later load). Written only by the holder of isBusy, except that a
    // clear counts its request up first.
    std::atomic<int> rebuildRequested { 0 };
    std::atomic<int> rebuildsSettled { 0 };

    // Hand-over between the audio thread and threads that replace or reset the convolvers.
    std::atomic<bool> audioInside { false };
    std::atomic<bool> replacing { false };
    std::atomic<int> usersInside { 0 };
    std::atomic<bool> pairHoldsResponse { false };

    // The samples the installed prepared response is a view of, shared with the other engines
    // in the process that loaded the same response; null when it holds its own (an edited or
    // a silent response).
    // Replaced after the view, by the holder of isBusy.
    std::shared_ptr<const juce::AudioBuffer<float>> preparedSamples;

    // Held only for swapping preparedImpulseResponse and for copying its samples; never
    // taken by the per-block step.
    mutable std::mutex preparedResponseLock;
};
} // namespace halvex
