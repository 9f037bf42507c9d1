#pragma once

#include "framework/parameters/RampedValue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace halvex
{
/** Plays one recording from memory, sample by sample: looping, linear interpolation, a rate that
    matches the recording to the host, a ramped gain and a balance.

    Decoding happens on the player's own thread ("FilePlaybackThread"), which the audio callback
    starts itself once a recording has been assigned, so the callback never waits for a decoder.

    Threads: the audio thread calls the sample operations; the thread that assigns recordings
    calls prepare(), loadFromMemory() and restart(). Only the audio thread starts the decoder,
    and it reads the decoded recording only while the decoder is idle. A newly assigned reader is
    handed to the decoder through an atomic slot, so a reader in use is never freed under it.
    Rate changes and restarts are published as requests that the audio thread applies at its
    next sample. */
class Playback : public juce::Thread
{
public:
    Playback();
    ~Playback() override;

    /** Host rate. Also reaches a player that already holds its recording: its playback speed
        follows the new rate from the next sample on. */
    void prepare (double hostSampleRate);

    /** Assigns a FLAC recording held in memory (not copied: it must outlive the player) and
        requests its decoding; the player is silent until the decoded recording takes over.
        Looping is switched on. */
    void loadFromMemory (const void* data, std::size_t numBytes);

    /** Requests a random start position (when the recording is longer than 100 samples) and a
        full gain. A load still pending when the request is applied starts at sample 0 instead. */
    void restart();

    /** One mono sample from channel 0, the chain's per-frame call. */
    float getNextSample() noexcept;

    /** One sample of a channel with its own read position; the gain and balance ramps advance
        with channel 0. A mono recording serves channel 1 from channel 0. */
    float getChannelSample (int channel) noexcept;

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
    double getPosition (int channel) const noexcept { return position[channel]; }

private:
    enum LoadState
    {
        neverRequested = -1,
        settled = 0,
        requested = 1,
        loading = 2
    };

    /** A reader on its way from the assigning thread to the decoder (possibly none, when the
        data could not be opened). */
    struct Assignment
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
    };

    struct Frame
    {
        int first, second;
        float fraction;
    };

    void run() override;
    void takeOverAssignedReader();
    bool decodeInto (juce::AudioFormatReader& source);
    void applyRate() noexcept;
    void applyRequests() noexcept;
    void randomiseStart() noexcept;
    bool isLoadPending() const noexcept;

    /** Indices and fraction for the read at `pos`, advancing it; false for silence. */
    bool nextFrame (double& pos, Frame& frame) noexcept;
    float interpolate (int channel, const Frame& frame, double gain) const noexcept;

    // Playback state: audio thread (and the decoder while no sample is read).
    double position[2] = { 0.0, 0.0 };
    double increment = 1.0;
    RampedFloat gainRamp;
    RampedFloat panRamp;
    bool finished = false;
    juce::Random random;

    // Decoded recording: written by the decoder, read by the audio thread once it is idle.
    double fileSampleRate = 44100.0;
    int numChannels = 0;
    int lengthInSamples = 0;
    juce::AudioBuffer<float> samples;
    std::unique_ptr<juce::AudioFormatReader> reader; // the decoder's own

    // Shared between the threads.
    std::atomic<double> hostSampleRate { 44100.0 };
    std::atomic<int> loadState { neverRequested };
    std::atomic<bool> ready { false };
    std::atomic<bool> loaded { false };
    std::atomic<bool> looping { false };
    std::atomic<bool> rateChanged { false };
    std::atomic<bool> restartRequested { false };
    std::atomic<Assignment*> assignedReader { nullptr };

    juce::FlacAudioFormat flacFormat;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playback)
};
} // namespace halvex
