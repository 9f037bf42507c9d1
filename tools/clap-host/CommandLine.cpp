/*
 * Parses clap-host's command line into Arguments in two passes. The first pass walks argv. Words
 * starting with a dash are looked up in optionKinds, and all other words go to a positional list,
 * so options may stand before, between or after the operands. Once the first positional word has
 * named the command, the second pass checks each option seen against that command's set and the
 * common set, then counts the operands. Each refusal either goes through refuse or puts the usage
 * text into error.
 */
#include "CommandLine.h"

#include <algorithm>
#include <set>

namespace tolvane::host
{
namespace
{
// Printed for --help and used as the error when the command or its operands are missing; the
// parser enforces only the optionKinds and commands tables, so changes here must be made there as
// well.
const char* usage = R"(usage:
  clap-host list <plugin.clap>
  clap-host render <plugin.clap> <out.wav> [--in <in.wav> | --signal sine|noise|impulse|dc|silence]
            [--seconds S] [--rate R] [--block N] [--random-blocks SEED] [--layout 1x1|1x2|2x2]
            [--set Name=text]... [--at FRAME:Name=text]... [--load-state F] [--save-state F] [--offline]
  clap-host save-state <plugin.clap> <file> [--set Name=text]... [--chunk N]
  clap-host load-state <plugin.clap> <file> [--chunk N] [--save-state F]
  clap-host show <plugin.clap> [--screenshot F.png] [--set Name=text]... [--load-state F] [--click X,Y]... [--scale S]
            [--hold S]
            opens the editor in an X11 window of its own, loads the state once it has painted,
            clicks at canvas points (1030 x 500) in order, waits until it has painted, keeps it
            open S seconds more (default 0) for a person or another tool to use, writes the
            window as a PNG and closes
  clap-host memory <plugin.clap> [--instances N] [--seconds S] [--editor] [--after-editor S]
            creates N instances (default 4) one after another, each activated at 48 kHz and fed
            a tone at real-time pace for S seconds (default 1.5) so its responses load, and
            prints the resident memory after each; --editor then opens and closes the first
            one's editor twice (needs an X display), --after-editor runs on for S seconds and
            prints it once more
  clap-host soak <plugin.clap> [--seconds S] [--report-every S] [--seed N] [--rate R] [--block N]
            [--switch-ms MIN,MAX] [--automation-ms M]
            runs one instance unpaced through S seconds of audio (default 3600): a unit switch
            every MIN to MAX ms (default 50,500), every other parameter given a random value
            every M ms on average (default 250), all drawn from the seed (default 1); prints the
            resident memory and the allocator's holdings every S seconds of audio (default 60)
  clap-host reload <plugin.clap> [--cycles C] [--seconds S] [--rate R] [--block N]
            C times (default 10): opens the library (dlopen, clap_entry init), creates and
            activates the plug-in at R Hz (default 48000) with blocks of N (default 512), runs it
            unpaced through S seconds (default 2) of a noisy tone, destroys it and closes the
            library (clap_entry deinit, dlclose); prints the resident memory after each unload
common options: --id <plug-in id> (default: the first one), --no-host-loop (offer no timer or fd support),
  --no-timer-support, --no-fd-support (leave out one of the two, as simpler hosts do),
  --log (print at the end what the plug-in reported of its values: rescans, dirty marks, gestures
  and value events, each marked when it arrived during the host's state load, and their count;
  memory prints each instance's, reload each cycle's before it unloads)
)";

/** Whether an option stands alone or takes the next word, and whether it may come again. */
enum class Kind
{
    flag,
    // Takes the next word and may be given only once; a second occurrence is refused.
    value,
    // May be given any number of times; every occurrence is kept in the options multimap.
    repeatedValue
};

// Holds every option any command knows. A dash word missing here is refused as unknown before the
// command is looked at; --help and -h are absent because they are caught earlier.
const std::map<std::string, Kind> optionKinds {
    { "--id", Kind::value },
    { "--no-host-loop", Kind::flag },
    { "--no-timer-support", Kind::flag },
    { "--no-fd-support", Kind::flag },
    { "--log", Kind::flag },
    { "--in", Kind::value },
    { "--signal", Kind::value },
    { "--seconds", Kind::value },
    { "--rate", Kind::value },
    { "--block", Kind::value },
    { "--random-blocks", Kind::value },
    { "--layout", Kind::value },
    { "--set", Kind::repeatedValue },
    { "--at", Kind::repeatedValue },
    { "--load-state", Kind::value },
    { "--save-state", Kind::value },
    { "--offline", Kind::flag },
    { "--chunk", Kind::value },
    { "--screenshot", Kind::value },
    { "--click", Kind::repeatedValue },
    { "--scale", Kind::value },
    { "--hold", Kind::value },
    { "--instances", Kind::value },
    { "--editor", Kind::flag },
    { "--after-editor", Kind::value },
    { "--report-every", Kind::value },
    { "--seed", Kind::value },
    { "--switch-ms", Kind::value },
    { "--automation-ms", Kind::value },
    { "--cycles", Kind::value },
};

// Accepted with every command, in addition to the command's own set.
const std::set<std::string> commonOptions { "--id", "--no-host-loop", "--no-timer-support", "--no-fd-support", "--log" };

// takesTarget decides whether a command has three operands (command, plug-in, target) or two.
struct Command
{
    bool takesTarget; // a file after the plug-in's
    std::set<std::string> options;
};

// list, show, memory, soak and reload take no target; render, save-state and load-state take one.
const std::map<std::string, Command> commands {
    { "list", { false, {} } },
    { "render",
      { true,
        { "--in", "--signal", "--seconds", "--rate", "--block", "--random-blocks", "--layout", "--set", "--at", "--load-state",
          "--save-state", "--offline" } } },
    { "save-state", { true, { "--set", "--chunk" } } },
    { "load-state", { true, { "--chunk", "--save-state" } } },
    { "show", { false, { "--screenshot", "--set", "--load-state", "--click", "--scale", "--hold" } } },
    { "memory", { false, { "--instances", "--seconds", "--editor", "--after-editor" } } },
    { "soak", { false, { "--seconds", "--report-every", "--seed", "--rate", "--block", "--switch-ms", "--automation-ms" } } },
    { "reload", { false, { "--cycles", "--seconds", "--rate", "--block" } } },
};

bool looksLikeOption (const std::string& word)
{
    // A lone "-" needs a character after the dash to count as an option, so it is a positional
    // word; "-x" counts as an option and is refused unless listed.
    return word.size() > 1 && word[0] == '-';
}

// Always returns false, so callers can return its result directly; the hint points at the options
// unless told otherwise.
bool refuse (std::string& error, const std::string& message, const char* whereToLook = "each command's options")
{
    error = message + " (clap-host --help lists " + whereToLook + ")";
    return false;
}
} // namespace

std::string Arguments::option (const std::string& name, const std::string& fallback) const
{
    const auto it = options.find (name);
    // Gives the value stored for name, or fallback when the option was never given; for a repeated
    // option this reaches only one of its values.
    return it != options.end() ? it->second : fallback;
}

bool Arguments::has (const std::string& flag) const
{
    // Linear search; a flag given twice is stored twice and still reads as true.
    return std::find (flags.begin(), flags.end(), flag) != flags.end();
}

const char* usageText()
{
    return usage;
}

bool parseArguments (int argc, char** argv, Arguments& args, std::string& error)
{
    std::vector<std::string> positional;
    std::vector<std::string> given;

    for (int i = 1; i < argc; ++i)
    {
        const std::string word (argv[i]);

        // Help wins wherever it stands and returns at once, leaving the words after it unchecked
        // and the other fields unset.
        if (word == "--help" || word == "-h")
        {
            args.wantsHelp = true;
            return true;
        }

        if (! looksLikeOption (word))
        {
            positional.push_back (word);
            continue;
        }

        const auto kind = optionKinds.find (word);

        if (kind == optionKinds.end())
            return refuse (error, "unknown option " + word);

        // Recorded for the command check below, since the command word may come after its options.
        given.push_back (word);

        if (kind->second == Kind::flag)
        {
            args.flags.push_back (word);
            continue;
        }

        // A following option is never taken for the value: "--seconds --offline" lacks the seconds.
        if (i + 1 >= argc || std::string (argv[i + 1]).rfind ("--", 0) == 0)
            return refuse (error, "option " + word + " needs a value");

        // Repeated options skip this test and pile up in the multimap.
        if (kind->second == Kind::value && args.options.count (word) != 0)
            return refuse (error, "option " + word + " given twice");

        // Only a "--" prefix stops a word from being a value, so "--seconds -1" takes -1; ++i
        // steps past the value so it is not read again as a word.
        args.options.emplace (word, argv[++i]);
    }

    // No words at all, or only options: the error is the whole usage text.
    if (positional.empty())
    {
        error = usage;
        return false;
    }

    const auto command = commands.find (positional[0]);

    if (command == commands.end())
        return refuse (error, "unknown command " + positional[0], "the commands");

    const auto& [takesTarget, options] = command->second;

    // e.g. render with --click is refused, since --click is neither in render's set nor common.
    for (const auto& option : given)
        if (options.count (option) == 0 && commonOptions.count (option) == 0)
            return refuse (error, positional[0] + " does not take " + option);

    // The count includes the command word: "render p.clap out.wav" is three, "list p.clap" is two.
    const size_t operands = takesTarget ? 3 : 2;

    if (positional.size() < operands)
    {
        error = usage;
        return false;
    }

    // Names the first extra word, e.g. "list p.clap extra" is refused over "extra".
    if (positional.size() > operands)
        return refuse (error, positional[0] + " does not take the argument " + positional[operands]);

    args.command = positional[0];
    args.pluginPath = positional[1];
    // target stays empty for commands that take none.
    args.target = takesTarget ? positional[2] : "";
    return true;
}
} // namespace tolvane::host
