#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/** The last few tens of milliseconds of the spring convolution's input, kept so that a switch
    can give the new unit's convolvers what was just played before they sound: they then fade
    in already ringing, as if they had been listening all along, instead of starting from
    silence and taking their own onset to rise.

    The audio thread writes every block into a ring allocated at prepare time. A switch takes a
    snapshot of the recent input (audio thread) for the loader to prime the staged convolvers
    with; the few blocks that pass before the new convolvers play are fed from the ring on the
    audio thread, bounded by getLongestCatchUp. */
class TolvaneSpringHistory
{
public:
    /** The input a new unit is primed with: past its onset (the slowest unit rises after about
        34 ms), short enough to prime quickly. */
    static constexpr double primedSeconds = 0.045;

    /** Allocates the ring, the snapshot and the catch-up buffer for this format, all silent.
        Not on the audio thread. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Silence, from position 0; the snapshot is dropped. Allocates nothing. */
    void reset() noexcept;

    /** Appends one block of the convolution's input (before any unit's own stereo handling). */
    void write (const float* left, const float* right, int numSamples) noexcept;

    /** Samples written since the last reset. */
    int64_t getPosition() const noexcept { return position.load(); }

    /** How many resets there have been: priming from before a reset would bring back a signal
        the reset silenced. */
    uint32_t getGeneration() const noexcept { return generation.load(); }

    /** Samples a snapshot holds. */
    int getPrimedLength() const noexcept { return primedLength; }

    /** The most the audio thread feeds a new unit in one block, so a switch never costs a
        callback more than a few blocks' convolution. */
    int getLongestCatchUp() const noexcept { return longestCatchUp; }

    /** Audio thread: copies the last getPrimedLength samples (silence before the first) into
        the snapshot, as the unit that sums to mid would hear them when sumToMid is set. The
        snapshot is not touched again until the next one, so a loader may read it meanwhile. */
    void takeSnapshot (bool sumToMid) noexcept;

    const juce::AudioBuffer<float>& getSnapshot() const noexcept { return snapshot; }
    int64_t getSnapshotEnd() const noexcept { return snapshotEnd; }
    uint32_t getSnapshotGeneration() const noexcept { return snapshotGeneration; }

    /** Audio thread: copies the input written since `from` (at most getLongestCatchUp samples,
        the newest) into the catch-up buffer and returns how many it copied. */
    int copySince (int64_t from, bool sumToMid) noexcept;

    const juce::AudioBuffer<float>& getCatchUp() const noexcept { return catchUp; }

private:
    void copyOut (int64_t end, int count, juce::AudioBuffer<float>& destination, bool sumToMid) const noexcept;

    juce::AudioBuffer<float> ring, snapshot, catchUp;
    int capacity = 0;
    int primedLength = 0;
    int longestCatchUp = 0;
    std::atomic<int64_t> position { 0 };
    std::atomic<uint32_t> generation { 0 };
    int64_t snapshotEnd = 0;
    uint32_t snapshotGeneration = 0;
};
