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

/** The counted seconds of one round when a measurement is split into rounds. */
PacingSettings roundOf (const PacingSettings& settings, int rounds, int round);

/** What paced runs measured over their counted blocks; runs of one contender in several
    rounds add up. */
struct PacedFigures
{
    int blockSize = 0;
    double cpuSeconds = 0.0;  // the whole process's
    double workSeconds = 0.0; // the same without the loop's own threads outside the calls it makes
    double wallSeconds = 0.0;
    std::vector<double> callbackSeconds;
    int lateBlocks = 0;       // callbacks that ended after the next block was due

    void add (const PacedFigures& more);
};

/** The figures as printed: CPU share of one core (process CPU over wall time), work share
    and callback times. The work share counts the CPU time of every thread but the loop's own two
    (the audio thread and the main loop), and theirs only inside the calls they make: it leaves
    out the cost of waking and sleeping, which on a busy virtual machine varies more than a
    plug-in costs at small blocks. */
struct PacedSummary
{
    int blockSize = 0;
    double cpuShare = 0.0;
    double workShare = 0.0;
    CallbackTimes callbacks;
    int lateBlocks = 0;
};

PacedSummary summarise (const PacedFigures& figures);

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
PacedSummary withoutHarness (const PacedFigures& measured, const PacedFigures& harness);

/** One of the things a benchmark compares: what its audio thread and main loop do. */
struct Contender
{
    std::string label;
    BlockCallback processBlock;
    MainLoopCallback mainLoop;
    std::function<std::string()> note; // a remark printed after the label once the runs are over
    PacedFigures figures;
};

/** Runs every contender paced for the settings' counted seconds in all, split into rounds that
    take turns (a, b, c, a, b, c, ...), so a machine whose load drifts weighs on all of them
    alike. The first round of each has the settings' warm-up, later ones a short one. */
void runInRounds (const PacingSettings& settings, int rounds, std::vector<Contender>& contenders);

/** Whether this process may run threads at SCHED_FIFO (checked once). */
bool realTimePriorityAllowed();

/** The priority the audio thread asks for; helpers of the code under test go below it. */
constexpr int audioThreadPriority = 70;

/** Runs the contenders in rounds, the first of them the harness, and prints the harness's row
    and every other contender's net of it (with its note); returns those net figures in order. */
std::vector<PacedSummary> runAndPrintComparison (const PacingSettings& settings, int rounds, std::vector<Contender>& contenders);

/** The table the benchmarks print: a header, then a row per measurement. */
void printFiguresHeader();
void printFigures (const std::string& label, const PacedSummary& figures);

/** ours / peer for work, CPU, p99 and p99.9, on one line; work first, as it is the steadier:
    the CPU share is net of a harness measured in another row. */
void printRatios (const std::string& label, const PacedSummary& ours, const PacedSummary& peer);
} // namespace tolvane::bench
