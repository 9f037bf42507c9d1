#pragma once

#include "framework/convolution/Buffer.h"
#include "framework/convolution/DirectFir.h"
#include "framework/convolution/RestTailStage.h"
#include "framework/convolution/SingleConvolver.h"
#include "framework/convolution/TailJobSignal.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace halvex
{
/** Zero-latency convolution of one channel with a long response, in stages of growing
    partitions, so that each output sample costs few multiply-adds wherever in the response it
    falls:
    - the head (samples [0, M), partitions of P) runs inside every call;
    - the first tail ([M, 2T), partitions of M) runs once per complete M block; its result is
      played during the next M samples. Its sum over older blocks is formed a share at a time
      while the M block is collected, so the call that completes the block costs little more
      than its two transforms;
    - the rest tail ([2T, end): partitions of T up to 6T, of 4T beyond when it is long, see
      RestTailStage) runs once per T block through startTailConvolution and is collected one T
      block later. The job is started one P block
      after the T block is handed over, away from the call that also completes an M block.
    M follows P and T (firstTailPartitionFor); where it would equal P there is no first tail
    and the head reaches 2T itself.

    P is the head block H, except for blocks shorter than minimumHeadPartition: there a head
    transform redone in every call of a few samples would cost far more than the samples are
    worth, so the head splits. Its first P samples run as direct-form taps in every call, and
    the rest of the head ([P, M), partitions of P) runs once per complete P block, its result
    played during the next P samples. A response of at most longestDirectResponse samples
    splits the head whatever the block: its taps alone cost less than one transform pair. */
class DoubleConvolver
{
public:
    /** The shortest head partition: a head block below it splits the head (see above). */
    static constexpr int minimumHeadPartition = 128;

    /** The longest response played by direct-form taps alone, at any block size. */
    static constexpr int longestDirectResponse = 64;

    /** The longest first-tail partition: from a head partition of this size on, the head
        reaches 2T by itself. */
    static constexpr int largestFirstTailPartition = 1024;

    DoubleConvolver() = default;
    virtual ~DoubleConvolver() = default;

    DoubleConvolver (const DoubleConvolver&) = delete;
    DoubleConvolver& operator= (const DoubleConvolver&) = delete;

    /** Trims trailing near-silence, raises both sizes to powers of two and builds the stages.
        Always returns true; a response that is empty or entirely near-silent leaves the
        convolver not ready. Meant for a newly constructed convolver. */
    bool init (int headBlockSize, int tailBlockSize, const float* ir, int irLength);

    /** Builds the same stages as `other` (already initialised) for the same response, sharing
        its response spectra rather than computing and holding a copy; the signal history is
        this convolver's own. For the second channel of a mono response. Memory taken ahead by
        prepareToShare for the same response is used, not taken again. */
    void initSharingResponse (const DoubleConvolver& other);

    /** Takes the memory for this convolver's own signal history that initSharingResponse
        would take for a convolver initialised with these arguments, and builds nothing else:
        the convolver stays not ready. The largest buffers are left uncleared; reset clears
        them. Freshly taken memory costs a page fault per page on first touch, so a loader
        takes it here and lets reset on another thread touch it while this one builds the
        response spectra. Meant for a newly constructed convolver. */
    void prepareToShare (int headBlockSize, int tailBlockSize, const float* ir, int irLength);

    /** output[0 .. numSamples) = the input stream convolved with the response. Does nothing
        while not ready. Input and output must be separate arrays. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Clears the signal history of every stage and buffer; keeps the response. */
    void reset() noexcept;

    /** Clears the ready flag alone: from then on process does nothing and leaves its output
        untouched. The response, the stages and their history stay. */
    void clearReady() noexcept { ready = false; }

    /** Frees the stages alone (the head with its direct taps, the first tail and the rest
        tail), keeping the buffers; clears the ready flag first, since a convolver without
        stages has nothing to play. A rest-tail job still running is waited for as a hand-over
        waits; when it outlasts that wait, the rest-tail stage it works on stays and the result
        is false: a later call frees it. Call it from the thread that runs process, or while
        none runs. */
    bool releaseStages();

    /** Frees the stages and buffers and zeroes the sizes and counters, after clearing the ready
        flag. Like releaseStages, it leaves a rest-tail job that outlasts its wait the stage and
        the two buffers the job uses, and returns false; a later call frees them. Nothing in the
        product needs it after init. */
    bool release();

    bool isReady() const noexcept { return ready.load(); }
    int getIrLength() const noexcept { return irLength; }
    int getHeadBlockSize() const noexcept { return headBlock; }
    int getHeadPartitionSize() const noexcept { return headPartition; }
    bool hasSplitHead() const noexcept { return splitHead; }
    int getFirstTailPartitionSize() const noexcept { return firstTailPartition; }
    int getTailBlockSize() const noexcept { return tailBlock; }
    bool hasFirstTail() const noexcept { return tail0Sum.hasStorage(); }
    bool hasRestTail() const noexcept { return tailSum.hasStorage(); }

    /** The first tail's partition for head partition P and tail block T (powers of two, P <= T):
        large enough that the head and first tail multiply few partitions per sample, small
        enough that the transforms of the call completing an M block stay short. */
    static int firstTailPartitionFor (int headPartitionSize, int tailBlockSize) noexcept;

    /** For the two channels of a mono response, each about to be called with the same block:
        forms both heads' sums of older blocks at once, reading each head partition once (the
        calls that follow then only transform). Does nothing unless both heads stand at a
        block boundary and share their response. */
    static void prepareHeadsTogether (DoubleConvolver& one, DoubleConvolver& two) noexcept;

    /** Rest-tail blocks that were left out because their job had not finished in time. */
    int getSkippedTailBlocks() const noexcept { return skippedTailBlocks.load(); }

protected:
    /** Hands the rest-tail job over; the base runs it at once. */
    virtual void startTailConvolution();

    /** Waits for the handed-over job; returns false when it is still running when the wait
        allowed ends (the base never has a job pending). */
    virtual bool waitForTailConvolution();

    /** The rest-tail job: catches the stage up on what it missed, then convolves
        backgroundInput into tailOutput. */
    void runTailJob() noexcept;

    /** The rest-tail jobs of two convolvers that share one response, as one job: the same
        numbers as running each, with each response partition read once for both. */
    static void runTailJobsTogether (DoubleConvolver& one, DoubleConvolver& two) noexcept;

private:
    /** Trims the response and sets the sizes init builds for; false when nothing is left. */
    bool planStages (int headBlockSize, int tailBlockSize, const float* ir, int irLength);
    /** Builds the stages for irLength, headBlock and tailBlock: from ir, or sharing the
        response spectra of sharedWith's stages when it is given; with signalOnly, only the
        memory for the signal history. */
    void buildStages (const float* ir, const DoubleConvolver* sharedWith, bool signalOnly = false);
    void catchUpTailStage() noexcept;
    void handOverTailBlock() noexcept;
    void startHandedOverJob() noexcept;

    std::atomic<bool> ready { false };
    int irLength = 0;
    int headBlock = 0;
    int tailBlock = 0;
    int headPartition = 0;
    int firstTailPartition = 0;
    bool splitHead = false;
    int tailFill = 0;
    DirectFir headTaps;      // split head: samples [0, P)
    Buffer<float> headSum;   // split head: the rest of the head for the P block being played
    SingleConvolver headStage;
    SingleConvolver tail0Stage;
    Buffer<float> tail0Sum;  // first tail: results for the M block being played
    Buffer<float> tailInput;

    // The rest tail: the audio thread touches these only between jobs.
    RestTailStage tailStage;
    Buffer<float> tailOutput;
    Buffer<float> tailSum;
    Buffer<float> backgroundInput;

    // Recovery from a rest-tail job that missed its hand-over (audio thread's side): its late
    // result is dropped, the input blocks that could not be handed over reach the stage as
    // silence so its history stays aligned, and after a reset that could not wait for the job
    // the stage starts over.
    bool discardPendingResult = false;
    bool restartTailStage = false;
    int silentBlocksOwed = 0;

    // What the next job must do before its own block; written before it is started.
    bool jobRestartsStage = false;
    int jobSilentBlocks = 0;
    bool jobAwaitingStart = false; // handed over at the T boundary, started a P block later

    std::atomic<int> skippedTailBlocks { 0 };
};

class Convolver;

/** Runs the rest-tail jobs of one Convolver, and those of a second one that shares its response
    (the other channel of a mono response): one thread, woken once per T block for both, which
    runs the two jobs as one when both are asked for. */
class ConvolverBackgroundThread final : public juce::Thread
{
public:
    explicit ConvolverBackgroundThread (Convolver& ownerToUse);

    void run() override;

    /** Serves `other`'s jobs from now on as well, or none with nullptr. Waits for a job of the
        partner it drops to end; a job that partner asked for and this thread had not begun is
        handed to the partner's own thread. */
    void setPartner (Convolver* other);

    /** Wakes the thread and lets it run a job whose partner's has not been asked for. */
    void runLoneJobNow();

    /** Asks for the job(s) just requested to be run: wakes the thread, unless it is already
        watching for them (see awaitRequest) and waking it can be left out. */
    void jobsRequested (bool wakeInAnyCase);

private:
    bool runRequestedJobs();
    bool hasRunnableRequest();

    /** Sleeps until jobs are asked for. In real time the requests come at a steady pace, and
        waking a sleeping thread costs the audio thread a system call and more (tens of
        microseconds on a virtual machine, the slowest part of the callback that makes it): so
        once the pace is known, the thread sleeps until shortly before the next request is due
        and then watches for it in short timed waits, and the audio thread only raises a flag. */
    void awaitRequest();

    /** Watching starts this share of the pace before a request is due, within the limits below. */
    static constexpr int watchLeadShare = 64;
    static constexpr double minimumWatchLeadMs = 2.0, maximumWatchLeadMs = 10.0;
    static constexpr int watchPeriodMs = 1;

    Convolver* owner;
    std::mutex partnerLock; // held while jobs run and while the partner changes
    Convolver* partner = nullptr;
    // With a partner, a wake that finds only one of the two jobs asked for leaves it to the
    // second request, unless this is set.
    std::atomic<bool> lonePermitted { false };
    std::atomic<bool> watching { false }; // in timed waits for the next request: no need to wake it
    // The pace of the requests, measured by this thread only.
    double lastStartMs = 0.0, requestIntervalMs = 0.0, previousIntervalMs = 0.0;
};

/** The DoubleConvolver that the engine uses: its rest tail runs on its own
    "ConvolutionBackground" thread while the next block is collected. */
class Convolver final : public DoubleConvolver
{
public:
    /** beforeEachTailJob, when given, runs on the background thread before every rest-tail job;
        it lets a test hold a job back past its hand-over. */
    explicit Convolver (std::function<void()> beforeEachTailJob = {});
    ~Convolver() override;

    using DoubleConvolver::initSharingResponse;

    /** As DoubleConvolver::initSharingResponse, and this convolver's rest-tail jobs then run on
        `other`'s thread together with `other`'s own, as one job that reads the shared spectra
        once for both: the audio thread wakes one thread per T block for both channels. The two
        are meant to be processed in the same blocks (as the engine's pair is): the job starts
        when the second of them asks for it, and a job whose partner never asks is started by
        its own next hand-over instead. Either may be destroyed first; neither may be destroyed
        while the other is being processed. */
    void initSharingResponse (Convolver& other);

    /** How long a hand-over may wait for the job still running; until it ends unless told
        otherwise. The engine sets it from the render mode and the block before each block, so
        real time never waits longer than a share of the block and offline never skips. */
    void setTailWait (const TailWait& howLong) noexcept;

private:
    friend class ConvolverBackgroundThread;

    /** On JUCE's real-time scale of 0 to 10 (Linux: SCHED_RR 1 to 99): low. */
    static constexpr int backgroundRealtimePriority = 1;

    void startTailConvolution() override;
    bool waitForTailConvolution() override;
    void leaveSharedThread();
    Convolver* sharesJobsWith() const noexcept { return jobPartner != nullptr ? jobPartner : jobThreadOwner; }

    std::function<void()> beforeTailJob;
    std::unique_ptr<ConvolverBackgroundThread> backgroundThread;
    TailJobSignal tailDone;
    std::atomic<bool> jobRequested { false };

    // The thread that runs this convolver's jobs: its own, or that of the convolver whose
    // response it shares. Changed only while neither convolver is being processed.
    std::atomic<ConvolverBackgroundThread*> jobThread { nullptr };
    Convolver* jobThreadOwner = nullptr; // whose thread runs this one's jobs, when not its own
    Convolver* jobPartner = nullptr;     // whose jobs this one's thread also runs

    // Written by the audio thread before each block; read by whichever thread hands over or resets.
    std::atomic<bool> waitUntilDone { true };
    std::atomic<int64_t> waitLimitMicroseconds { 0 };
};
} // namespace halvex
