#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tolvane::bench
{
/** How long callbacks took, in seconds. */
struct CallbackTimes
{
    double median = 0.0;
    double p99 = 0.0;
    double p999 = 0.0;
    double worst = 0.0;
};

/** Nearest-rank percentiles of the given durations. */
CallbackTimes callbackTimesOf (std::vector<double> seconds);

struct PacingSettings
{
    double sampleRate = 48000.0;
    int blockSize = 256;
    double warmUpSeconds = 1.0;   // run, paced, before anything is counted
    double measuredSeconds = 10.0;
    bool realTimePriority = true; // the audio thread asks for SCHED_FIFO, as hosts' do
};

/** What a paced run measured over its counted blocks. */
struct PacedFigures
{
    int blockSize = 0;
    double blockSeconds = 0.0;
    double cpuShare = 0.0;  // process CPU seconds per wall-clock second
    CallbackTimes callbacks;
    int countedBlocks = 0;
    int lateBlocks = 0;     // callbacks that ended after the next block was due
    bool realTime = false;  // the audio thread ran at real-time priority
};

/** Called on the audio thread once per block with the block's index from the start of the
    run (warm-up included); returns false to end the run after this block. */
using BlockCallback = std::function<bool (int block)>;

/** Called on the calling thread about every 10 ms while the audio thread runs, as a host's main
    loop runs timers and callbacks. */
using MainLoopCallback = std::function<void()>;

/** Calls processBlock at the real-time rate of the block, as a host's audio thread does: on a
    thread of its own (at real-time priority when the system allows it), each block started at
    its deadline and the thread asleep in between, so caches go cold as they do in a host. CPU
    is the whole process's over wall time; each callback is timed. */
PacedFigures runPaced (const PacingSettings& settings, const BlockCallback& processBlock,
                       const MainLoopCallback& mainLoop = {});

/** The figures with the harness's own cost taken out: its CPU share, and its median callback
    (the clock reads and buffer copies around every call) from each callback time. The harness
    is the same paced loop with a process that only copies. */
PacedFigures withoutHarness (const PacedFigures& measured, const PacedFigures& harness);

/** Whether this process may run threads at SCHED_FIFO (checked once). */
bool realTimePriorityAllowed();

/** The priority the audio thread asks for; helpers of the code under test go below it. */
constexpr int audioThreadPriority = 70;

/** The table the benchmarks print: a header, then a row per measurement. */
void printFiguresHeader();
void printFigures (const std::string& label, const PacedFigures& figures);

/** ours / peer for CPU, p99 and p99.9, on one line. */
void printRatios (const std::string& label, const PacedFigures& ours, const PacedFigures& peer);
} // namespace tolvane::bench
