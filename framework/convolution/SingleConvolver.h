#pragma once

#include "framework/convolution/AudioFFT.h"
#include "framework/convolution/Buffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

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

    /** output[0 .. numSamples) = the input stream convolved with the response. Leaves the
        output untouched while not ready. Input and output may be the same array. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Clears the signal history; the response and the block phase stay. */
    void reset() noexcept;

    /** Frees everything: back to the constructed state. */
    void release();

    bool isReady() const noexcept { return ready.load(); }
    int getBlockSize() const noexcept { return blockSize; }
    int getSegmentCount() const noexcept { return segmentCount; }

private:
    void rebuildSpectrumTables();

    std::atomic<bool> ready { false };
    std::atomic<bool> busy { false };
    int blockSize = 0;
    int segmentSize = 0;
    int segmentCount = 0;
    int64_t binCount = 0;
    int currentSegment = 0;
    int inputFill = 0;
    std::vector<std::unique_ptr<SplitComplexBuffer>> inputSpectra;
    std::vector<std::unique_ptr<SplitComplexBuffer>> responseSpectra;
    SplitComplexBuffer historySum;
    SplitComplexBuffer blockSpectrum;
    Buffer<float> fftBuffer;
    Buffer<float> overlap;
    Buffer<float> inputBuffer;
    FftFrontEnd fft;

    // Plain pointer tables for the multiply-accumulate kernel. The input table holds the ring
    // twice in a row, so the blocks from any ring position onwards are one contiguous run.
    std::vector<const float*> responseRe, responseIm, inputRe, inputIm;
};
} // namespace halvex
