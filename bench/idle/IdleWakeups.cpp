// How often idle plug-in instances wake the process they live in: 1 and 8 instances, created
// but not activated and with no editor, in each of the three ways a host drives a plug-in's
// messages, and the same after one editor was opened and closed. The host's main loop sleeps
// as a real host's does, so every wakeup counted is one the plug-in asked for. "--help" lists the
// options.

#include "BenchCommandLine.h"
#include "HostWindow.h"
#include "HostedPlugin.h"
#include "MainLoop.h"
#include "ProcessMeasures.h"
#include "ThreadWakeups.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace tolvane::bench;
using namespace tolvane::host;
using Clock = std::chrono::steady_clock;

// One way a host can drive the plug-in's messages; measure copies the two flags into the
// HostOptions each instance is created with.
struct HostLoop
{
    const char* name;
    bool timerSupport;
    bool fileDescriptorSupport;
};

// With neither kind of support, the plug-in is left to run its own message thread.
const HostLoop hostLoops[] {
    { "timer + fd", true, true },
    { "timer only", true, false },
    { "own thread", false, false },
};

constexpr int instanceCounts[] { 1, 8 };

// Thread names as /proc gives them: JUCE's timer thread and the plug-in's own message thread
// (builds before it had a name that fits show it under the process's name, among the others).
constexpr const char* juceTimerThread = "JUCE Timer";
// printSummary matches these names exactly; a thread with any other name, the host main thread
// aside, counts under "others".
constexpr const char* ownMessageThread = "Plugin messages";

struct Settings
{
    // The same settling time is spent again after the editor closed, so the counted span never
    // includes the editor's own activity.
    double settleSeconds = 6.0; // 8 new instances load their spring units meanwhile
    double seconds = 5.0;
    bool editorCases = true;
};

struct Case
{
    // A reference into the static hostLoops array, so a Case kept in a Row stays valid.
    const HostLoop& loop;
    int instances;
    bool afterEditor;
};

void printHelp (std::FILE* to)
{
    std::fprintf (to, "usage: idle_wakeups [options] [path of a .clap; the built one by default]\n"
                  "How often idle instances wake the process: 1 and 8 instances, created but not activated and with no\n"
                  "editor, with a host that offers timer and file-descriptor support, timer support alone, or neither (the\n"
                  "plug-in's own message thread), and the same after the first instance's editor was opened and closed.\n"
                  "The host's main loop sleeps in poll on the registered descriptors and its callback requests until\n"
                  "the next host timer is due. After the instances settle, each thread's voluntary context switches are\n"
                  "counted (/proc/self/task) and printed per second, with the process's total. The editor cases need\n"
                  "an X display with a window manager, e.g. tests/support/on-private-display.sh idle_wakeups; they are\n"
                  "skipped when DISPLAY is unset.\n\n"
                  "  --seconds S     seconds counted per case (1 to 600, default 5), after 6 s of settling (and as long\n"
                  "                  again after the editor closed)\n"
                  "  --quick         a smoke run: 2 s counted per case after 1 s of settling\n"
                  "  --no-editor     leave out the cases after an editor\n");
}

void runFor (const std::vector<HostedPlugin*>& plugins, double seconds)
{
    // The seconds become a steady-clock deadline, and the host loop runs until it passes.
    runMainLoopUntil (plugins, Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds)));
}

/** Opens the instance's editor in a window of ours as a host does, shows it for a while and
    closes it and the window again, with the host's loop and the window's events running. */
bool openAndCloseEditor (HostedPlugin& plugin, const std::vector<HostedPlugin*>& all, std::string& error)
{
    const auto& instance = plugin.plugin();
    const auto* gui = plugin.extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
    uint32_t width = 0, height = 0;

    // The editor is asked for as embedded (not floating) in X11. If it cannot be created, nothing
    // is destroyed and no window is made.
    if (gui == nullptr || ! gui->create (&instance, clap::CLAP_WINDOW_API_X11, false))
    {
        error = "the plug-in cannot embed an editor in an X11 window";
        return false;
    }

    // The scale is set before the size is read, so the window matches the size at that scale.
    gui->set_scale (&instance, 1.0);
    // If get_size fails there is no window. The error may then still be empty and becomes "did not
    // show" below.
    auto window = gui->get_size (&instance, &width, &height) ? HostWindow::create (width, height, "idle_wakeups", error) : nullptr;
    bool shown = false;

    if (window != nullptr)
    {
        clap::clap_window parent {};
        parent.api = clap::CLAP_WINDOW_API_X11;
        parent.x11 = window->windowId();
        // shown needs both set_parent and show to succeed; the window is mapped either way.
        shown = gui->set_parent (&instance, &parent) && gui->show (&instance);
        window->map();

        // For 1.5 s, 20 ms of the host loop alternate with draining the window's X events, so the
        // plug-in's timers and descriptors and the window both make progress.
        for (const auto end = Clock::now() + std::chrono::milliseconds (1500); Clock::now() < end;)
        {
            runFor (all, 0.02);
            window->processEvents();
        }

        gui->hide (&instance);
    }

    gui->destroy (&instance);

    if (window != nullptr)
    {
        // Another 0.1 s of the loop lets work queued by destroying the editor run, and lets the
        // window's own events be handled.
        runFor (all, 0.1);
        window->processEvents();
    }

    // An error already set, such as one from HostWindow::create, is kept.
    if (! shown && error.empty())
        error = "the editor did not show in its window";

    return shown;
}

// Every instance is created from the first plug-in id with the same options. Any failure returns
// nullopt, so that case gets no row. The instances are destroyed on return, so each case starts
// from a new set.
std::optional<std::vector<ThreadWakeupRate>> measure (const PluginLibrary& library, const Case& wanted, const Settings& settings)
{
    HostOptions options;
    options.timerSupport = wanted.loop.timerSupport;
    options.fileDescriptorSupport = wanted.loop.fileDescriptorSupport;
    std::vector<std::unique_ptr<HostedPlugin>> instances;
    std::vector<HostedPlugin*> plugins;
    std::string error;

    for (int i = 0; i < wanted.instances; ++i)
    {
        instances.push_back (HostedPlugin::create (library, library.firstPluginId(), options, error));

        if (instances.back() == nullptr)
        {
            std::printf ("  cannot create the plug-in: %s\n", error.c_str());
            return std::nullopt;
        }

        plugins.push_back (instances.back().get());
    }

    runFor (plugins, settings.settleSeconds);

    if (wanted.afterEditor)
    {
        // Only the first instance opens an editor, but every instance's messages keep running
        // meanwhile.
        if (! openAndCloseEditor (*plugins.front(), plugins, error))
        {
            std::printf ("  %s\n", error.c_str());
            return std::nullopt;
        }

        runFor (plugins, settings.settleSeconds);
    }
    // The counts bracket only the counted run, not the settling. Rates are divided by the measured
    // elapsed time rather than settings.seconds, since the loop can overrun its deadline.
    const auto before = countThreadSleeps();
    const auto start = monotonicSeconds();
    runFor (plugins, settings.seconds);
    const auto after = countThreadSleeps();
    return wakeupRates (before, after, monotonicSeconds() - start);
}

bool isHostMainThread (const ThreadWakeupRate& thread)
{
    // The host's main thread is the one whose thread id equals the process id.
    return thread.thread == getpid();
}

std::string describe (const Case& measured)
{
    return std::string (measured.loop.name) + ", " + std::to_string (measured.instances)
         + (measured.instances == 1 ? " instance, " : " instances, ") + (measured.afterEditor ? "after an editor" : "no editor yet");
}

void printThreads (const std::vector<ThreadWakeupRate>& rates)
{
    double total = 0.0;
    int asleep = 0;

    for (const auto& thread : rates)
    {
        total += thread.perSecond;

        // A thread below 0.05 wakeups per second, other than the host main thread, is not listed
        // but still adds to the total. At 5 s counted, 0.05 /s is a quarter of one wakeup.
        if (thread.perSecond < 0.05 && ! isHostMainThread (thread))
            ++asleep;
        else
            std::printf ("  %-22s %8.1f /s\n", isHostMainThread (thread) ? "host main thread" : thread.name.c_str(), thread.perSecond);
    }

    if (asleep > 0)
        std::printf ("  (%d more thread(s) that never woke)\n", asleep);

    std::printf ("  %-22s %8.1f /s\n", "process", total);
}

struct Row
{
    Case measured;
    std::vector<ThreadWakeupRate> rates;
};

void printSummary (const std::vector<Row>& rows, const Settings& settings)
{
    std::printf ("\nWakeups per second (voluntary context switches), %.1f s counted after %.1f s of settling (and as long "
                 "again after the editor closed):\n",
                 settings.seconds, settings.settleSeconds);
    std::printf ("%-11s %9s  %-15s %9s %11s %11s %8s %9s\n", "loop", "instances", "editor", "host main", "own thread",
                 "JUCE Timer", "others", "process");

    for (const auto& row : rows)
    {
        // The host main thread is tested first, so it never lands in a named column even if its
        // name matched.
        double main = 0.0, timer = 0.0, others = 0.0;
        std::optional<double> own;

        for (const auto& thread : row.rates)
        {
            if (isHostMainThread (thread))
                main += thread.perSecond;
            else if (thread.name == ownMessageThread)
                own = own.value_or (0.0) + thread.perSecond;
            else if (thread.name == juceTimerThread)
                timer += thread.perSecond;
            else
                others += thread.perSecond;
        }

        // 16 bytes leave room for a rate such as "123456.7" and its terminator.
        char ownText[16] = "-"; // no such thread

        if (own)
            std::snprintf (ownText, sizeof (ownText), "%.1f", *own);

        std::printf ("%-11s %9d  %-15s %9.1f %11s %11.1f %8.1f %9.1f\n", row.measured.loop.name, row.measured.instances,
                     row.measured.afterEditor ? "opened, closed" : "never", main, ownText, timer, others,
                     main + own.value_or (0.0) + timer + others);
    }
}
} // namespace

int main (int argc, char** argv)
{
    std::string clapPath = TOLVANE_CLAP_PATH;
    bool pathGiven = false;
    Settings settings;

    if (asksForHelp (argc, argv))
    {
        printHelp (stdout);
        return 0;
    }

    for (int i = 1; i < argc; ++i)
    {
        std::string refusal;

        if (std::strcmp (argv[i], "--seconds") == 0)
        {
            // A missing or out-of-range value refuses the run; i still moves past the value, which
            // matters only when it was accepted.
            const auto seconds = i + 1 < argc ? numberIn (argv[i + 1], 1.0, 600.0) : std::nullopt;

            if (seconds)
                settings.seconds = *seconds;
            else
                refusal = "--seconds needs a number of seconds from 1 to 600"
                        + (i + 1 < argc ? ", not " + std::string (argv[i + 1]) : std::string());

            ++i;
        }
        else if (std::strcmp (argv[i], "--quick") == 0)
        {
            // --quick sets both times, so a later --seconds overrides the counted seconds but
            // keeps the 1 s of settling.
            settings.settleSeconds = 1.0;
            settings.seconds = 2.0;
        }
        else if (std::strcmp (argv[i], "--no-editor") == 0)
            settings.editorCases = false;
        else if (argv[i][0] != '-' && ! pathGiven)
        {
            clapPath = argv[i];
            pathGiven = true;
        }
        else if (argv[i][0] != '-')
            refusal = std::string ("one path of a .clap at most; another: ") + argv[i];
        else
            refusal = std::string ("an unknown argument: ") + argv[i];

        if (! refusal.empty())
        {
            std::fprintf (stderr, "idle_wakeups: %s\n", refusal.c_str());
            printHelp (stderr);
            return 1;
        }
    }

    std::string error;
    auto library = PluginLibrary::open (clapPath, error);

    if (! library.isOpen())
    {
        std::fprintf (stderr, "cannot open %s: %s\n", clapPath.c_str(), error.c_str());
        return 1;
    }

    const char* display = std::getenv ("DISPLAY");
    // The editor cases need a non-empty DISPLAY as well as not having been turned off.
    const bool editorCases = settings.editorCases && display != nullptr && *display != '\0';
    std::printf ("%s; machine: %s\n", clapPath.c_str(), machineLoad().c_str());

    if (settings.editorCases && ! editorCases)
        std::printf ("The cases after an editor are skipped: DISPLAY is unset.\n");

    std::vector<Row> rows;

    for (const auto& loop : hostLoops)
    {
        for (const int instances : instanceCounts)
        {
            // Each loop and instance count runs without an editor first, then after one.
            for (const bool afterEditor : { false, true })
            {
                if (afterEditor && ! editorCases)
                    continue;

                const Case wanted { loop, instances, afterEditor };
                std::printf ("\n%s:\n", describe (wanted).c_str());
                std::fflush (stdout);

                if (auto rates = measure (library, wanted, settings))
                {
                    printThreads (*rates);
                    rows.push_back ({ wanted, std::move (*rates) });
                }
            }
        }
    }

    printSummary (rows, settings);
    std::printf ("machine at the end: %s\n", machineLoad().c_str());
    // The exit code is 1 when no case produced a row.
    return rows.empty() ? 1 : 0;
}
