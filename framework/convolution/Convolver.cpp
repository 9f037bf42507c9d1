#include "framework/convolution/Convolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvex
{
namespace
{
void addInto (float* output, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        output[i] += source[i];
}
} // namespace

bool DoubleConvolver::init (int headBlockSize, int tailBlockSize, const float* ir, int newIrLength)
{
    ready = false;

    while (newIrLength > 0 && std::abs (ir[newIrLength - 1]) < 0.000001f)
        --newIrLength;

    if (newIrLength <= 0)
        return true;

    irLength = newIrLength;
    headBlock = headBlockSize <= 1 ? 1 : juce::nextPowerOfTwo (headBlockSize);
    tailBlock = tailBlockSize <= 1 ? 1 : juce::nextPowerOfTwo (tailBlockSize);
    splitHead = headBlock < minimumHeadPartition;
    // Every partition divides T, so the phase within a P block is the fill of the T block modulo P.
    headPartition = splitHead ? std::min (minimumHeadPartition, tailBlock) : headBlock;

    buildStages (ir, nullptr);
    return true;
}

void DoubleConvolver::initSharingResponse (const DoubleConvolver& other)
{
    ready = false;

    if (! other.isReady())
        return;

    irLength = other.irLength;
    headBlock = other.headBlock;
    tailBlock = other.tailBlock;
    headPartition = other.headPartition;
    splitHead = other.splitHead;
    buildStages (nullptr, &other);
}

void DoubleConvolver::buildStages (const float* ir, const DoubleConvolver* sharedWith)
{
    const int L = irLength;
    const int P = headPartition;
    const int T = tailBlock;
    const auto tSize = static_cast<size_t> (T);

    const auto build = [&] (SingleConvolver DoubleConvolver::*stage, int blockSize, int offset, int length)
    {
        if (sharedWith != nullptr)
            (this->*stage).initSharingResponse (sharedWith->*stage);
        else
            (this->*stage).init (blockSize, ir + offset, length, false);
    };

    if (! splitHead)
    {
        build (&DoubleConvolver::headStage, P, 0, std::min (T, L));
    }
    else
    {
        if (sharedWith != nullptr)
            headTaps.initSharingResponse (sharedWith->headTaps);
        else
            headTaps.init (ir, std::min (P, L));

        if (std::min (T, L) > P)
        {
            build (&DoubleConvolver::headStage, P, P, std::min (T, L) - P);
            headSum.resize (static_cast<size_t> (P));
        }
    }

    if (L > T)
    {
        build (&DoubleConvolver::tail0Stage, P, T, std::min (T, L - T));
        tail0Output.resize (tSize);
        tail0Sum.resize (tSize);
    }

    if (L > 2 * T)
    {
        build (&DoubleConvolver::tailStage, T, 2 * T, L - 2 * T);
        tailOutput.resize (tSize);
        tailSum.resize (tSize);
        backgroundInput.resize (tSize);
    }

    if (headSum.hasStorage() || tail0Sum.hasStorage() || tailSum.hasStorage())
        tailInput.resize (tSize);

    tailFill = sumPosition = 0;
    ready = true;
}

void DoubleConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (! ready.load (std::memory_order_relaxed))
        return;

    if (splitHead)
        headTaps.process (input, output, numSamples);
    else
        headStage.process (input, output, numSamples);

    if (! tailInput.hasStorage() || numSamples <= 0)
        return;

    const int P = headPartition;
    const int T = tailBlock;
    const auto tSize = static_cast<size_t> (T);
    // With a split head, calls can be a sample long: the first tail of a block runs half a
    // partition after the head's transform rather than in the same call. Its input stays in
    // place until then only while a partition is shorter than T.
    const int firstTailPhase = splitHead && P < T ? P / 2 : 0;
    int done = 0;

    while (done < numSamples)
    {
        // Pieces never cross a P boundary of the collected block, nor the first tail's phase.
        const int phase = tailFill % P;
        const int piece = std::min (numSamples - done, (phase < firstTailPhase ? firstTailPhase : P) - phase);

        if (headSum.hasStorage())
            addInto (output + done, headSum.get() + phase, piece);

        if (tail0Sum.hasStorage())
            addInto (output + done, tail0Sum.get() + sumPosition, piece);

        if (tailSum.hasStorage())
            addInto (output + done, tailSum.get() + sumPosition, piece);

        sumPosition += piece;
        std::memcpy (tailInput.get() + tailFill, input + done, static_cast<size_t> (piece) * sizeof (float));
        tailFill += piece;
        done += piece;

        if (tailFill % P == 0)
        {
            // Its samples have all been played: the head's rest for the next P block replaces them.
            if (headSum.hasStorage())
                headStage.process (tailInput.get() + tailFill - P, headSum.get(), P);

            if (tail0Sum.hasStorage())
                firstTailBlock = tailFill - P;
        }

        if (firstTailBlock >= 0 && tailFill % P == firstTailPhase)
            runFirstTailBlock();

        if (tail0Sum.hasStorage() && tailFill == T)
        {
            tail0Output.swapWith (tail0Sum);
            firstTailBlockInSum = firstTailBlock >= 0;
        }

        if (tailSum.hasStorage() && tailFill == T
            && backgroundInput.getSize() == tSize && tailOutput.getSize() == tSize)
            handOverTailBlock();

        if (tailFill == T)
            tailFill = sumPosition = 0;
    }
}

void DoubleConvolver::runFirstTailBlock() noexcept
{
    const auto start = static_cast<size_t> (firstTailBlock);
    auto& results = firstTailBlockInSum ? tail0Sum : tail0Output;
    tail0Stage.process (tailInput.get() + start, results.get() + start, headPartition);
    firstTailBlock = -1;
    firstTailBlockInSum = false;
}

void DoubleConvolver::handOverTailBlock() noexcept
{
    if (! waitForTailConvolution())
    {
        // The job is still running: nothing it uses may be touched. The next T samples go
        // without a rest tail, and this input block reaches the stage later as silence.
        tailSum.clear();
        discardPendingResult = true;
        ++silentBlocksOwed;
        ++skippedTailBlocks;
        return;
    }

    if (discardPendingResult)
        tailSum.clear();
    else
        tailOutput.swapWith (tailSum);

    std::memcpy (backgroundInput.get(), tailInput.get(), backgroundInput.getSize() * sizeof (float));

    // Owing more silent blocks than the stage remembers is the same as starting it over.
    jobRestartsStage = restartTailStage || silentBlocksOwed >= tailStage.getSegmentCount();
    jobSilentBlocks = jobRestartsStage ? 0 : silentBlocksOwed;
    discardPendingResult = restartTailStage = false;
    silentBlocksOwed = 0;

    startTailConvolution();
}

void DoubleConvolver::runTailJob() noexcept
{
    const int T = tailBlock;

    if (jobRestartsStage)
        tailStage.reset();

    if (jobSilentBlocks > 0)
    {
        // tailOutput is free until this job ends: use it as the silent input (the stage
        // copies each piece in before writing any output).
        tailOutput.clear();

        for (int i = 0; i < jobSilentBlocks; ++i)
            tailStage.process (tailOutput.get(), tailOutput.get(), T);
    }

    tailStage.process (backgroundInput.get(), tailOutput.get(), T);
}

void DoubleConvolver::startTailConvolution()
{
    runTailJob();
}

bool DoubleConvolver::waitForTailConvolution()
{
    return true;
}

void DoubleConvolver::reset() noexcept
{
    const bool wasReady = ready.exchange (false);
    const bool jobFinished = waitForTailConvolution();

    headTaps.reset();
    headSum.clear();
    firstTailBlock = -1;
    firstTailBlockInSum = false;
    headStage.reset();
    tail0Stage.reset();
    tail0Output.clear();
    tail0Sum.clear();
    tailSum.clear();
    tailInput.clear();

    if (jobFinished)
    {
        tailStage.reset();
        tailOutput.clear();
        backgroundInput.clear();
        discardPendingResult = restartTailStage = false;
        silentBlocksOwed = 0;
    }
    else
    {
        // A job still owns the rest-tail stage and its buffers: drop its result when it is
        // collected and let the next job clear the stage first.
        discardPendingResult = restartTailStage = true;
        silentBlocksOwed = 0;
    }

    ready = wasReady;
    tailFill = sumPosition = 0;
}

bool DoubleConvolver::releaseStages()
{
    ready = false;

    headTaps.release();
    headStage.release();
    tail0Stage.release();

    // A job that is still running owns the rest-tail stage until it ends.
    if (! waitForTailConvolution())
        return false;

    tailStage.release();
    return true;
}

bool DoubleConvolver::release()
{
    const bool jobEnded = releaseStages();

    irLength = headBlock = headPartition = tailFill = sumPosition = 0;
    splitHead = firstTailBlockInSum = false;
    firstTailBlock = -1;
    discardPendingResult = restartTailStage = false;
    silentBlocksOwed = 0;
    headSum.release();
    tail0Output.release();
    tail0Sum.release();
    tailSum.release();
    tailInput.release();

    // The running job reads tailBlock and backgroundInput and writes tailOutput.
    if (! jobEnded)
        return false;

    tailBlock = 0;
    tailOutput.release();
    backgroundInput.release();
    return true;
}

//==============================================================================
ConvolverBackgroundThread::ConvolverBackgroundThread (Convolver& ownerToUse)
    : juce::Thread ("ConvolutionBackground"), owner (&ownerToUse)
{
}

void ConvolverBackgroundThread::run()
{
    while (! threadShouldExit())
    {
        wait (-1);

        if (threadShouldExit())
            return;

        if (owner->beforeTailJob)
            owner->beforeTailJob();

        owner->runTailJob();
        owner->tailDone.signal();
    }
}

Convolver::Convolver (std::function<void()> beforeEachTailJob)
    : beforeTailJob (std::move (beforeEachTailJob))
{
    backgroundThread = std::make_unique<ConvolverBackgroundThread> (*this);
    backgroundThread->startThread (juce::Thread::Priority::highest);
    tailDone.signal();
}

Convolver::~Convolver()
{
    auto thread = std::move (backgroundThread);
    thread->signalThreadShouldExit();
    thread->notify();
    // Never a timed stop: JUCE would kill a tail job still running and take the process with it.
    thread->waitForThreadToExit (-1);
}

void Convolver::setTailWait (const TailWait& howLong) noexcept
{
    waitLimitMicroseconds.store (howLong.limit.count(), std::memory_order_relaxed);
    waitUntilDone.store (howLong.untilDone, std::memory_order_relaxed);
}

void Convolver::startTailConvolution()
{
    tailDone.reset();
    backgroundThread->notify();
}

bool Convolver::waitForTailConvolution()
{
    const TailWait howLong { waitUntilDone.load (std::memory_order_relaxed),
                             std::chrono::microseconds (waitLimitMicroseconds.load (std::memory_order_relaxed)) };
    return tailDone.wait (howLong);
}
} // namespace halvex
