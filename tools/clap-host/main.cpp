// clap-host: loads any .clap as a host does and lists it, renders audio through it, saves and
// loads its state, shows its editor, and measures its memory. Run without arguments for the usage.

#include "CommandLine.h"
#include "EditorShow.h"
#include "HostedPlugin.h"
#include "MemoryReport.h"
#include "ReloadCycles.h"
#include "Rendering.h"
#include "SoakRun.h"
#include "WavFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

using namespace tolvane::host;

namespace
{
/** Ends the run. It is thrown rather than exiting on the spot, so that the plug-in is
    deactivated and destroyed and its library closed on the way out to main, before any static
    destructor runs: a plug-in left loaded keeps threads running into the process's teardown. */
struct Failure
{
    // What goes to standard error after the "clap-host: " prefix.
    std::string message;
    // What main returns: 2 for malformed command-line input, and 1 by default for other failures.
    int exitCode;
};

[[noreturn]] void fail (const std::string& message, int code = 1)
{
    throw Failure { message, code };
}

// Parses a whole argument as a double with strtod. For "12abc" end stops on 'a', and an empty
// string parses nothing; both end the run with exit code 2 and name what was being read.
double number (const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);

    if (text.empty() || *end != '\0')
        fail ("bad " + what + ": " + text, 2);

    return value;
}

// Reads the entire file as raw bytes; a file that cannot be opened ends the run with exit code 1.
std::vector<uint8_t> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        fail ("cannot read " + path);

    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeFile (const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));

    // The stream state is checked after the write, so a failure to open and a failure to write
    // both end the run.
    if (! out)
        fail ("cannot write " + path);
}

// Turns "Name=text" into a change at the given frame and lets the plug-in parse the text.
// "Decay=2.5 s" splits at the first '=', so the text may itself hold '='. An unknown name or
// rejected text ends the run.
ScheduledChange changeFrom (const HostedPlugin& plugin, const std::string& assignment, uint64_t frame)
{
    const auto equals = assignment.find ('=');

    if (equals == std::string::npos)
        fail ("expected Name=text, got " + assignment, 2);

    const auto name = assignment.substr (0, equals);
    const auto parameter = plugin.findParameter (name);

    if (! parameter)
        fail ("no parameter named " + name);

    const auto value = plugin.textToValue (parameter->id, assignment.substr (equals + 1));

    if (! value)
        fail ("parameter " + name + " does not accept " + assignment.substr (equals + 1));

    return { frame, parameter->id, *value };
}

// Collects every --set at frame 0, then every --at FRAME:Name=text, in that order.
std::vector<ScheduledChange> scheduledChanges (const HostedPlugin& plugin, const Arguments& args)
{
    std::vector<ScheduledChange> changes;

    for (auto [it, end] = args.options.equal_range ("--set"); it != end; ++it)
        changes.push_back (changeFrom (plugin, it->second, 0));

    for (auto [it, end] = args.options.equal_range ("--at"); it != end; ++it)
    {
        const auto colon = it->second.find (':');

        if (colon == std::string::npos)
            fail ("expected FRAME:Name=text, got " + it->second, 2);

        // The split is at the first ':': "96000:Decay=2.5 s" gives frame 96000 and the assignment
        // "Decay=2.5 s". A fractional frame is truncated by the cast.
        changes.push_back (changeFrom (plugin, it->second.substr (colon + 1),
                                       static_cast<uint64_t> (number (it->second.substr (0, colon), "frame"))));
    }

    return changes;
}

// Sends every change as a value event at time 0 in a single flush, without activating the
// instance, so --at frames are ignored here; events the plug-in sends back are discarded.
void applyNow (HostedPlugin& plugin, const std::vector<ScheduledChange>& changes)
{
    InputEvents events;

    for (auto& change : changes)
        events.addParameterValue (0, change.id, change.value);

    OutputEvents ignored;
    plugin.flush (events, ignored);
}

// Names the set bits in the table's order, separated by commas: stepped plus automatable gives
// "stepped,automatable". Bits not in the table are left out, and no bits gives an empty string.
std::string flagNames (uint32_t flags)
{
    static const std::pair<uint32_t, const char*> names[] {
        { clap::CLAP_PARAM_IS_STEPPED, "stepped" },   { clap::CLAP_PARAM_IS_ENUM, "enum" },
        { clap::CLAP_PARAM_IS_AUTOMATABLE, "automatable" }, { clap::CLAP_PARAM_IS_HIDDEN, "hidden" },
        { clap::CLAP_PARAM_IS_READONLY, "readonly" }, { clap::CLAP_PARAM_IS_BYPASS, "bypass" },
        { clap::CLAP_PARAM_IS_MODULATABLE, "modulatable" },
    };
    std::string text;

    for (auto [bit, name] : names)
        if ((flags & bit) != 0)
            text += (text.empty() ? "" : ",") + std::string (name);

    return text;
}

/** One line per report, the way a host's record of the plug-in's edits would read, and their
    count: a log with nothing in it still says so. */
void printReports (const HostedPlugin& plugin, const std::string& heading)
{
    // Maps each id to its name so events can show names; operator[] below yields an empty name for
    // an id the plug-in does not list.
    std::map<clap::clap_id, std::string> names;

    for (auto& parameter : plugin.parameters())
        names[parameter.id] = parameter.name;

    for (const auto& report : plugin.reports())
    {
        std::cout << heading << (report.duringStateLoad ? " during state load:" : "");

        switch (report.kind)
        {
            // A rescan's detail holds flags, printed as a number; for the other kinds detail is a
            // parameter id.
            case HostReport::Kind::rescan: std::cout << " rescan flags=" << report.detail; break;
            case HostReport::Kind::dirtyMark: std::cout << " dirty mark"; break;
            case HostReport::Kind::gestureBegin: std::cout << " gesture begin \"" << names[report.detail] << '"'; break;
            case HostReport::Kind::value: std::cout << " value \"" << names[report.detail] << "\" " << report.value; break;
            case HostReport::Kind::gestureEnd: std::cout << " gesture end \"" << names[report.detail] << '"'; break;
        }

        std::cout << "\n";
    }

    const auto count = plugin.reports().size();
    std::cout << heading << " " << count << (count == 1 ? " report" : " reports") << "\n";
}

// Prints the entry's CLAP version, the descriptor, the extensions it answers from a fixed list,
// port configurations, latency, tail and parameters, then returns 0. The instance is activated at
// 48000 Hz and 512 frames only while the tail is read.
int list (const PluginLibrary& library, HostedPlugin& plugin)
{
    const auto& d = *plugin.plugin().desc;
    std::cout << "clap_entry version: " << library.getEntry().clap_version.major << '.' << library.getEntry().clap_version.minor
              << '.' << library.getEntry().clap_version.revision << "\n";
    std::cout << "descriptor\n  id: " << d.id << "\n  name: " << d.name << "\n  vendor: " << d.vendor << "\n  version: " << d.version
              << "\n  features:";

    // The features array ends at a null entry; a null array prints no features.
    for (auto* feature = d.features; feature != nullptr && *feature != nullptr; ++feature)
        std::cout << ' ' << *feature;

    std::cout << "\nextensions\n";
    const char* known[] { clap::CLAP_EXT_AUDIO_PORTS, clap::CLAP_EXT_AUDIO_PORTS_CONFIG, clap::CLAP_EXT_PARAMS,
                          clap::CLAP_EXT_STATE, clap::CLAP_EXT_LATENCY, clap::CLAP_EXT_TAIL, clap::CLAP_EXT_RENDER,
                          clap::CLAP_EXT_NOTE_PORTS, clap::CLAP_EXT_NOTE_NAME, clap::CLAP_EXT_TRACK_INFO,
                          clap::CLAP_EXT_TRACK_INFO_COMPAT, clap::CLAP_EXT_TIMER_SUPPORT, clap::CLAP_EXT_POSIX_FD_SUPPORT,
                          clap::CLAP_EXT_GUI };

    // Only the extensions in this list are probed, so others the plug-in offers are not shown.
    for (auto* id : known)
        if (plugin.extension<void> (id) != nullptr)
            std::cout << "  " << id << "\n";

    if (const auto* configs = plugin.extension<clap::clap_plugin_audio_ports_config> (clap::CLAP_EXT_AUDIO_PORTS_CONFIG))
    {
        std::cout << "audio port configurations\n";

        for (uint32_t i = 0; i < configs->count (&plugin.plugin()); ++i)
        {
            clap::clap_audio_ports_config config {};

            // A configuration the plug-in declines to fill is skipped.
            if (configs->get (&plugin.plugin(), i, &config))
                std::cout << "  " << config.id << " \"" << config.name << "\" " << config.main_input_channel_count << " -> "
                          << config.main_output_channel_count << "\n";
        }
    }

    std::cout << "audio ports: " << plugin.mainChannels (true) << " in, " << plugin.mainChannels (false) << " out\n";

    if (const auto* latency = plugin.extension<clap::clap_plugin_latency> (clap::CLAP_EXT_LATENCY))
        std::cout << "latency: " << latency->get (&plugin.plugin()) << "\n";

    plugin.activate (48000.0, 512);

    if (const auto* tail = plugin.extension<clap::clap_plugin_tail> (clap::CLAP_EXT_TAIL))
    {
        const auto samples = tail->get (&plugin.plugin());
        // Lengths at or above 0x7fffffff print as infinite, the CLAP convention for an endless
        // tail.
        std::cout << "tail: " << (samples >= 0x7fffffffu ? std::string ("infinite") : std::to_string (samples)) << "\n";
    }

    plugin.deactivate();
    std::cout << "parameters\n";

    for (auto& p : plugin.parameters())
        std::cout << "  id=" << p.id << " name=\"" << p.name << "\" min=" << p.minValue << " max=" << p.maxValue
                  << " default=" << p.defaultValue << " default-text=\"" << p.defaultText << "\" flags=" << flagNames (p.flags) << "\n";

    return 0;
}

// Renders the input through the instance into the WAV file at args.target. The steps run in this
// order: settings, layout, optional state load, input, render mode, scheduled changes, activation,
// processing, then an optional state save. Because the save comes after processing, it follows the
// scheduled changes.
int render (HostedPlugin& plugin, const Arguments& args)
{
    RenderSettings settings;
    settings.sampleRate = number (args.option ("--rate", "48000"), "rate");
    settings.blockSize = static_cast<uint32_t> (number (args.option ("--block", "512"), "block size"));
    settings.offline = args.has ("--offline");

    // Zero or negative values end the run with exit code 2 before the instance is touched.
    if (settings.sampleRate <= 0 || settings.blockSize == 0)
        fail ("rate and block size must be positive", 2);

    if (const auto seed = args.option ("--random-blocks"); ! seed.empty())
        settings.randomBlockSeed = static_cast<uint32_t> (number (seed, "seed"));

    uint32_t inputs = 2, outputs = 2;

    if (const auto layout = args.option ("--layout"); ! layout.empty())
    {
        // Allows one digit per side: "2x1" gives 2 inputs and 1 output by subtracting '0', and
        // "10x2" fails the length check.
        if (layout.size() != 3 || layout[1] != 'x')
            fail ("layout must look like 2x2", 2);

        inputs = static_cast<uint32_t> (layout[0] - '0');
        outputs = static_cast<uint32_t> (layout[2] - '0');

        if (! plugin.selectLayout (inputs, outputs))
            fail ("the plug-in offers no layout " + layout);
    }

    // Re-read from the instance, so the counts in use are the ones the plug-in reports, whether or
    // not --layout chose them.
    inputs = plugin.mainChannels (true);
    outputs = plugin.mainChannels (false);

    // The state goes in before activation and before the scheduled changes are resolved against
    // the parameters.
    if (const auto statePath = args.option ("--load-state"); ! statePath.empty())
        if (! plugin.loadState (readFile (statePath)))
            fail ("the plug-in refused the state in " + statePath);

    Channels input;
    std::string error;

    if (const auto inPath = args.option ("--in"); ! inPath.empty())
    {
        auto wav = readWav (inPath, error);

        if (! wav)
            fail (error);

        // Fit the file to the plug-in's input: repeat a mono file, or keep the first channels.
        input.resize (inputs);

        // A mono file fed to two inputs gives channel 0 twice, since min(1, 0) is 0; a stereo file
        // fed to one input keeps only channel 0.
        for (uint32_t c = 0; c < inputs; ++c)
            input[c] = wav->channels[std::min<size_t> (c, wav->channels.size() - 1)];
    }
    else
    {
        // The length is truncated to whole frames: 1.5 seconds at 44100 Hz gives 66150 frames.
        const auto seconds = number (args.option ("--seconds", "1"), "seconds");
        auto signal = generateSignal (args.option ("--signal", "sine"), inputs, static_cast<uint64_t> (seconds * settings.sampleRate),
                                      settings.sampleRate);

        if (! signal)
            fail ("unknown signal " + args.option ("--signal"), 2);

        input = std::move (*signal);
    }

    // Render mode is set while the instance is still inactive; a plug-in without the extension is
    // not told.
    if (const auto* renderMode = plugin.extension<clap::clap_plugin_render> (clap::CLAP_EXT_RENDER))
        renderMode->set (&plugin.plugin(), settings.offline ? clap::CLAP_RENDER_OFFLINE : clap::CLAP_RENDER_REALTIME);

    const auto changes = scheduledChanges (plugin, args);

    if (! plugin.activate (settings.sampleRate, settings.blockSize))
        fail ("the plug-in refused to activate");

    // Deactivated before the result is checked, so a processing error still leaves the instance
    // inactive when the run ends.
    const auto output = renderThrough (plugin, input, outputs, changes, settings);
    plugin.deactivate();

    if (! output)
        fail ("the plug-in reported an error while processing");

    // Written at the render rate, with as many channels as the output holds.
    if (! writeWav (args.target, *output, settings.sampleRate, error))
        fail (error);

    if (const auto statePath = args.option ("--save-state"); ! statePath.empty())
    {
        const auto state = plugin.saveState();

        if (! state)
            fail ("the plug-in could not save its state");

        writeFile (statePath, *state);
    }

    return 0;
}

// Applies the --set and --at changes at once, then writes the saved state to args.target. The
// --chunk value, 1048576 by default, is passed to saveState.
int saveState (HostedPlugin& plugin, const Arguments& args)
{
    applyNow (plugin, scheduledChanges (plugin, args));
    const auto state = plugin.saveState (static_cast<size_t> (number (args.option ("--chunk", "1048576"), "chunk")));

    if (! state)
        fail ("the plug-in could not save its state");

    writeFile (args.target, *state);
    return 0;
}

// Opens the editor with the given scale, hold time and clicks. A --load-state file is read up
// front and loaded through whileShown, and a refusal is reported only after showEditor returns.
int show (HostedPlugin& plugin, const Arguments& args)
{
    ShowSettings settings;
    settings.screenshotPath = args.option ("--screenshot");
    settings.scale = number (args.option ("--scale", "1"), "scale");

    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (! (settings.scale > 0.0))
        fail ("the scale must be positive", 2);

    const auto holdSeconds = number (args.option ("--hold", "0"), "hold");

    if (! (holdSeconds >= 0.0 && holdSeconds <= 3600.0))
        fail ("the hold must be 0 to 3600 seconds", 2);

    // 2.5 seconds gives 2500 ms, and the 3600-second cap keeps the result, at most 3600000, within
    // int.
    settings.holdMs = static_cast<int> (holdSeconds * 1000.0);

    for (auto [it, end] = args.options.equal_range ("--click"); it != end; ++it)
    {
        const auto comma = it->second.find (',');

        if (comma == std::string::npos)
            fail ("expected --click X,Y, got " + it->second, 2);

        // "--click 120,40" adds the point (120, 40); each coordinate must parse whole.
        settings.clicks.emplace_back (static_cast<int> (number (it->second.substr (0, comma), "click x")),
                                      static_cast<int> (number (it->second.substr (comma + 1), "click y")));
    }

    applyNow (plugin, scheduledChanges (plugin, args));

    // Loaded while the editor is open, as a host reloads a project with the window still up.
    std::optional<std::vector<uint8_t>> state;

    // Read before the editor opens, so an unreadable file ends the run without showing anything.
    if (const auto statePath = args.option ("--load-state"); ! statePath.empty())
        state = readFile (statePath);

    bool stateRefused = false;

    // Captures by reference; plugin, state and stateRefused all live until show returns.
    if (state)
        settings.whileShown = [&] { stateRefused = ! plugin.loadState (*state); };

    std::string error;

    if (! showEditor (plugin, settings, error))
        fail (error);

    if (stateRefused)
        fail ("the plug-in refused the state in " + args.option ("--load-state"));

    return 0;
}

// Loads the file at args.target. With --save-state it saves again straight away with the same
// chunk value, which gives a load-then-save round trip.
int loadState (HostedPlugin& plugin, const Arguments& args)
{
    const auto chunk = static_cast<size_t> (number (args.option ("--chunk", "1048576"), "chunk"));

    if (! plugin.loadState (readFile (args.target), chunk))
        fail ("the plug-in refused the state in " + args.target);

    if (const auto again = args.option ("--save-state"); ! again.empty())
    {
        const auto state = plugin.saveState (chunk);

        if (! state)
            fail ("the plug-in could not save its state");

        writeFile (again, *state);
    }

    return 0;
}

/** With --log, what prints an instance's reports once its last callbacks have run; when there
    are several, each heading names its instance or cycle ("what"). */
LastLook logPrinter (const Arguments& args, const std::string& what = {})
{
    // An empty LastLook tests false, and that is how run skips printing without --log.
    if (! args.has ("--log"))
        return {};

    // With what set to "cycle" and number 3 the heading is "host log of cycle 3:"; with no what it
    // is "host log:".
    return [what] (HostedPlugin& plugin, int number)
    {
        // Pumps the main thread first, so callbacks the plug-in queued still add their reports
        // before the reports are printed.
        plugin.pumpMainThread();
        printReports (plugin, what.empty() ? "host log:" : "host log of " + what + " " + std::to_string (number) + ":");
    };
}

// Passes the library path rather than an open library, because runReloadCycles opens and closes it
// each cycle. --seconds may be zero; cycles, rate and block size must be positive.
int reload (const Arguments& args, const HostOptions& options)
{
    ReloadSettings settings;
    settings.cycles = static_cast<int> (number (args.option ("--cycles", "10"), "cycle count"));
    settings.seconds = number (args.option ("--seconds", "2"), "seconds");
    settings.sampleRate = number (args.option ("--rate", "48000"), "rate");
    settings.blockSize = static_cast<uint32_t> (number (args.option ("--block", "512"), "block size"));

    if (settings.cycles < 1 || settings.seconds < 0 || settings.sampleRate <= 0 || settings.blockSize == 0)
        fail ("cycles, rate and block size must be positive", 2);

    std::string error;

    if (! runReloadCycles (args.pluginPath, args.option ("--id"), options, settings, error, logPrinter (args, "cycle")))
        fail (error);

    return 0;
}

// Parses the arguments, builds HostOptions, then dispatches. reload, soak and memory each run on
// their own; list, render, save-state, load-state and show share one instance created here, which
// is destroyed when run returns or throws.
int run (int argc, char** argv)
{
    Arguments args;
    std::string error;

    if (! parseArguments (argc, argv, args, error))
        fail (error, 2);

    if (args.wantsHelp)
    {
        std::cout << usageText();
        return 0;
    }

    HostOptions options;
    // --no-host-loop turns off both timer and file-descriptor support; each can also be turned off
    // alone.
    options.timerSupport = ! args.has ("--no-host-loop") && ! args.has ("--no-timer-support");
    options.fileDescriptorSupport = ! args.has ("--no-host-loop") && ! args.has ("--no-fd-support");

    // It opens and closes the library itself, cycle after cycle: no copy may stay open here.
    if (args.command == "reload")
        return reload (args, options);

    // Declared before the plug-in, so that it is closed after the plug-in is destroyed.
    auto library = PluginLibrary::open (args.pluginPath, error);

    if (! library.isOpen())
        fail (error);

    std::string id = args.option ("--id");

    // Without --id the library's first plug-in is used, and an empty result means the library
    // offers none.
    if (id.empty())
        id = library.firstPluginId();

    if (id.empty())
        fail ("the library offers no plug-in");

    if (args.command == "soak")
    {
        SoakSettings settings;
        settings.seconds = number (args.option ("--seconds", "3600"), "seconds");
        settings.reportEvery = number (args.option ("--report-every", "60"), "report interval");
        settings.seed = static_cast<uint32_t> (number (args.option ("--seed", "1"), "seed"));
        settings.sampleRate = number (args.option ("--rate", "48000"), "rate");
        settings.blockSize = static_cast<uint32_t> (number (args.option ("--block", "512"), "block size"));
        // The command line takes milliseconds and the settings hold seconds: --automation-ms 250
        // gives 0.25, and --switch-ms 50,500 gives 0.05 to 0.5.
        settings.automationInterval = number (args.option ("--automation-ms", "250"), "automation interval") / 1000.0;
        const auto gaps = args.option ("--switch-ms", "50,500");
        const auto comma = gaps.find (',');

        if (comma == std::string::npos)
            fail ("expected --switch-ms MIN,MAX, got " + gaps, 2);

        settings.shortestSwitch = number (gaps.substr (0, comma), "switch interval") / 1000.0;
        settings.longestSwitch = number (gaps.substr (comma + 1), "switch interval") / 1000.0;

        // The negated comparisons also reject NaN. MIN equal to MAX is allowed and narrows the
        // switch range to one value.
        if (settings.sampleRate <= 0 || settings.blockSize == 0 || ! (settings.reportEvery > 0) || ! (settings.automationInterval > 0)
            || ! (settings.shortestSwitch > 0) || settings.longestSwitch < settings.shortestSwitch)
            fail ("rate, block size and intervals must be positive, MIN no more than MAX", 2);

        if (! runSoak (library, id, options, settings, error, logPrinter (args)))
            fail (error);

        return 0;
    }

    if (args.command == "memory")
    {
        MemorySettings settings;
        settings.instances = static_cast<int> (number (args.option ("--instances", "4"), "instance count"));
        settings.secondsPerInstance = number (args.option ("--seconds", "1.5"), "seconds");
        settings.withEditor = args.has ("--editor");
        settings.secondsAfterEditor = number (args.option ("--after-editor", "0"), "seconds");

        // Headings name each instance only when there is more than one.
        if (! reportMemory (library, id, options, settings, error, logPrinter (args, settings.instances > 1 ? "instance" : "")))
            fail (error);

        return 0;
    }

    // Created after the library, so it is destroyed first when run returns or throws.
    auto plugin = HostedPlugin::create (library, id, options, error);

    if (plugin == nullptr)
        fail (error);

    int result = 0;

    if (args.command == "list")
        result = list (library, *plugin);
    else if (args.command == "render")
        result = render (*plugin, args);
    else if (args.command == "save-state")
        result = saveState (*plugin, args);
    else if (args.command == "load-state")
        result = loadState (*plugin, args);
    else if (args.command == "show")
        result = show (*plugin, args);

    // Runs pending main-thread work once more after the command, so the log below includes
    // whatever that work reports.
    plugin->pumpMainThread();

    if (const auto printLog = logPrinter (args))
        printLog (*plugin, 1);

    return result;
}
} // namespace

int main (int argc, char** argv)
{
    // Every way out of run() destroys the plug-in (deactivating it first) and closes its
    // library before the message is printed and the process ends.
    try
    {
        return run (argc, argv);
    }
    catch (const Failure& failure)
    {
        std::cerr << "clap-host: " << failure.message << "\n";
        return failure.exitCode;
    }
    catch (const std::exception& exception)
    {
        // Failure has no base class, so only other exceptions derived from std::exception reach
        // this handler, and they end with code 1 once the plug-in and library are gone.
        std::cerr << "clap-host: " << exception.what() << "\n";
        return 1;
    }
}
