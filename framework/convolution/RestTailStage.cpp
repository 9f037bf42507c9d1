/*
 * Runs a rest tail through one or two SingleConvolvers. init, prepareToShare and
 * initSharingResponse each fix the lengths first and size the far buffers last. process then
 * convolves every block in the near stage and adds the far output taken from the previous group.
 * Each time four blocks have been gathered, it runs the far stage once. farFill is the position
 * within the group: process advances it, and prepareHistoryTogether and getBlocksRemembered read
 * it.
 */
#include "framework/convolution/RestTailStage.h"

#include <algorithm>
#include <cstring>

namespace halvex
{
RestTailStage::RestTailStage()
{
    // Its job always hands it whole T blocks, and the far stage whole groups of them.
    near.takeWholeBlocksOnly();
    far.takeWholeBlocksOnly();
}

void RestTailStage::setShape (int tailBlockSize, int irLength)
{
    blockSize = tailBlockSize;
    // With T = 256, a split needs irLength >= 16 * 256 = 4096. For 5000 samples, near takes 1024
    // and far takes 3976; for 4000 samples, near takes all of it and far takes none.
    const bool split = irLength >= shortestSplitTail * tailBlockSize;
    nearLength = split ? farPartition() : irLength;
    farLength = split ? irLength - nearLength : 0;
    // A new shape starts collecting at the beginning of a group.
    farFill = 0;
}

void RestTailStage::init (int tailBlockSize, const float* ir, int irLength)
{
    setShape (tailBlockSize, irLength);
    near.init (blockSize, ir, nearLength, false);

    if (farLength > 0)
        far.init (farPartition(), ir + nearLength, farLength, false);

    fitFarBuffers();
}

void RestTailStage::prepareToShare (int tailBlockSize, int irLength)
{
    setShape (tailBlockSize, irLength);
    near.prepareToShare (blockSize, nearLength);

    if (farLength > 0)
        far.prepareToShare (farPartition(), farLength);

    fitFarBuffers();
}

void RestTailStage::initSharingResponse (const RestTailStage& other)
{
    blockSize = other.blockSize;
    nearLength = other.nearLength;
    farLength = other.farLength;
    farFill = 0;
    near.initSharingResponse (other.near);

    if (farLength > 0)
        far.initSharingResponse (other.far);

    fitFarBuffers();
}

void RestTailStage::fitFarBuffers()
{
    if (farLength > 0)
    {
        farInput.resize (static_cast<size_t> (farPartition()));
        farOutput.resize (static_cast<size_t> (farPartition()));
    }
    else
    {
        far.release();
        farInput.release();
        farOutput.release();
    }
}

void RestTailStage::process (const float* input, float* output) noexcept
{
    const int T = blockSize;

    if (T <= 0)
        return;

    if (farLength == 0)
    {
        near.process (input, output, T);
        return;
    }

    // Kept before the near stage writes: input and output may be one array.
    std::memcpy (farInput.get() + farFill, input, static_cast<size_t> (T) * sizeof (float));
    near.process (input, output, T);

    // This block's place in the group picks the matching slice of what the far stage returned for
    // the previous group.
    const float* farShare = farOutput.get() + farFill;

    for (int i = 0; i < T; ++i)
        output[i] += farShare[i];

    farFill += T;

    // The group just played gives way to the far share of the next.
    if (farFill == farPartition())
    {
        // Every slice of farOutput has been added by now, so the far stage may overwrite it with
        // the next group's share.
        far.process (farInput.get(), farOutput.get(), farFill);
        farFill = 0;
    }
}

void RestTailStage::prepareHistoryTogether (RestTailStage& one, RestTailStage& two) noexcept
{
    SingleConvolver::prepareHistoryTogether (one.near, two.near);

    // The far stage runs only on the block that fills its group, so only then do the two far
    // stages need their history prepared.
    const auto completesAGroup = [] (const RestTailStage& stage)
    { return stage.farLength > 0 && stage.farFill + stage.blockSize == stage.farPartition(); };

    if (completesAGroup (one) && completesAGroup (two))
        SingleConvolver::prepareHistoryTogether (one.far, two.far);
}

void RestTailStage::reset() noexcept
{
    near.reset();
    far.reset();
    farInput.clear();
    farOutput.clear();
    farFill = 0;
}

void RestTailStage::release()
{
    near.release();
    // With farLength at zero, fitFarBuffers frees the far stage and both of its buffers.
    blockSize = nearLength = farLength = farFill = 0;
    fitFarBuffers();
}

int RestTailStage::getBlocksRemembered() const noexcept
{
    if (farLength == 0)
        return near.getSegmentCount();

    // The group being collected, the far history, and the far share still to be played.
    return std::max (near.getSegmentCount(), (far.getSegmentCount() + 2) * blocksPerFarPartition);
}
} // namespace halvex
