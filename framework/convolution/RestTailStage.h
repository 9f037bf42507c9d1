#pragma once

#include "framework/convolution/Buffer.h"
#include "framework/convolution/SingleConvolver.h"

namespace halvex
{
/** The rest tail's convolution, fed blocks of exactly T samples by its background job, with no
    latency. In partitions of T, a long response makes every block meet all of its partitions,
    and reading their spectra is most of what the rest tail costs. So only the first 4T of it
    stay in partitions of T (near); the remainder is convolved in partitions of 4T (far), which
    read a quarter as many spectra per sample. The far stage is given the input a group of four
    T blocks at a time, and its response begins 4T in: what it returns for one group is exactly
    the far share of the next group's output. A rest tail too short for that to pay stays in one
    stage. */
class RestTailStage
{
public:
    RestTailStage();

    RestTailStage (const RestTailStage&) = delete;
    RestTailStage& operator= (const RestTailStage&) = delete;

    /** Builds both stages for ir (already trimmed) in blocks of tailBlockSize, a power of two. */
    void init (int tailBlockSize, const float* ir, int irLength);

    /** Takes the signal buffers init would, and builds no spectra (see SingleConvolver). */
    void prepareToShare (int tailBlockSize, int irLength);

    /** Builds this stage for the response `other` was built from, sharing its spectra. */
    void initSharingResponse (const RestTailStage& other);

    /** output[0 .. T) = the input stream convolved with the response; input[0 .. T) is the
        stream's next block. Input and output may be the same array. */
    void process (const float* input, float* output) noexcept;

    /** For two stages that share one response, each about to process its next block: forms
        the older blocks' sums of both at once (see SingleConvolver::prepareHistoryTogether). */
    static void prepareHistoryTogether (RestTailStage& one, RestTailStage& two) noexcept;

    /** Clears the signal history; the response stays. */
    void reset() noexcept;

    /** Frees everything: back to the constructed state. */
    void release();

    /** Silent blocks after which nothing of earlier input is left in the stage: feeding that
        many is the same as a reset. */
    int getBlocksRemembered() const noexcept;

    bool hasFarStage() const noexcept { return far.getSegmentCount() > 0; }

    /** T blocks per far partition. */
    static constexpr int blocksPerFarPartition = 4;
    /** The shortest rest tail, in T blocks, that a far stage is built for: below it, the far
        stage's own transforms would cost about what it saves. */
    static constexpr int shortestSplitTail = 4 * blocksPerFarPartition;

private:
    /** Sets the block size and the near and far lengths for a rest tail of irLength. */
    void setShape (int tailBlockSize, int irLength);
    /** The far stage's collecting and playing buffers for the lengths set; without a far
        stage, frees them and the stage. */
    void fitFarBuffers();
    int farPartition() const noexcept { return blocksPerFarPartition * blockSize; }

    int blockSize = 0;
    int nearLength = 0;
    int farLength = 0;
    int farFill = 0; // samples of the far group being collected
    SingleConvolver near;
    SingleConvolver far;
    Buffer<float> farInput;  // the group being collected
    Buffer<float> farOutput; // the far share of the group being played
};
} // namespace halvex
