/*
 * Runs a block callback on a paced thread of its own, as an audio host does, while the calling
 * thread runs an optional main-loop callback about every 10 ms. It gathers process CPU, work, wall
 * time, each callback's duration and late blocks over the counted blocks only. runInRounds splits
 * a measurement into rounds that take turns between contenders and adds each one's figures up.
 * summarise turns figures into shares of one core and percentiles. runAndPrintComparison treats
 * the first contender as the harness and prints every other one net of it through withoutHarness.
 */
#include "PacedRun.h"

#include "ProcessMeasures.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace tolvane::bench
{
namespace
{
bool raiseToRealTime (int priority)
{
    sched_param parameters {};
    parameters.sched_priority = priority;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}

// Expects tv_nsec below one second and a non-negative step, and carries whole seconds into tv_sec:
// 0.9 s plus 200000000 ns gives a total of 1100000000 ns, so one more second and 100000000 ns.
void advance (timespec& time, long long nanoseconds)
{
    const long long total = static_cast<long long> (time.tv_nsec) + nanoseconds;
    time.tv_sec += static_cast<time_t> (total / 1000000000LL);
    time.tv_nsec = static_cast<long> (total % 1000000000LL);
}

double secondsOf (const timespec& time)
{
    return static_cast<double> (time.tv_sec) + 1.0e-9 * static_cast<double> (time.tv_nsec);
}

// Nearest rank: ceil(fraction × count), clamped to 1..count so a tiny fraction still picks the
// smallest. With 10 values, 0.5 gives rank 5 (index 4) and 0.999 gives ceil(9.99) = 10, the
// largest.
double percentile (const std::vector<double>& sorted, double fraction)
{
    const auto rank = static_cast<size_t> (std::ceil (fraction * static_cast<double> (sorted.size())));
    return sorted[std::clamp<size_t> (rank, 1, sorted.size()) - 1];
}

double threadCpuSeconds (clockid_t clock)
{
    timespec ts {};
    clock_gettime (clock, &ts);
    return secondsOf (ts);
}

double ratio (double ours, double peer)
{
    // A peer with nothing to divide by gives 0 rather than an infinity or NaN.
    return peer > 0.0 ? ours / peer : 0.0;
}
} // namespace

CallbackTimes callbackTimesOf (std::vector<double> seconds)
{
    // No durations give all-zero times.
    if (seconds.empty())
        return {};

    std::sort (seconds.begin(), seconds.end());
    return { percentile (seconds, 0.5), percentile (seconds, 0.99), percentile (seconds, 0.999), seconds.back() };
}

bool realTimePriorityAllowed()
{
    // The probe raises a throwaway thread, so the caller's own scheduling is left as it was; the
    // static runs it once, on the first call.
    static const bool allowed = []
    {
        bool result = false;
        std::thread probe ([&result] { result = raiseToRealTime (1); });
        probe.join();
        return result;
    }();

    return allowed;
}

void PacedFigures::add (const PacedFigures& more)
{
    // Keeps the latest block size rather than adding it up; the rounds of one contender share one
    // size.
    blockSize = more.blockSize;
    cpuSeconds += more.cpuSeconds;
    workSeconds += more.workSeconds;
    wallSeconds += more.wallSeconds;
    callbackSeconds.insert (callbackSeconds.end(), more.callbackSeconds.begin(), more.callbackSeconds.end());
    lateBlocks += more.lateBlocks;
}

PacedSummary summarise (const PacedFigures& figures)
{
    // With no counted blocks every sum is zero; taking the wall time as one second then gives zero
    // shares instead of a division by zero.
    const double wall = figures.wallSeconds > 0.0 ? figures.wallSeconds : 1.0;
    return { figures.blockSize, figures.cpuSeconds / wall, figures.workSeconds / wall, callbackTimesOf (figures.callbackSeconds),
             figures.lateBlocks };
}

PacingSettings roundOf (const PacingSettings& settings, int rounds, int round)
{
    auto result = settings;
    // Each round counts an even share: 20 s in 4 rounds gives 5 s each. A rounds count below 1
    // counts as one.
    result.measuredSeconds = settings.measuredSeconds / std::max (1, rounds);

    // Later rounds find the contender's code already run, so their warm-up is cut to at most half
    // a second.
    if (round > 0)
        result.warmUpSeconds = std::min (settings.warmUpSeconds, 0.5);

    return result;
}

void runInRounds (const PacingSettings& settings, int rounds, std::vector<Contender>& contenders)
{
    // Rounds are the outer loop, so contenders alternate (a, b, a, b) rather than each running all
    // its rounds at once.
    for (int round = 0; round < std::max (1, rounds); ++round)
        for (auto& contender : contenders)
            contender.figures.add (runPaced (roundOf (settings, rounds, round), contender.processBlock, contender.mainLoop));
}

PacedFigures runPaced (const PacingSettings& settings, const BlockCallback& processBlock, const MainLoopCallback& mainLoop)
{
    PacedFigures figures;
    figures.blockSize = settings.blockSize;
    // A block of 256 at 48000 Hz lasts about 5.33 ms, so 1 s of warm-up is 188 blocks (187.5
    // rounded up) and the period is 5333333 ns.
    const double blockSeconds = settings.blockSize / settings.sampleRate;

    const int warmUpBlocks = static_cast<int> (std::ceil (settings.warmUpSeconds / blockSeconds));
    // At least one block is counted, however short measuredSeconds is.
    const int countedBlocks = std::max (1, static_cast<int> (std::ceil (settings.measuredSeconds / blockSeconds)));
    const auto period = std::llround (1.0e9 * blockSeconds);

    auto& callbackSeconds = figures.callbackSeconds;
    // Reserved up front, so the audio thread does not reallocate while it counts unless the
    // callback runs longer than countedBlocks.
    callbackSeconds.reserve (static_cast<size_t> (countedBlocks));
    // finished ends the main loop; counting tells it whether its CPU time falls inside the counted
    // span.
    std::atomic<bool> finished { false }, counting { false };
    double cpuAtStart = 0.0, wallAtStart = 0.0;

    // The loop's own threads count only inside the calls they make.
    clockid_t mainThreadClock {};
    // Taken on the calling thread, whose clock the audio thread reads at the start and end of the
    // counted span.
    pthread_getcpuclockid (pthread_self(), &mainThreadClock);
    double mainAtStart = 0.0, audioAtStart = 0.0, insideCallbacks = 0.0;
    std::atomic<double> insideMainLoop { 0.0 };

    // Captures everything by reference; all of it lives until the join below.
    std::thread audioThread ([&]
    {
        if (settings.realTimePriority)
            raiseToRealTime (audioThreadPriority);

        timespec deadline {};
        clock_gettime (CLOCK_MONOTONIC, &deadline);

        for (int block = 0; block < warmUpBlocks + countedBlocks; ++block)
        {
            const bool counted = block >= warmUpBlocks;

            // The counted span starts just before the first counted block, so warm-up time stays
            // out of every figure.
            if (block == warmUpBlocks)
            {
                cpuAtStart = processCpuSeconds();
                wallAtStart = monotonicSeconds();
                mainAtStart = threadCpuSeconds (mainThreadClock);
                audioAtStart = threadCpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                counting = true;
            }

            // Thread CPU time around the call is what this thread adds to the work; its clock
            // reads and sleeps are left out.
            const double threadBefore = threadCpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            const double start = monotonicSeconds();
            const bool goOn = processBlock (block);
            const double end = monotonicSeconds();
            const double threadAfter = threadCpuSeconds (CLOCK_THREAD_CPUTIME_ID);

            if (counted)
            {
                callbackSeconds.push_back (end - start);
                insideCallbacks += threadAfter - threadBefore;
            }

            // Deadlines step by a fixed period from the first one, not from when a block ended, so
            // pacing does not drift.
            advance (deadline, period);

            // A block is late when it ends after the next block is due; only counted blocks are
            // tallied.
            if (end > secondsOf (deadline))
            {
                figures.lateBlocks += counted ? 1 : 0;

                // A host that falls behind drops the blocks it missed rather than rushing them.
                if (end > secondsOf (deadline) + blockSeconds)
                    clock_gettime (CLOCK_MONOTONIC, &deadline);
            }

            // The block that returned false was still timed and counted.
            if (! goOn)
                break;

            // A sleep cut short by a signal resumes to the same absolute deadline.
            while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
            {
            }
        }

        // If the callback ended the run during warm-up, nothing was counted and every figure stays
        // zero.
        if (! callbackSeconds.empty())
        {
            counting = false;
            figures.cpuSeconds = processCpuSeconds() - cpuAtStart;
            figures.wallSeconds = monotonicSeconds() - wallAtStart;
            // Work is process CPU less everything the two loop threads used over the span, plus
            // back what they used inside the calls: 1.0 s of process CPU, 0.3 s for the two
            // threads, 0.2 s of it inside calls, gives 0.9 s.
            const double loopThreads = (threadCpuSeconds (CLOCK_THREAD_CPUTIME_ID) - audioAtStart)
                                       + (threadCpuSeconds (mainThreadClock) - mainAtStart);
            figures.workSeconds = figures.cpuSeconds - loopThreads + insideCallbacks + insideMainLoop.load();
        }

        finished = true;
    });

    while (! finished.load())
    {
        if (mainLoop)
        {
            // Read before the call, so a main-loop call that straddles the start or end of the
            // span counts by the state when it began.
            const bool counted = counting.load();
            const double before = threadCpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            mainLoop();

            if (counted)
                insideMainLoop = insideMainLoop.load() + threadCpuSeconds (CLOCK_THREAD_CPUTIME_ID) - before;
        }

        // Each pass takes the call's own time plus 10 ms.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    audioThread.join();
    return figures;
}

PacedSummary withoutHarness (const PacedFigures& measured, const PacedFigures& harnessFigures)
{
    auto result = summarise (measured);
    const auto harness = summarise (harnessFigures);
    // The harness's median callback stands for the fixed cost around every call and comes off each
    // percentile alike; shares and times are floored at zero.
    const double fixed = harness.callbacks.median;
    result.cpuShare = std::max (0.0, result.cpuShare - harness.cpuShare);
    result.workShare = std::max (0.0, result.workShare - harness.workShare);
    for (auto* time : { &result.callbacks.median, &result.callbacks.p99, &result.callbacks.p999, &result.callbacks.worst })
        *time = std::max (0.0, *time - fixed);

    return result;
}

std::vector<PacedSummary> runAndPrintComparison (const PacingSettings& settings, int rounds, std::vector<Contender>& contenders)
{
    runInRounds (settings, rounds, contenders);

    // Needs at least one contender: the first is the harness.
    const auto& harness = contenders.front().figures;
    printFigures (contenders.front().label, summarise (harness));
    std::vector<PacedSummary> net;

    for (size_t i = 1; i < contenders.size(); ++i)
    {
        net.push_back (withoutHarness (contenders[i].figures, harness));
        const auto note = contenders[i].note ? contenders[i].note() : std::string();
        printFigures (contenders[i].label + (note.empty() ? "" : " " + note), net.back());
    }

    return net;
}

void printFiguresHeader()
{
    // Column widths match the rows printFigures writes.
    std::printf ("%-40s %5s %7s %7s %8s %8s %8s %8s %5s\n", "", "block", "CPU %", "work %", "p50 ms", "p99 ms",
                 "p99.9 ms", "worst ms", "late");
}

void printFigures (const std::string& label, const PacedSummary& figures)
{
    const auto& c = figures.callbacks;
    // Shares print as percentages of one core, callback times in milliseconds.
    std::printf ("%-40s %5d %7.3f %7.3f %8.4f %8.4f %8.4f %8.4f %5d\n", label.c_str(), figures.blockSize,
                 100.0 * figures.cpuShare, 100.0 * figures.workShare, 1000.0 * c.median, 1000.0 * c.p99, 1000.0 * c.p999, 1000.0 * c.worst,
                 figures.lateBlocks);
    std::fflush (stdout);
}

void printRatios (const std::string& label, const PacedSummary& ours, const PacedSummary& peer)
{
    std::printf ("%-40s %5d   ratio  work %.3f   CPU %.3f   p99 %.3f   p99.9 %.3f\n", label.c_str(), ours.blockSize,
                 ratio (ours.workShare, peer.workShare), ratio (ours.cpuShare, peer.cpuShare),
                 ratio (ours.callbacks.p99, peer.callbacks.p99),
                 ratio (ours.callbacks.p999, peer.callbacks.p999));
    std::fflush (stdout);
}
} // namespace tolvane::bench
