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

int DoubleConvolver::firstTailPartitionFor (int headPartitionSize, int tailBlockSize) noexcept
{
    // Per sample, the head multiplies M / P partitions and the first tail about 2T / M: M near
    // the square root of 2PT makes their sum smallest. A quarter of that, and at most
    // largestFirstTailPartition, keeps the transforms of the call that completes an M block
    // short, hence the slowest callbacks, while both stages still multiply far fewer
    // partitions than with M = P.
    const auto product = 2.0 * headPartitionSize * tailBlockSize;
    const int balanced = juce::nextPowerOfTwo (static_cast<int> (std::sqrt (product)));
    return std::clamp (std::min (balanced / 4, largestFirstTailPartition), headPartitionSize, tailBlockSize);
}

bool DoubleConvolver::init (int headBlockSize, int tailBlockSize, const float* ir, int newIrLength)
{
    if (planStages (headBlockSize, tailBlockSize, ir, newIrLength))
        buildStages (ir, nullptr);

    return true;
}

void DoubleConvolver::prepareToShare (int headBlockSize, int tailBlockSize, const float* ir, int newIrLength)
{
    if (planStages (headBlockSize, tailBlockSize, ir, newIrLength))
        buildStages (ir, nullptr, true);

    ready = false;
}

bool DoubleConvolver::planStages (int headBlockSize, int tailBlockSize, const float* ir, int newIrLength)
{
    ready = false;

    while (newIrLength > 0 && std::abs (ir[newIrLength - 1]) < 0.000001f)
        --newIrLength;

    if (newIrLength <= 0)
        return false;

    irLength = newIrLength;
    headBlock = headBlockSize <= 1 ? 1 : juce::nextPowerOfTwo (headBlockSize);
    tailBlock = tailBlockSize <= 1 ? 1 : juce::nextPowerOfTwo (tailBlockSize);
    splitHead = headBlock < minimumHeadPartition || irLength <= longestDirectResponse;
    // Every partition divides T, so the phase within a P or M block is the fill of the T block
    // modulo that partition.
    headPartition = splitHead ? std::min (minimumHeadPartition, tailBlock) : std::min (headBlock, tailBlock);
    firstTailPartition = firstTailPartitionFor (headPartition, tailBlock);
    return true;
}

void DoubleConvolver::initSharingResponse (const DoubleConvolver& other)
{
    ready = false;

    if (! other.isReady())
        return;

    // Memory taken ahead by prepareToShare is kept only for the stages it was taken for.
    const bool sameStages = irLength == other.irLength && headBlock == other.headBlock && tailBlock == other.tailBlock
                            && headPartition == other.headPartition && firstTailPartition == other.firstTailPartition
                            && splitHead == other.splitHead;

    if (! sameStages)
        release();

    irLength = other.irLength;
    headBlock = other.headBlock;
    tailBlock = other.tailBlock;
    headPartition = other.headPartition;
    firstTailPartition = other.firstTailPartition;
    splitHead = other.splitHead;
    buildStages (nullptr, &other);
}

void DoubleConvolver::buildStages (const float* ir, const DoubleConvolver* sharedWith, bool signalOnly)
{
    const int L = irLength;
    const int P = headPartition;
    const int M = firstTailPartition;
    const int T = tailBlock;
    const auto tSize = static_cast<size_t> (T);

    const auto build = [&] (SingleConvolver DoubleConvolver::*stage, int blockSize, int offset, int length)
    {
        if (signalOnly)
            (this->*stage).prepareToShare (blockSize, length);
        else if (sharedWith != nullptr)
            (this->*stage).initSharingResponse (sharedWith->*stage);
        else
            (this->*stage).init (blockSize, ir + offset, length, false);
    };

    // With M = P a first tail would transform the same blocks the head does: the head then
    // reaches 2T itself, one transform pair per block for both.
    const int headEnd = std::min (M > P ? M : 2 * T, L);

    if (! splitHead)
    {
        build (&DoubleConvolver::headStage, P, 0, headEnd);
    }
    else
    {
        // The direct taps are few: memory taken ahead leaves them to the response.
        if (sharedWith != nullptr)
            headTaps.initSharingResponse (sharedWith->headTaps);
        else if (! signalOnly)
            headTaps.init (ir, std::min (P, L));

        if (headEnd > P)
        {
            build (&DoubleConvolver::headStage, P, P, headEnd - P);
            headSum.resize (static_cast<size_t> (P));
        }
    }

    if (M > P && L > M)
    {
        build (&DoubleConvolver::tail0Stage, M, M, std::min (2 * T, L) - M);
        tail0Sum.resize (static_cast<size_t> (M));
    }

    if (L > 2 * T)
    {
        if (signalOnly)
            tailStage.prepareToShare (T, L - 2 * T);
        else if (sharedWith != nullptr)
            tailStage.initSharingResponse (sharedWith->tailStage);
        else
            tailStage.init (T, ir + 2 * T, L - 2 * T);

        tailOutput.resize (tSize);
        tailSum.resize (tSize);
        backgroundInput.resize (tSize);
    }

    if (headSum.hasStorage() || tail0Sum.hasStorage() || tailSum.hasStorage())
        tailInput.resize (tSize);

    tailFill = 0;
    ready = ! signalOnly;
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
    const int M = firstTailPartition;
    const int T = tailBlock;
    int done = 0;

    while (done < numSamples)
    {
        // Pieces never cross a P boundary of the collected block, hence nor an M or T boundary.
        const int piece = std::min (numSamples - done, P - tailFill % P);

        if (headSum.hasStorage())
            addInto (output + done, headSum.get() + tailFill % P, piece);

        if (tail0Sum.hasStorage())
            addInto (output + done, tail0Sum.get() + tailFill % M, piece);

        if (tailSum.hasStorage())
            addInto (output + done, tailSum.get() + tailFill, piece);

        std::memcpy (tailInput.get() + tailFill, input + done, static_cast<size_t> (piece) * sizeof (float));
        tailFill += piece;
        done += piece;

        // Its samples have all been played: the head's rest for the next P block replaces them.
        if (headSum.hasStorage() && tailFill % P == 0)
            headStage.process (tailInput.get() + tailFill - P, headSum.get(), P);

        if (tail0Sum.hasStorage())
        {
            // Likewise for the first tail and its M block; between boundaries, a share of the
            // next block's work in proportion to the samples collected.
            if (tailFill % M == 0)
                tail0Stage.process (tailInput.get() + tailFill - M, tail0Sum.get(), M);
            else
                tail0Stage.prepareHistory (tailFill % M, M);
        }

        if (tailSum.hasStorage() && tailFill == T
            && backgroundInput.getSize() == static_cast<size_t> (T) && tailOutput.getSize() == static_cast<size_t> (T))
            handOverTailBlock();
        else if (jobAwaitingStart && tailFill == P)
            startHandedOverJob();

        if (tailFill == T)
            tailFill = 0;
    }
}

void DoubleConvolver::prepareHeadsTogether (DoubleConvolver& one, DoubleConvolver& two) noexcept
{
    // A split head's transform stage runs on complete P blocks inside process; only a whole
    // head meets its block at the start of a call.
    if (one.ready.load (std::memory_order_relaxed) && two.ready.load (std::memory_order_relaxed) && ! one.splitHead
        && ! two.splitHead)
        SingleConvolver::prepareHistoryTogether (one.headStage, two.headStage);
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

    // Swapped rather than copied: the block just collected is not read again on this side, and
    // the next one overwrites the other buffer from its start.
    backgroundInput.swapWith (tailInput);

    // Owing more silent blocks than the stage remembers is the same as starting it over.
    jobRestartsStage = restartTailStage || silentBlocksOwed >= tailStage.getBlocksRemembered();
    jobSilentBlocks = jobRestartsStage ? 0 : silentBlocksOwed;
    discardPendingResult = restartTailStage = false;
    silentBlocksOwed = 0;

    // Waking the job's thread is costly for the caller; the call that completes a T block also
    // completes an M block. When a P block ends between the two, the job starts there instead,
    // with T - P samples left for it.
    jobAwaitingStart = true;

    if (firstTailPartition == headPartition)
        startHandedOverJob();
}

void DoubleConvolver::startHandedOverJob() noexcept
{
    jobAwaitingStart = false;
    startTailConvolution();
}

void DoubleConvolver::runTailJob() noexcept
{
    catchUpTailStage();
    tailStage.process (backgroundInput.get(), tailOutput.get());
}

void DoubleConvolver::runTailJobsTogether (DoubleConvolver& one, DoubleConvolver& two) noexcept
{
    one.catchUpTailStage();
    two.catchUpTailStage();
    // The expensive part, the older blocks against the response, for both at once; each
    // process call then transforms its own block alone.
    RestTailStage::prepareHistoryTogether (one.tailStage, two.tailStage);
    one.tailStage.process (one.backgroundInput.get(), one.tailOutput.get());
    two.tailStage.process (two.backgroundInput.get(), two.tailOutput.get());
}

void DoubleConvolver::catchUpTailStage() noexcept
{
    if (jobRestartsStage)
        tailStage.reset();

    if (jobSilentBlocks > 0)
    {
        // tailOutput is free until this job ends: use it as the silent input (the stage
        // copies each piece in before writing any output).
        tailOutput.clear();

        for (int i = 0; i < jobSilentBlocks; ++i)
            tailStage.process (tailOutput.get(), tailOutput.get());
    }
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
    headStage.reset();
    tail0Stage.reset();
    tail0Sum.clear();
    tailSum.clear();
    tailInput.clear();

    if (jobFinished)
    {
        // A job handed over and not started yet is simply dropped.
        jobAwaitingStart = false;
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
    tailFill = 0;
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

    jobAwaitingStart = false;
    tailStage.release();
    return true;
}

bool DoubleConvolver::release()
{
    const bool jobEnded = releaseStages();

    irLength = headBlock = headPartition = firstTailPartition = tailFill = 0;
    splitHead = false;
    discardPendingResult = restartTailStage = false;
    silentBlocksOwed = 0;
    headSum.release();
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
        awaitRequest();

        // A job asked for while another ran is served before the thread sleeps again.
        while (! threadShouldExit() && runRequestedJobs())
        {
        }
    }
}

void ConvolverBackgroundThread::awaitRequest()
{
    // A steady pace is two like intervals in a row (a host's real-time callbacks); anything else
    // (offline, a pause, a reset) sleeps until woken.
    const bool steady = requestIntervalMs > 4.0 * minimumWatchLeadMs && requestIntervalMs < 2000.0
                        && std::abs (requestIntervalMs - previousIntervalMs) < 0.125 * requestIntervalMs;

    if (steady)
    {
        const double lead = std::clamp (requestIntervalMs / watchLeadShare, minimumWatchLeadMs, maximumWatchLeadMs);
        const double due = lastStartMs + requestIntervalMs;
        const double untilWatch = due - lead - juce::Time::getMillisecondCounterHiRes();

        // A request before then (early, or offline) wakes the thread as usual.
        if (untilWatch >= 1.0 && ! hasRunnableRequest())
            wait (static_cast<int> (untilWatch));

        watching.store (true);
        const double giveUp = due + 0.5 * requestIntervalMs;

        while (! threadShouldExit() && ! hasRunnableRequest() && juce::Time::getMillisecondCounterHiRes() < giveUp)
            wait (watchPeriodMs);

        // Seen by a request made from now on, which then wakes the thread; one made before is
        // found by the check below.
        watching.store (false);

        if (hasRunnableRequest())
            return;

        requestIntervalMs = 0.0; // the pace broke: measure it again
    }

    // The waits above may have taken the wake that came with a request to exit.
    if (! threadShouldExit())
        wait (-1);
}

bool ConvolverBackgroundThread::hasRunnableRequest()
{
    if (lonePermitted.load())
        return true;

    const std::lock_guard<std::mutex> lock (partnerLock);
    return owner->jobRequested.load() && (partner == nullptr || partner->jobRequested.load());
}

void ConvolverBackgroundThread::jobsRequested (bool wakeInAnyCase)
{
    if (wakeInAnyCase || ! watching.load())
        notify();
}

bool ConvolverBackgroundThread::runRequestedJobs()
{
    const std::lock_guard<std::mutex> lock (partnerLock);
    const bool lone = lonePermitted.exchange (false, std::memory_order_acq_rel);

    // Woken before the second of a pair asked (a wake left over from an earlier round): the
    // second request wakes the thread again for both.
    if (partner != nullptr && ! lone && owner->jobRequested.load() != partner->jobRequested.load())
        return false;

    const auto take = [] (Convolver* c) { return c != nullptr && c->jobRequested.exchange (false, std::memory_order_acq_rel) ? c : nullptr; };
    Convolver* const first = take (owner);
    Convolver* const second = take (partner);

    if (first == nullptr && second == nullptr)
        return false;

    const double now = juce::Time::getMillisecondCounterHiRes();
    previousIntervalMs = requestIntervalMs;
    requestIntervalMs = lastStartMs > 0.0 ? now - lastStartMs : 0.0;
    lastStartMs = now;

    for (auto* c : { first, second })
        if (c != nullptr && c->beforeTailJob)
            c->beforeTailJob();

    if (first != nullptr && second != nullptr)
        DoubleConvolver::runTailJobsTogether (*first, *second);
    else
        (first != nullptr ? first : second)->runTailJob();

    for (auto* c : { first, second })
        if (c != nullptr)
            c->tailDone.signal();

    return true;
}

void ConvolverBackgroundThread::runLoneJobNow()
{
    lonePermitted.store (true, std::memory_order_release);
    notify();
}

void ConvolverBackgroundThread::setPartner (Convolver* other)
{
    const std::lock_guard<std::mutex> lock (partnerLock);

    if (partner != nullptr && partner != other && partner->jobRequested.load())
        partner->backgroundThread->runLoneJobNow();

    partner = other;

    // A job of the owner that was waiting for the dropped partner's runs now.
    if (owner->jobRequested.load())
        runLoneJobNow();
}

Convolver::Convolver (std::function<void()> beforeEachTailJob)
    : beforeTailJob (std::move (beforeEachTailJob))
{
    backgroundThread = std::make_unique<ConvolverBackgroundThread> (*this);
    jobThread = backgroundThread.get();

    // A real-time class keeps other work from delaying a job past its hand-over, but below any
    // host's audio thread. Systems that do not allow it get an ordinary thread instead.
    juce::Thread::RealtimeOptions realtime;
    realtime.priority = backgroundRealtimePriority;

    if (! backgroundThread->startRealtimeThread (realtime))
        backgroundThread->startThread (juce::Thread::Priority::highest);

    tailDone.signal();
}

Convolver::~Convolver()
{
    leaveSharedThread();

    if (jobPartner != nullptr)
    {
        // Its jobs go back to its own thread; one this thread had not begun goes with them.
        jobPartner->jobThread = jobPartner->backgroundThread.get();
        jobPartner->jobThreadOwner = nullptr;
        backgroundThread->setPartner (nullptr);
        jobPartner = nullptr;
    }

    auto thread = std::move (backgroundThread);
    thread->signalThreadShouldExit();
    thread->notify();
    // Never a timed stop: JUCE would kill a tail job still running and take the process with it.
    thread->waitForThreadToExit (-1);
}

void Convolver::initSharingResponse (Convolver& other)
{
    leaveSharedThread();
    DoubleConvolver::initSharingResponse (other);

    if (&other == this || other.jobThreadOwner != nullptr || other.jobPartner != nullptr || jobPartner != nullptr)
        return;

    jobThreadOwner = &other;
    other.jobPartner = this;
    other.backgroundThread->setPartner (this);
    jobThread = other.backgroundThread.get();
}

void Convolver::leaveSharedThread()
{
    if (jobThreadOwner == nullptr)
        return;

    // Waits for a job of this one that the other's thread is running; one it had not begun
    // moves to this convolver's own thread.
    jobThread = backgroundThread.get();
    jobThreadOwner->backgroundThread->setPartner (nullptr);
    jobThreadOwner->jobPartner = nullptr;
    jobThreadOwner = nullptr;
}

void Convolver::setTailWait (const TailWait& howLong) noexcept
{
    waitLimitMicroseconds.store (howLong.limit.count(), std::memory_order_relaxed);
    waitUntilDone.store (howLong.untilDone, std::memory_order_relaxed);
}

void Convolver::startTailConvolution()
{
    tailDone.reset();
    jobRequested.store (true, std::memory_order_seq_cst);

    // Of two convolvers sharing a thread, the second to ask wakes it for both; both ask in the
    // same block. Whichever asks first sees the other's flag down and leaves the waking to it.
    const auto* other = sharesJobsWith();

    // An offline render wakes it in any case: it runs faster than real time, at no steady pace.
    if (other == nullptr || other->jobRequested.load (std::memory_order_seq_cst))
        jobThread.load (std::memory_order_acquire)->jobsRequested (waitUntilDone.load (std::memory_order_relaxed));
}

bool Convolver::waitForTailConvolution()
{
    // A job still waiting for its partner's (which never came, as when the two are not
    // processed in the same blocks) is started now.
    if (jobRequested.load (std::memory_order_acquire))
        jobThread.load (std::memory_order_acquire)->runLoneJobNow();

    const TailWait howLong { waitUntilDone.load (std::memory_order_relaxed),
                             std::chrono::microseconds (waitLimitMicroseconds.load (std::memory_order_relaxed)) };
    return tailDone.wait (howLong);
}
} // namespace halvex
