// Runs the whole plug-in through its CLAP entry, paced as a host drives it, and reports its
// cost beside a bare zita-convolver on the same response in the same run, the time a
// "Spring Type" change takes until the wet signal sounds again, and the resident memory of one
// instance and of each further one. "--help" lists the options.

#include "BenchCommandLine.h"
#include "HostedInstance.h"
#include "PacedOptions.h"
#include "ProcessMeasures.h"
#include "ResidentMemory.h"
#include "SmallBlocks.h"
#include "SpringUnits.h"
#include "SwitchTimes.h"

#if TOLVANE_BENCH_WITH_ZITA
 #include "ZitaPeer.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace
{
using namespace tolvane::bench;
using tolvane::host::PluginLibrary;

// Must match the rate every HostedInstance here is activated at, and the rate the noise and the
// zita response are built for.
constexpr double sampleRate = 48000.0;
// Used only when no --block is given.
constexpr int switchBlockSize = 256;
// Upper bound accepted for --memory-child. measureMemory itself asks for 1 and 4, so any value of
// 4 or more keeps it working.
constexpr int mostChildInstances = 16; // measureMemory asks for 1 and 4

// PacedOptions::help() supplies the shared pacing options between the fixed text and this
// program's own options.
void printHelp (std::FILE* to)
{
    std::fprintf (to, "usage: plugin_benchmark [options] [path of a .clap; the built one by default]\n"
                  "The whole plug-in as a host drives it: 48 kHz stereo noise, blocks called at their real-time rate on\n"
                  "an audio-like thread while the main thread runs the host's loop every 10 ms. Taking turns: the\n"
                  "longest unit with defaults, the same with HQ, EQ and noise on, and a bare zita-convolver on the same\n"
                  "response (the unit as the plug-in convolves it: prepared at 48 kHz and trimmed); the same loop with a\n"
                  "copying process is measured too and taken out. CPU is the whole process's CPU time (background threads\n"
                  "included) over wall time; work is the same without the loop's own threads outside the calls they\n"
                  "make (no waking and sleeping: steadier on a busy machine); p50 to worst are callback times; late\n"
                  "counts callbacks that ended after the next block was due. Blocks 64, 256 and 1024 by default. Then ten \"Spring Type\" changes at block\n"
                  "256 (or at each --block) until the wet signal sounds again, with the slowest callback meanwhile, and resident memory in fresh processes with 1 and 4\n"
                  "instances (no editor).\n\n%s"
                  "  --only WHAT     cpu, switch or memory alone\n"
                  "  --against F     the CPU rows of another build (a .clap) too, taking turns in the same run\n"
                  "  --small-blocks  the back-to-back cost at maximum blocks 1 to 32 against 256, alone\n",
                  PacedOptions::help());
}

// Only these three names are accepted by --only; anything else is refused with a message.
bool isPart (const char* name)
{
    return std::strcmp (name, "cpu") == 0 || std::strcmp (name, "switch") == 0 || std::strcmp (name, "memory") == 0;
}

/** The instance as a contender: each run starts by sending the settings (a host's automation
    at the first block), so two contenders can share one instance and an idle second instance
    never runs its timers in the other's measurement. */
Contender makeInstance (std::shared_ptr<HostedInstance> instance, const char* label,
                        std::vector<std::pair<const char*, double>> settings, int blockSize, StereoNoise& noise)
{
    // The settings go out only with a run's block 0. Every later block gets the empty list, so
    // automation is sent once per run rather than every block.
    auto events = std::make_shared<tolvane::host::InputEvents>();
    auto none = std::make_shared<tolvane::host::InputEvents>();

    for (const auto& [name, value] : settings)
        events->addParameterValue (0, instance->idOf (name), value);

    // Two contenders built on the same instance share it through the shared_ptr captured in both
    // closures. noise is captured by reference and must outlive every run of the contender.
    return { label,
             [instance, events, none, blockSize, &noise] (int block)
             {
                 instance->process (noise, blockSize, block == 0 ? *events : *none);
                 return true;
             },
             [instance] { instance->pump(); },
             {},
             {} };
}

// The output counts as silent when every sample on both channels is below 1e-6 in magnitude. Only
// the last block is checked, so a row that went silent earlier and recovered passes.
void warnIfSilent (const HostedInstance& instance, const std::string& label)
{
    const auto& out = instance.output();
    const bool silent = std::all_of (out.left.begin(), out.left.end(), [] (float s) { return std::abs (s) < 1.0e-6f; })
                        && std::all_of (out.right.begin(), out.right.end(), [] (float s) { return std::abs (s) < 1.0e-6f; });

    if (silent)
        std::printf ("warning: the last block of \"%s\" was silent\n", label.c_str());
}

/** The two rows of one build: defaults, and HQ, EQ and noise on; returns the instance they share. */
std::shared_ptr<HostedInstance> addInstanceRows (std::vector<Contender>& contenders, const PluginLibrary& library,
                                                 const std::string& prefix, double unitIndex, int blockSize,
                                                 StereoNoise& noise)
{
    // One instance per build and block size, activated at that block size, serves both rows.
    auto instance = std::make_shared<HostedInstance> (library, sampleRate, blockSize);
    // Defaults are read from the plug-in itself, so the defaults row sends the plug-in's own
    // values rather than fixed numbers.
    const auto defaultOf = [&instance] (const char* name) { return instance->defaultValue (name); };

    // "Spring Type" is sent in both rows. Whichever row runs first therefore leaves the shared
    // instance on the same unit.
    contenders.push_back (makeInstance (instance, (prefix + "plug-in, defaults").c_str(),
                                        { { "Spring Type", unitIndex }, { "HQ", defaultOf ("HQ") },
                                          { "EQ Enable", defaultOf ("EQ Enable") }, { "Noise", defaultOf ("Noise") } },
                                        blockSize, noise));
    contenders.push_back (makeInstance (instance, (prefix + "plug-in, HQ, EQ and noise 50 % on").c_str(),
                                        { { "Spring Type", unitIndex }, { "HQ", 1.0 }, { "EQ Enable", 1.0 }, { "Noise", 0.5 } },
                                        blockSize, noise));
    return instance;
}

/** against: another build whose rows take turns with this one's, for a before and after
    measured under the same load. */
void measureCpu (const PluginLibrary& library, const PluginLibrary* against, const PacedOptions& options,
                 const SpringUnit& unit)
{
    // The zita contender convolves this response, so both sides use the same trimmed 48 kHz unit;
    // its first channel's length is what is printed.
    const auto response = convolvedResponse (unit, sampleRate);
    std::printf ("Unit \"%s\": file %.2f s, convolved %.3f s (%zu channel(s)) at 48 kHz\n", unit.name.c_str(),
                 unit.fileSeconds, static_cast<double> (response.front().size()) / sampleRate, response.size());
    std::printf ("Rows after the harness's own are net of it.\n");
    printFiguresHeader();
    StereoNoise noise (sampleRate);

    // Block sizes come from --block when given, otherwise 64, 256 and 1024. Each size gets fresh
    // instances and a fresh contender list.
    for (const int blockSize : options.blocksOr ({ 64, 256, 1024 }))
    {
        // The harness row is always first. Its cost is taken out of the rows after it, which is
        // why net has one entry fewer than contenders.
        std::vector<Contender> contenders { makeHarness (blockSize, noise) };
        std::vector<std::shared_ptr<HostedInstance>> instances { addInstanceRows (contenders, library, "", unit.index,
                                                                                  blockSize, noise) };

        // The other build adds two more rows after this build's two, so rows alternate between
        // builds under the same load.
        if (against != nullptr)
            instances.push_back (addInstanceRows (contenders, *against, "other build: ", unit.index, blockSize, noise));

#if TOLVANE_BENCH_WITH_ZITA
        // Real-time priority is asked for only when the option wants it and the machine allows it;
        // zita's row is always last.
        addZitaContender (contenders, response, blockSize, options.realTimePriority && realTimePriorityAllowed(), noise);
#endif
        // net holds the harness-free figures for every contender but the harness, in contender
        // order.
        const auto net = runAndPrintComparison (options.settingsFor (blockSize), options.rounds, contenders);

        // Each instance's last block is that of its HQ row, which runs after its defaults row.
        for (size_t i = 0; i < instances.size(); ++i)
            warnIfSilent (*instances[i], contenders[2 * i + 2].label);

        // The ratios need the zita row last, after complete pairs of plug-in rows. Example: one
        // build plus zita gives 4 contenders and 3 net rows; with --against, 6 contenders and 5
        // net rows. Without zita the net count is even (2 or 4), and no ratios are printed. A
        // failed run that returns fewer rows also skips them.
        if (net.size() == contenders.size() - 1 && net.size() % 2 == 1)
        {
            const auto& peer = net.back();

            // Rows 0 and 1 are this build's defaults and HQ rows; rows 2 and 3, when present, are
            // the other build's.
            for (size_t row = 0; row + 1 < net.size(); row += 2)
            {
                const std::string prefix = row == 0 ? "" : "other build: ";
                printRatios (prefix + "defaults / zita-convolver", net[row], peer);
                printRatios (prefix + "HQ, EQ and noise / zita-convolver", net[row + 1], peer);
            }
        }
    }
}

// Declared ahead so the block-size overload below can call the per-block one defined after it.
void measureSwitchTimes (const PluginLibrary& library, const PacedOptions& options, const std::vector<SpringUnit>& units,
                         int blockSize);

/** At block 256, or at each block asked for. */
void measureSwitchTimes (const PluginLibrary& library, const PacedOptions& options, const std::vector<SpringUnit>& units)
{
    // Each block size runs its own full set of switches and its own summary line.
    for (const int blockSize : options.blocksOr ({ switchBlockSize }))
        measureSwitchTimes (library, options, units, blockSize);
}

void measureSwitchTimes (const PluginLibrary& library, const PacedOptions& options, const std::vector<SpringUnit>& units,
                         int blockSize)
{
    std::printf ("\n\"Spring Type\" change until the wet signal sounds again, block %d:\n", blockSize);
    // Each entry is one change from one unit to another. A negative seconds means the wet signal
    // had not returned within 5 s.
    auto times = measureSwitches (library, units, options.settingsFor (blockSize));
    std::vector<double> seconds;
    double longestCallback = 0.0;

    for (const auto& time : times)
    {
        if (time.seconds < 0.0)
            std::printf ("  %-22s -> %-22s did not sound again within 5 s\n", time.from.c_str(), time.to.c_str());
        else
            std::printf ("  %-22s -> %-22s %6.1f ms  (slowest callback %.2f ms)\n", time.from.c_str(), time.to.c_str(),
                         1000.0 * time.seconds, 1000.0 * time.longestCallbackSeconds);

        longestCallback = std::max (longestCallback, time.longestCallbackSeconds);
        // A switch that never sounded again counts as 5 s, so it still raises the median and sets
        // the worst rather than vanishing from them.
        seconds.push_back (time.seconds < 0.0 ? 5.0 : time.seconds);
    }

    // Nothing is summarised when no switches were measured.
    if (seconds.empty())
        return;

    // The switch durations go through the same median and worst helper as callback times.
    const auto figures = callbackTimesOf (seconds);
    // The block length printed is blockSize over the sample rate, e.g. 256 at 48 kHz gives 5.33
    // ms, for comparison with the slowest callback.
    std::printf ("switch: median %.1f ms, worst %.1f ms of %zu (goal: worst under 60 ms); slowest callback during a "
                 "switch %.2f ms (a block lasts %.2f ms)\n",
                 1000.0 * figures.median, 1000.0 * figures.worst, seconds.size(), 1000.0 * longestCallback,
                 1000.0 * blockSize / options.settingsFor (blockSize).sampleRate);
}

void measureMemory (const std::string& clapPath)
{
    std::printf ("\nResident memory (VmRSS) in fresh processes, no editor:\n");
    // Each figure comes from its own freshly started process, so the two runs do not share heap
    // growth or the parent's allocations.
    const auto one = measureInChild (clapPath, 1);
    const auto four = measureInChild (clapPath, 4);

    // A child that failed or printed nothing leaves withInstances empty, so a size check is enough
    // to detect it.
    if (one.withInstances.size() != 1 || four.withInstances.size() != 4)
    {
        std::printf ("  the child process did not report\n");
        return;
    }

    // The first instance's cost includes opening the library, since it is measured from the bare
    // host.
    const double first = one.withInstances[0] - one.bareHost;
    // The further-instance cost is the growth from the first to the fourth, averaged over three.
    // Example: 80 MB with one and 110 MB with four gives 10 MB each.
    const double further = (four.withInstances[3] - four.withInstances[0]) / 3.0;
    std::printf ("  host process alone %.1f MB, with the library open %.1f MB\n", one.bareHost, one.libraryOpen);
    std::printf ("  1 instance: process %.1f MB (peak %.1f MB); 4 instances: process %.1f MB (peak %.1f MB)\n",
                 one.withInstances[0], one.peak, four.withInstances[3], four.peak);
    std::printf ("memory: first instance %.1f MB over the host alone, each further instance %.1f MB "
                 "(goals: under 60 MB and under 15 MB)\n", first, further);
}
} // namespace

int main (int argc, char** argv)
{
    // The .clap built alongside this program, unless a path argument replaces it.
    std::string clapPath = TOLVANE_CLAP_PATH;
    PacedOptions options;
    std::string only;
    std::string againstPath;
    bool smallBlocks = false;

    // Help is checked over all arguments before any parsing, so --help wins even next to invalid
    // options.
    if (asksForHelp (argc, argv))
    {
        printHelp (stdout);
        return 0;
    }

    for (int i = 1; i < argc; ++i)
    {
        std::string refusal;
        // The shared pacing options get the first look at each argument. They can take it, refuse
        // it with a message, or leave it as notPaced for the checks below.
        const auto reading = options.read (argc, argv, i, refusal);

        if (reading == PacedOptions::Reading::taken)
            continue;

        if (reading == PacedOptions::Reading::notPaced)
        {
            // The child mode returns at once with the child's exit code, so the child never opens
            // libraries or prints the parent's headers.
            if (std::strcmp (argv[i], "--memory-child") == 0 && i + 1 < argc)
            {
                // measureMemory's own child process: --memory-child INSTANCES PATH.
                const auto instances = wholeNumberIn (argv[i + 1], 1, mostChildInstances);

                if (instances && i + 2 < argc)
                    return hostInstancesAndReport (argv[i + 2], *instances);

                refusal = instances ? "--memory-child needs the path of a .clap after " + std::string (argv[i + 1])
                                    : "--memory-child needs a whole number from 1 to " + std::to_string (mostChildInstances)
                                          + ", not " + argv[i + 1];
            }
            else if (std::strcmp (argv[i], "--only") == 0 && i + 1 < argc)
            {
                // ++i consumes the value so the loop does not read it again as a path.
                if (isPart (argv[i + 1]))
                    only = argv[++i];
                else
                    refusal = "--only needs cpu, switch or memory, not " + std::string (argv[i + 1]);
            }
            else if (std::strcmp (argv[i], "--against") == 0 && i + 1 < argc)
                againstPath = argv[++i];
            else if (std::strcmp (argv[i], "--small-blocks") == 0)
                smallBlocks = true;
            else if (argv[i][0] != '-')
                clapPath = argv[i];
            else
                refusal = std::string ("an unknown argument, or one without its value: ") + argv[i];
        }

        // Refusals from the pacing options and from the checks above all end here: the message and
        // the help go to stderr, and the exit code is 1.
        if (! refusal.empty())
        {
            std::fprintf (stderr, "plugin_benchmark: %s\n", refusal.c_str());
            printHelp (stderr);
            return 1;
        }
    }

    std::string error;
    // The library stays open for the rest of main and is shared by every instance created below.
    auto library = PluginLibrary::open (clapPath, error);

    if (! library.isOpen())
    {
        std::fprintf (stderr, "cannot open %s: %s\n", clapPath.c_str(), error.c_str());
        return 1;
    }

    std::optional<PluginLibrary> against;

    if (! againstPath.empty())
    {
        // error is reused, so on failure it holds the message for this library.
        against = PluginLibrary::open (againstPath, error);

        if (! against->isOpen())
        {
            std::fprintf (stderr, "cannot open %s: %s\n", againstPath.c_str(), error.c_str());
            return 1;
        }
    }

    // units.front() is the unit the CPU and small-block measurements run with; the switch
    // measurement uses the whole list.
    const auto units = unitsByLength();

    // The small-block comparison runs alone and returns before the headers and the other
    // measurements.
    if (smallBlocks)
        return compareSmallBlocks (library, units.front());

    // The machine load is printed at the start and again at the end, so a busy machine shows up
    // beside the figures.
    std::printf ("Tolvane at 48 kHz stereo, paced like a host; machine: %s; audio thread %s\n", machineLoad().c_str(),
                 options.realTimePriority && realTimePriorityAllowed() ? "at SCHED_FIFO" : "at ordinary priority");
    std::printf ("%.1f s counted per row in %d round(s), after %.1f s of warm-up\n", options.seconds, options.rounds,
                 options.warmUpSeconds);

    // With no --only, all three parts run in this order: CPU, then switch times, then memory.
    if (only.empty() || only == "cpu")
        measureCpu (library, against ? &*against : nullptr, options, units.front());

    if (only.empty() || only == "switch")
        measureSwitchTimes (library, options, units);

    if (only.empty() || only == "memory")
        measureMemory (clapPath);

    std::printf ("machine at the end: %s\n", machineLoad().c_str());
    return 0;
}
