#pragma once

#include "framework/convolution/AudioFFT.h"
#include "framework/convolution/Buffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace halvex
{
/** Uniformly partitioned FFT convolution with one block size B and no latency: every call
    returns output for exactly the samples passed in. The response is split into segments of
    B samples; each incoming block's spectrum meets every segment's spectrum, and the sum over
    all but the newest block is formed once per block and reused by later calls within it. */
class SingleConvolver
{
public:
    SingleConvolver() = default;
    virtual ~SingleConvolver() = default;

    SingleConvolver (const SingleConvolver&) = delete;
    SingleConvolver& operator= (const SingleConvolver&) = delete;

    /** Builds the response spectra and all buffers; always returns true. With trimAndRound,
        trailing near-silence is dropped and the block size raised to a power of two; without
        it the caller guarantees both. */
    bool init (int blockSize, const float* ir, int irLength, bool trimAndRound);

    /** Builds this stage for the response `other` was built from, sharing its spectra (they
        are never written after init) instead of holding a copy: the two channels of a mono
        response then read one set of spectra, half the memory traffic per block. Buffers of
        the right sizes (taken by prepareToShare) are kept, not taken again. */
    void initSharingResponse (const SingleConvolver& other);

    /** Takes the signal buffers for a response of irLength in blocks of blockSize (a power of
        two), as init without trimAndRound would, and builds no spectra: the stage stays not
        ready until initSharingResponse. The input ring, the largest, is left uncleared for
        reset or initSharingResponse to clear, so that its first touch can be taken on another
        thread. */
    void prepareToShare (int blockSize, int irLength);

    /** A promise for every process call from the next init (or prepareToShare) on: each passes
        whole blocks. The buffers that collect and finish a block in pieces are then not taken. */
    void takeWholeBlocksOnly() noexcept { wholeBlocksOnly = true; }

    /** output[0 .. numSamples) = the input stream convolved with the response. Leaves the
        output untouched while not ready. Input and output may be the same array. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** For a caller that feeds whole blocks: forms the first share of the older blocks' sum for
        the next block, (filled / blockLength) of it, so that the block boundary itself costs
        little more than the two transforms. Call it while the next block is being collected;
        the next process call finishes whatever share is left. Does nothing within a block
        already started, or while not ready. */
    void prepareHistory (int filled, int blockLength) noexcept;

    /** For two stages that share one response (the two channels of a mono response), both at a
        block boundary: forms the older blocks' sum for each block about to start, reading each
        response spectrum once for both; the next process call of each then goes straight to
        its transforms. The numbers are those each stage would form alone. Does nothing for
        stages that do not share a response, are within a block, or are not ready. */
    static void prepareHistoryTogether (SingleConvolver& one, SingleConvolver& two) noexcept;

    /** Clears the signal history; the response and the block phase stay. */
    void reset() noexcept;

    /** Frees everything: back to the constructed state. */
    void release();

    bool isReady() const noexcept { return ready.load(); }
    int getBlockSize() const noexcept { return blockSize; }
    int getSegmentCount() const noexcept { return segmentCount; }

private:
    /** The response's spectra in the kernel's interleaved layout from the second segment on;
        the first segment meets every call's newest block and stays plain. */
    struct ResponseSpectra
    {
        Buffer<float> later;
        SplitComplexBuffer first;
        // The response they were built from, in shared samples that sourceHolder keeps:
        // instances on the same response find them in the process's SharedResponseStore by
        // comparing it with theirs. Spectra of a response held nowhere else are this
        // convolver's own (sourceHolder null), not kept in the store.
        std::shared_ptr<const void> sourceHolder;
        const float* source = nullptr;
        size_t sourceLength = 0;
    };

    /** The spectra for ir at blockSize: those another convolver built from equal samples, or
        new ones, kept for others when ir lies in shared samples. The signal buffers must be
        prepared (they serve as scratch). */
    std::shared_ptr<const ResponseSpectra> findOrBuildSpectra (const float* ir, int irLength);
    std::shared_ptr<const ResponseSpectra> buildSpectra (const float* ir, int irLength);

    /** Sets the sizes for a response of irLength in blocks of B (both positive). */
    void setShape (int B, int irLength);
    /** The input ring's size in floats, for the sizes set. */
    size_t ringFloats() const noexcept;
    /** Every signal buffer; the input ring left uncleared unless clearRing. */
    void prepareSignalBuffers (bool clearRing = true);
    /** One whole block from the block boundary: the history sum is finished in place. */
    void processWholeBlock (const float* input, float* output) noexcept;
    /** After the transforms of a block's last samples: the block joins the history. */
    void endBlock() noexcept;
    void accumulateHistoryUpTo (int pairs) noexcept;
    void beginHistory() noexcept;
    size_t historyRingSlot() const noexcept;

    std::atomic<bool> ready { false };
    std::atomic<bool> busy { false };
    bool wholeBlocksOnly = false;
    int blockSize = 0;
    int segmentSize = 0;
    int segmentCount = 0;
    int64_t binCount = 0;
    size_t runCount = 0; // runs of spectrumChunk bins that cover binCount
    int currentSegment = 0;
    int inputFill = 0;
    int historyPairsDone = -1; // older blocks already in historySum for the block about to start; -1: not begun

    std::shared_ptr<const ResponseSpectra> response;
    // The last segmentCount input spectra, interleaved, as a ring (slot currentSegment is the
    // block being collected).
    Buffer<float> inputRing;
    SplitComplexBuffer newestSpectrum;
    SplitComplexBuffer historySum;
    SplitComplexBuffer blockSpectrum;
    Buffer<float> fftBuffer;
    Buffer<float> overlap;
    Buffer<float> inputBuffer;
    FftFrontEnd fft;
};
} // namespace halvex
