#pragma once

#include "framework/convolution/SampleChannels.h"
#include "framework/parameters/RampedValue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace halvex
{
/** Plays one recording from memory, sample by sample: looping, linear interpolation, a rate that
    matches the recording to the host, a ramped gain and a balance. A loop can crossfade its end
    into its start instead of jumping (getChannelSampleWithCrossfade).

    Decoding happens on the player's own thread ("FilePlaybackThread"), which the audio callback
    starts itself once a recording has been assigned, so the callback never waits for a decoder.
    A recording is assigned from memory (WAV, AIFF, FLAC or Ogg Vorbis data) or as an audio file
    of one of those formats, which the decoder opens.

    Threads: the audio thread calls the sample operations; the thread that assigns recordings
    calls prepare(), the setters of speed and crossfade, loadFromMemory(), loadFromFile(),
    restart() and requestRandomStart(). Only the audio thread starts the decoder, and it reads
    the decoded recording only while the decoder is idle. A newly assigned recording is handed
    to the decoder through an atomic slot, so a reader in use is never freed under it. Rate
    changes and restarts are published as requests that the audio thread applies at its next
    sample. */
class Playback : public juce::Thread
{
public:
    /** The longest recording a player takes, in samples per channel; a longer one is refused
        (the player holds the whole recording in memory). */
    static constexpr int maximumLengthInSamples = 1 << 26;

    Playback();
    ~Playback() override;

    /** Host rate. Also reaches a player that already holds its recording: its playback speed
        and loop crossfade follow the new rate (and the speed factor and crossfade time last
        set) from the next sample on. */
    void prepare (double hostSampleRate);

    /** Speed factor (1 = the recording's own speed), held at float precision. Takes effect at
        the next prepare() or load; the increment never falls below 0.001 positions per sample.
        A non-finite factor is ignored. */
    void setPitch (double speedFactor) noexcept;

    /** Loop crossfade time in milliseconds; 0 (or less) loops without a crossfade. Takes effect
        at the next prepare() or load. Played faster than its own rate, a recording's crossfade
        shortens by the speed factor; it never exceeds half the recording. */
    void setCrossfadeTime (double milliseconds) noexcept;

    /** Assigns a recording held in memory (not copied: it must outlive the player), FLAC or any
        of the other formats, and requests its decoding; the player is silent until the decoded
        recording takes over. Looping is switched on. Data no format can open leaves the player
        silent. Players in the process that are given equal data share one decoded copy (the
        first to need it decodes it). */
    void loadFromMemory (const void* data, std::size_t numBytes);

    /** Assigns an audio file, which the decoder opens and reads whole; the player is silent
        until the decoded recording takes over, and stays silent when the file is missing or
        unreadable. Looping stays as set. */
    void loadFromFile (const juce::File& file);

    /** Requests a random start position (when the recording is longer than 100 samples) and a
        full gain, and cancels a requested random start. A load still pending when the request
        is applied starts at sample 0 instead. */
    void restart();

    /** The next load to complete starts at a random position (when its recording is longer than
        100 samples) instead of sample 0. */
    void requestRandomStart() noexcept { randomStartRequested.store (true); }

    /** One mono sample from channel 0, the chain's per-frame call. */
    float getNextSample() noexcept;

    /** getNextSample for each of numSamples frames, with the load state and the requests taken
        once at the block's start: a decode or request that lands meanwhile is heard from the
        next block. */
    void getNextSamples (float* destination, int numSamples) noexcept;

    /** One sample of a channel with its own read position; the gain and balance ramps advance
        with channel 0. A mono recording serves channel 1 from channel 0. */
    float getChannelSample (int channel) noexcept;

    /** As getChannelSample, but a looping player whose crossfade is in use loops at the loop
        end: the end of the recording goes on playing from there and fades out while its start
        fades in. */
    float getChannelSampleWithCrossfade (int channel) noexcept;

    /** Adds one interpolated frame, scaled by the gain and balanced, to left and right. */
    void addStereo (float& left, float& right) noexcept;

    /** Starts the decoder for a requested load, or takes over a finished one. */
    void updateLoadState() noexcept;

    /** For offline rendering (audio thread): starts the decoder for a requested load and waits
        for it, so the recording plays from the next sample whatever the machine's speed. Does
        nothing when no load is pending. */
    void finishPendingLoad();

    /** Decodes the whole assigned recording. The decoding thread passes false, so the result
        becomes audible only through the audio thread's hand-over; passing true makes it audible
        at once and is only safe while nothing else uses the player. */
    void loadFromReader (bool readyValue);

    // Audio-thread controls.
    void setLooping (bool shouldLoop) noexcept { looping.store (shouldLoop); }
    void setGain (float gain) noexcept { gainRamp.setTarget (gain); }
    /** 0..1, 0.5 centre. */
    void setBalance (float balance) noexcept { panRamp.setTarget (balance); }

    bool isReady() const noexcept { return ready.load(); }
    bool isLoaded() const noexcept { return loaded.load(); }
    bool hasFinished() const noexcept { return finished; }
    int getNumChannels() const noexcept { return numChannels; }
    int getLengthInSamples() const noexcept { return lengthInSamples; }
    double getIncrement() const noexcept { return increment; }
    double getRateRatio() const noexcept { return rateRatio; }
    double getPitch() const noexcept { return pitch.load(); }
    double getPosition (int channel) const noexcept { return position[channel]; }
    double getTailPosition (int channel) const noexcept { return tailPosition[channel]; }
    bool isCrossfadeEnabled() const noexcept { return crossfadeEnabled; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getLoopEnd() const noexcept { return loopEnd; }
    /** Per-sample step of the loop fades. */
    float getCrossfadeStep() const noexcept { return fadeIn[0].step; }

private:
    enum LoadState
    {
        neverRequested = -1,
        settled = 0,
        requested = 1,
        loading = 2
    };

    /** A recording on its way from the assigning thread to the decoder: a reader over memory
        (possibly none, when the data could not be opened), or a file for the decoder to open. */
    struct Assignment
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::File file;
        const void* data = nullptr; // what the reader reads, for a recording in memory
        std::size_t numBytes = 0;
    };

    /** A decoded recording, never written once decoded; one from memory is shared with the
        process's other players of equal data. Its memory goes back to the system when the last
        player lets go of it: the decoders' threads come and go. */
    struct Recording
    {
        SampleChannels samples;
        Buffer<char> encoded; // a recording from memory: its data, for finding it again
    };

    /** One linear fade of the loop crossfade. A restart sets the gain to 1 when restartAtOne is
        set, else to restartValue (a fade-out's floor). */
    struct LoopFade
    {
        float step = 0.01f;
        float gain = 1.0f;
        float restartValue = 0.0f;
        int32_t restartAtOne = 0;

        void restart() noexcept { gain = restartAtOne != 0 ? 1.0f : restartValue; }
    };

    struct Frame
    {
        int first, second;
        float fraction;
    };

    void run() override;
    void takeOverAssignment();
    /** The assigned recording decoded, or shared with another player that decoded equal data;
        null when it is unplayable or the thread is asked to exit. */
    std::shared_ptr<const Recording> findOrDecode();
    std::shared_ptr<const Recording> decode (juce::AudioFormatReader& source, const void* data, std::size_t numBytes);
    std::unique_ptr<juce::AudioFormatReader> createMemoryReader (const void* data, std::size_t numBytes);
    void applyRate() noexcept;
    void updateCrossfade (double speed) noexcept;
    void applyRequests() noexcept;
    void randomiseStart() noexcept;
    bool isLoadPending() const noexcept;
    float playChannel (int channel, bool crossfadeLoop) noexcept;
    /** The loop-crossfaded read of a channel's data at the read position c, before the gain. */
    double crossfadeSample (int channel, int c) noexcept;

    /** getNextSamples for a looping player whose gain (above 0) and balance are settled. */
    void loopSettled (float* destination, int numSamples) noexcept;
    /** Indices and fraction for the read at `pos`, advancing it; false for silence. */
    bool nextFrame (double& pos, Frame& frame) noexcept;
    float interpolate (int channel, const Frame& frame, double gain) const noexcept;

    // Playback state: audio thread (and the decoder while no sample is read).
    double position[2] = { 0.0, 0.0 };
    double tailPosition[2] = { 0.0, 0.0 };
    double increment = 1.0;
    RampedFloat gainRamp;
    RampedFloat panRamp;
    bool finished = false;
    juce::Random random;

    // Loop crossfade, derived from the recording, the rates and crossfadeMs.
    int crossfadeLength = 1;
    int loopEnd = 1;
    bool crossfadeEnabled = false;
    LoopFade fadeIn[2];
    LoopFade fadeOut[2];

    // Decoded recording: written by the decoder, read by the audio thread once it is idle.
    double fileSampleRate = 44100.0;
    double rateRatio = 1.0;
    int numChannels = 0;
    int lengthInSamples = 0;
    std::shared_ptr<const Recording> recording;
    const float* channelData[2] = { nullptr, nullptr }; // the recording's channels (at most two)
    std::unique_ptr<juce::AudioFormatReader> reader; // the decoder's own
    juce::String filePath;                           // the decoder's: the file it last opened
    const void* memoryData = nullptr;                // the decoder's: the data its reader reads
    std::size_t memorySize = 0;

    // Shared between the threads.
    std::atomic<double> hostSampleRate { 44100.0 };
    std::atomic<double> pitch { 1.0 };
    std::atomic<double> crossfadeMs { 0.0 };
    std::atomic<int> loadState { neverRequested };
    std::atomic<bool> ready { false };
    std::atomic<bool> loaded { false };
    std::atomic<bool> looping { false };
    std::atomic<bool> rateChanged { false };
    std::atomic<bool> restartRequested { false };
    std::atomic<bool> randomStartRequested { false };
    std::atomic<Assignment*> assignment { nullptr };

    // The player's own formats make readers over memory; the manager opens files.
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::OggVorbisAudioFormat oggFormat;
    juce::FlacAudioFormat flacFormat;
    juce::AudioFormatManager formatManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playback)
};
} // namespace halvex
