// The CLAP layer in process: our host drives the adapter directly, and the tests reach into the
// test processor behind it to see what the host cannot.

#include "ClapTestSupport.h"
#include "clap/adapter/HostEventLoop.h"
#include "clap/adapter/HostNotifier.h"
#include "clap/adapter/ParameterTable.h"
#include "clap/adapter/StateStreams.h"
#include "framework/parameters/ValueTextReader.h"
#include "processor/ClapTestProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

// The plug-in's CLAP entry point is linked into this test binary, so every instance below is
// hosted in this same process and the tests can reach the processor behind it directly.
extern "C" const halvex::clap::clap_plugin_entry clap_entry;

namespace tolvane::test
{
namespace
{
// Wraps the linked entry as a library named "in-process". The tests below rely on
// ClapTestProcessor::latest() naming the processor of the instance made last, and they read it
// straight after this call.
HostedInstance makeInstance (const host::HostOptions& options = {})
{
    return HostedInstance (host::PluginLibrary::wrap (clap_entry, "in-process"), options);
}

// Runs one flush with the given input events and returns only what the plug-in put out. With no
// events, it collects whatever the editor left pending, without any audio being processed.
std::vector<OutputEvents::Event> flushOut (HostedPlugin& plugin, const InputEvents& events = {})
{
    OutputEvents out;
    plugin.flush (events, out);
    return out.events;
}

// Records a test failure when saving fails. The empty vector returned then makes later comparisons
// fail instead of reading an empty optional.
std::vector<uint8_t> validState (HostedPlugin& plugin)
{
    auto state = plugin.saveState();
    EXPECT_TRUE (state.has_value());
    return state.value_or (std::vector<uint8_t> {});
}

// Builds one " kind N (detail);" entry per report from index from onwards, with the kind printed
// as its number. This lets a failed expectation show what the host heard, and whether it came
// during a state load.
std::string describe (const std::vector<host::HostReport>& reports, size_t from)
{
    std::string text;

    // When from equals the size, the text stays empty.
    for (auto i = from; i < reports.size(); ++i)
        text += " kind " + std::to_string (static_cast<int> (reports[i].kind)) + " (" + std::to_string (reports[i].detail) + ")"
              + (reports[i].duringStateLoad ? " during the load;" : ";");

    return text;
}

// Counts the reports of one kind from index from onwards. from must be at most reports.size(),
// because the begin iterator is advanced by it before any check.
int countReports (const std::vector<host::HostReport>& reports, size_t from, host::HostReport::Kind kind)
{
    return static_cast<int> (std::count_if (reports.begin() + static_cast<std::ptrdiff_t> (from), reports.end(),
                                            [kind] (const auto& report) { return report.kind == kind; }));
}

/** A saved state whose every value and note differ from a new instance's. */
std::vector<uint8_t> editedState()
{
    // The source instance must stay alive until its state is saved, because the processor edited
    // below belongs to it.
    auto source = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    // Every value moves off its default. Gain's default is 24/36 (0 dB), Mix's is 1, and Mode's
    // and Invert's are 0, so loading this state into a new instance changes all four parameters as
    // well as the note.
    processor.gain().setValueNotifyingHost (0.3f);
    processor.mix().setValueNotifyingHost (0.25f);
    // On the three-choice Mode, a normalised 1.0 is the last choice, which leaves the plug-in as
    // index 2.
    processor.mode().setValueNotifyingHost (1.0f);
    processor.invert().setValueNotifyingHost (1.0f);
    processor.setNote ("edited");
    return validState (*source);
}

/** Ends the test process with a failure when the calls it watches outlive their deadline: a call
    that never returns cannot be interrupted, and would otherwise leave the run stuck. */
class HangWatch
{
public:
    // The watcher thread starts inside this initialiser. It is declared after the mutex,
    // condition, flag and text, so those are already built when the thread first locks and reads
    // them; moving watcher up the member list would let the thread touch members not yet
    // constructed.
    explicit HangWatch (std::chrono::seconds deadline)
        : watcher ([this, deadline]
                   {
                       std::unique_lock<std::mutex> lock (mutex);

                       // Waits until the destructor sets finished or the deadline passes. The
                       // predicate also guards against spurious wakeups and against a notify that
                       // came before the wait began.
                       if (! ended.wait_for (lock, deadline, [this] { return finished; }))
                       {
                           // current is read here with the lock still held, so it is the last text
                           // handed to nowCalling.
                           std::fprintf (stderr, "FAILED: no answer within %lld s to %s\n",
                                         static_cast<long long> (deadline.count()), current.c_str());
                           // _Exit ends the process without running destructors or atexit
                           // handlers, so nothing on the way out waits for the call that never
                           // returned.
                           std::_Exit (EXIT_FAILURE);
                       }
                   })
    {
    }

    // finished is set under the lock before the notify, so the watcher either sees it in its
    // predicate or is woken by the notify. join then returns at once instead of after the full
    // deadline.
    ~HangWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        ended.notify_one();
        watcher.join();
    }

    // Names the call about to be made, for the failure message. It can be called any number of
    // times; only the latest name is kept.
    void nowCalling (std::string call)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        current = std::move (call);
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::string current;
    std::thread watcher;
};
} // namespace

// Parameters ------------------------------------------------------------------------------------

TEST (ClapEntry, DeinitHasTheProductGiveBackWhatItKeepsForLaterInstances)
{
    // A host that unloads unused plug-in files calls deinit before it closes the library; what
    // the product keeps in the process between instances would otherwise stay behind.
    const int before = processResourceReleases.load();
    // deinit must release exactly once what the product keeps in the process between instances.
    clap_entry.deinit();
    EXPECT_EQ (processResourceReleases.load(), before + 1);
    // Initialises the entry again so the tests that follow in this process find it ready; the
    // unchanged count checks that init itself releases nothing.
    ASSERT_TRUE (clap_entry.init ("in-process"));
    EXPECT_EQ (processResourceReleases.load(), before + 1);
}

TEST (ClapParameters, AreListedInOrderWithHashedIdsRangesAndDefaultTexts)
{
    auto instance = makeInstance();
    const auto parameters = instance->parameters();
    // Gain, Mix, Mode and Invert, in that order. The expected rows are indexed in the same order.
    ASSERT_EQ (parameters.size(), 4u);

    struct Expected
    {
        const char* name;
        double max, defaultValue;
        bool stepped;
        const char* defaultText;
    };

    // Gain's default follows from its range. The texts tested below put 0 at -24 dB and 0.25 at
    // -15 dB, which is a 36 dB span, so 0 dB sits 24/36 of the way up. Mode's maximum is 2 because
    // a choice travels as its index among three choices.
    const Expected expected[] {
        { "Gain", 1.0, 24.0 / 36.0, false, "0.0 dB" },
        { "Mix", 1.0, 1.0, false, "100%" },
        { "Mode", 2.0, 0.0, true, "Clean" },
        { "Invert", 1.0, 0.0, true, "Off" },
    };

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& p = parameters[i];
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (p.name, expected[i].name);
        // The id is juce::String's hash of the parameter's name, cast to clap_id.
        EXPECT_EQ (p.id, static_cast<clap::clap_id> (juce::String (expected[i].name).hashCode()));
        EXPECT_EQ (p.minValue, 0.0);
        EXPECT_EQ (p.maxValue, expected[i].max);
        EXPECT_NEAR (p.defaultValue, expected[i].defaultValue, 1e-6);
        // Only the choice and on/off parameters, Mode and Invert, are stepped.
        EXPECT_EQ ((p.flags & clap::CLAP_PARAM_IS_STEPPED) != 0, expected[i].stepped);
        EXPECT_NE (p.flags & clap::CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ (p.defaultText, expected[i].defaultText);
    }
}

TEST (ClapParameters, TextsGoThroughTheParametersOwnConversions)
{
    auto instance = makeInstance();
    const auto mode = parameterId (*instance, "Mode");
    const auto gain = parameterId (*instance, "Gain");
    const auto invert = parameterId (*instance, "Invert");

    // Mode's CLAP values are plain indices from 0 to 2, each answered with its choice's text.
    EXPECT_EQ (instance->valueText (mode, 0.0), "Clean");
    EXPECT_EQ (instance->valueText (mode, 1.0), "Half");
    EXPECT_EQ (instance->valueText (mode, 2.0), "Silent");
    EXPECT_EQ (instance->textToValue (mode, "Silent"), 2.0);
    EXPECT_EQ (instance->textToValue (invert, "On"), 1.0);
    EXPECT_EQ (instance->valueText (gain, 0.0), "-24.0 dB");

    // For -6 dB, -24 + 36 × (18/36) = -6, so reading the text must return 0.5 within rounding.
    const auto minusSix = instance->textToValue (gain, "-6 dB");
    ASSERT_TRUE (minusSix.has_value());
    EXPECT_NEAR (*minusSix, 18.0 / 36.0, 1e-6);
    // An empty text is refused instead of being read as zero.
    EXPECT_FALSE (instance->textToValue (gain, "").has_value());
    // An id that no parameter has gives no value from a text, and an empty text from a value.
    EXPECT_FALSE (instance->textToValue (0x12345u, "1").has_value());
    EXPECT_EQ (instance->valueText (0x12345u, 0.5), "");
}

/** A parameter that can say a text names none of its values gets the last word: the host hears
    a refusal, where JUCE's reading would have answered every text. */
TEST (ClapParameters, TextsThatAParameterRefusesAreRefusedToTheHost)
{
    // A float parameter that also implements ValueTextReader. Its reader accepts only the exact
    // text "three quarters" and turns down everything else.
    struct NamedOnly final : juce::AudioParameterFloat, halvex::ValueTextReader
    {
        NamedOnly() : juce::AudioParameterFloat ({ "Named", 1 }, "Named", 0.0f, 1.0f, 0.0f) {}

        std::optional<float> readValueForText (const juce::String& text) const override
        {
            if (text == "three quarters")
                return 0.75f;
            return std::nullopt;
        }
    };

    ClapTestProcessor processor;
    processor.addParameter (new NamedOnly());
    // The table is built after the extra parameter is added, so that parameter is listed last.
    const clap::ParameterTable table (processor);
    const auto* named = table.at (table.size() - 1);
    ASSERT_NE (named, nullptr);

    double value = -1.0;
    // The text is accepted with spaces around it, although the reader matches only the bare text.
    // This shows the table trims a text before asking the parameter.
    EXPECT_TRUE (table.textToValue (*named, " three quarters ", value));
    EXPECT_EQ (value, 0.75);

    // Numbers are refused too. The parameter's own reader overrides JUCE's numeric parsing, even
    // for texts inside the parameter's range.
    for (const char* refused : { "0.5", "nope", "1" })
    {
        value = -1.0;
        EXPECT_FALSE (table.textToValue (*named, refused, value)) << refused;
        // A refused text leaves the output value exactly as it was.
        EXPECT_EQ (value, -1.0) << refused;
    }

    // A parameter without a view of its own keeps JUCE's reading.
    const auto* gain = table.at (0);
    // Gain has no reader of its own, so JUCE's reading answers even "nope".
    EXPECT_TRUE (table.textToValue (*gain, "nope", value));
}

TEST (ClapParameters, EventsTakeEffectAtTheirOwnFrame)
{
    auto instance = makeInstance();
    const auto invert = parameterId (*instance, "Invert");
    const auto mode = parameterId (*instance, "Mode");
    // The activated maximum of 256 frames is the whole block used below.
    ASSERT_TRUE (instance->activate (48000.0, 256));

    // One block, two changes inside it, a third exactly on the last frame.
    std::vector<float> left (256, 0.5f), right (256, 0.5f);
    std::vector<float*> ins { left.data(), right.data() };
    std::vector<float> outLeft (256), outRight (256);
    std::vector<float*> outs { outLeft.data(), outRight.data() };
    InputEvents events;
    // Traced result: the input is 0.5 throughout. From frame 100, Invert makes it -0.5. From frame
    // 200, Mode index 1 ("Half") halves it to -0.25. On frame 255, index 2 ("Silent") gives 0.
    events.addParameterValue (100, invert, 1.0);
    events.addParameterValue (200, mode, 1.0);
    events.addParameterValue (255, mode, 2.0);
    OutputEvents out;
    // Input and output are separate buffers in this test.
    ASSERT_EQ (instance->process (ins, outs, 256, events, out), clap::CLAP_PROCESS_CONTINUE);

    for (int i = 0; i < 256; ++i)
    {
        // The expected value per frame is chosen by which events have already taken effect at that
        // frame, so each event must act exactly at its own frame and not at the block's start.
        const float expected = i < 100 ? 0.5f : i < 200 ? -0.5f : i < 255 ? -0.25f : 0.0f;
        ASSERT_FLOAT_EQ (outLeft[static_cast<size_t> (i)], expected) << "frame " << i;
        ASSERT_FLOAT_EQ (outRight[static_cast<size_t> (i)], expected) << "frame " << i;
    }

    // Changes that came from the host are not sent back to it as output events.
    EXPECT_TRUE (out.events.empty()) << "host changes must not come back to the host";
    EXPECT_EQ (instance->parameterValue (mode), 2.0);
    // Splitting the block at its events must keep every piece the processor sees within the
    // activated 256 frames.
    EXPECT_LE (ClapTestProcessor::latest()->getLargestBlockSeen(), 256);
}

TEST (ClapParameters, FlushAppliesChangesWithoutAudioAndTellsTheEditor)
{
    auto instance = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    const auto gain = parameterId (*instance, "Gain");

    // Stands in for the editor: it counts value changes the way an editor would hear them.
    struct Listener final : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
    } listener;

    processor.gain().addListener (&listener);
    InputEvents events;
    // A single change at frame 0, delivered by a flush with no audio.
    events.addParameterValue (0, gain, 0.25);
    EXPECT_TRUE (flushOut (*instance, events).empty());
    // On Gain, a normalised 0.25 is -24 + 0.25 × 36 = -15 dB.
    EXPECT_FLOAT_EQ (processor.gain().get(), -15.0f);
    EXPECT_EQ (instance->parameterValue (gain), 0.25);
    // The listener hears the change exactly once.
    EXPECT_EQ (listener.changes, 1);
    // The listener is declared after the instance, so it is destroyed first. It must be removed
    // from the parameter before then, or the parameter would keep a pointer to it.
    processor.gain().removeListener (&listener);
}

TEST (ClapParameters, EditorChangesReachTheHostAsGestures)
{
    auto instance = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    const auto mix = parameterId (*instance, "Mix");
    const auto mode = parameterId (*instance, "Mode");

    // Counted before the edits: an edit made while nothing is processing must ask the host for a
    // flush.
    const auto flushesBefore = instance->requests().flushes.load();
    processor.mix().beginChangeGesture();
    processor.mix().setValueNotifyingHost (0.25f);
    processor.mix().endChangeGesture();
    processor.mode().beginChangeGesture();
    processor.mode().setValueNotifyingHost (1.0f);
    processor.mode().endChangeGesture();
    EXPECT_GT (instance->requests().flushes.load(), flushesBefore);

    // A flush with no input events collects the pending gestures.
    const auto events = flushOut (*instance);
    // Two gestures of three events each: begin, value and end for Mix, then the same for Mode.
    ASSERT_EQ (events.size(), 6u);
    EXPECT_EQ (events[0].type, clap::CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (events[0].id, mix);
    EXPECT_EQ (events[1].type, clap::CLAP_EVENT_PARAM_VALUE);
    EXPECT_DOUBLE_EQ (events[1].value, 0.25);
    EXPECT_EQ (events[2].type, clap::CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ (events[4].id, mode);
    // The normalised 1.0 set on Mode goes out as index 2.
    EXPECT_EQ (events[4].value, 2.0) << "a choice travels as its index";

    // While processing, the same changes arrive with the next block.
    ASSERT_TRUE (instance->activate (48000.0, 64));
    // Set while the instance is active, with no begin or end gesture. It waits for the next
    // process call and leaves with that block's output events.
    processor.invert().setValueNotifyingHost (1.0f);
    std::vector<float> l (64), r (64);
    std::vector<float*> io { l.data(), r.data() };
    OutputEvents out;
    // The same buffers serve as input and output.
    instance->process (io, io, 64, InputEvents {}, out);
    // Only the value event goes out, because no gesture was begun.
    ASSERT_EQ (out.events.size(), 1u);
    EXPECT_EQ (out.events[0].value, 1.0);
}

// Edits made in the editor while the host collects no events ----------------------------------

namespace
{
// The adapter's delay before an edit that nobody collected marks the project dirty. The tests wait
// twice this long so that a second mark, if one came, would be seen.
constexpr int uncollectedEditDelayMs = clap::HostNotifier::uncollectedEditDelayMs;

/** A drag in the editor: one gesture with a few values, on JUCE's message thread. */
void dragInEditor (HostedPlugin& plugin, juce::RangedAudioParameter& parameter)
{
    // The flag is shared, so it outlives this function if the pump times out before JUCE runs the
    // message.
    auto done = std::make_shared<std::atomic<bool>> (false);
    // Posted to JUCE's message thread, where editor edits happen. Where the host's loop drives
    // JUCE, the message runs only while pumpUntil below runs that loop.
    juce::MessageManager::callAsync ([&parameter, done] {
        parameter.beginChangeGesture();

        // Three values between one begin and one end. A later flush carries them out as five
        // events.
        for (float value : { 0.2f, 0.4f, 0.6f })
            parameter.setValueNotifyingHost (value);

        parameter.endChangeGesture();
        *done = true;
    });
    ASSERT_TRUE (pumpUntil (plugin, [&] { return done->load(); }, 5000));
}

/** The host's main loop alone: no block, no flush. */
void runMainLoopOnly (HostedPlugin& plugin, int milliseconds)
{
    // The predicate is never true, so this runs the host's main loop for the whole time given and
    // then returns.
    pumpUntil (plugin, [] { return false; }, milliseconds);
}
} // namespace

// qtractor with its transport stopped neither processes nor flushes: without a dirty mark the
// edit changed the sound and the saved state, yet the project did not count as modified.
TEST (ClapEditorEdits, AnEditTheHostDoesNotCollectMarksTheProjectDirtyOnce)
{
    struct Case
    {
        HostLoop loop;
        bool active;
    };

    // Covers each kind of host loop: index 0 is the host's timer and descriptors, index 1 the
    // timer alone, and index 2 our own thread. Our own thread is tried both active and inactive.
    // Even when active, the host sends no block here.
    for (const auto& [loop, active] : { Case { everyHostLoop[0], true }, Case { everyHostLoop[1], false },
                                        Case { everyHostLoop[2], true }, Case { everyHostLoop[2], false } })
    {
        SCOPED_TRACE (std::string (loop.name) + (active ? ", active" : ", inactive"));
        auto instance = makeInstance (optionsFor (loop));

        if (active)
        {
            ASSERT_TRUE (instance->activate (48000.0, 64));
        }

        dragInEditor (*instance, ClapTestProcessor::latest()->mix());

        // The first mark can take up to the adapter's delay to come.
        EXPECT_TRUE (pumpUntil (*instance, [&] { return instance->requests().dirtyMarks > 0; }, 5000));
        // Two more delays give a second mark time to show up, for example one per value or one per
        // gesture event.
        runMainLoopOnly (*instance, 2 * uncollectedEditDelayMs);
        // A single mark for the whole drag. The five events it left (begin, three values, end)
        // still wait for the host's next flush, because marking dirty does not consume them.
        EXPECT_EQ (instance->requests().dirtyMarks, 1) << "reported:" << describe (instance->reports(), 0);

        // The edit itself still waits for the host.
        EXPECT_EQ (flushOut (*instance).size(), 5u);
    }
}

TEST (ClapEditorEdits, WhatTheHostCollectsOrDoesItselfIsNeverMarkedDirty)
{
    const auto saved = editedState();

    struct Action
    {
        const char* name;
        bool active;
        std::function<void (HostedPlugin&)> perform;
    };

    const Action actions[] {
        { "an edit, collected by a flush", false, [] (HostedPlugin& plugin)
          {
              dragInEditor (plugin, ClapTestProcessor::latest()->mix());
              // The flush takes the drag's five events.
              EXPECT_EQ (flushOut (plugin).size(), 5u);
          } },
        { "an edit, collected by a block", true, [] (HostedPlugin& plugin)
          {
              dragInEditor (plugin, ClapTestProcessor::latest()->mix());
              // One 64-frame block carries the editor's pending events out with its output.
              renderConstant (plugin, 0.5f, 64, 2, 2);
              // At least the drag's five events reached the host's reports.
              EXPECT_GE (plugin.reports().size(), 5u);
          } },
        { "the host's change in a block", true, [] (HostedPlugin& plugin)
          { renderConstant (plugin, 0.5f, 64, 2, 2, { { 0, parameterId (plugin, "Invert"), 1.0 } }); } },
        { "the host's change in a flush", false, [] (HostedPlugin& plugin)
          {
              InputEvents events;
              // The host's own change, at frame 0, delivered in a flush.
              events.addParameterValue (0, parameterId (plugin, "Gain"), 0.25);
              flushOut (plugin, events);
          } },
        { "the host's state load", true, [&saved] (HostedPlugin& plugin) { EXPECT_TRUE (plugin.loadState (saved)); } },
    };

    // Whether the host's main thread or our own runs JUCE's timers.
    for (const auto& loop : { everyHostLoop[0], everyHostLoop[2] })
    {
        // A fresh instance for each loop and action, so a mark left over from one case cannot
        // count for another.
        for (const auto& action : actions)
        {
            SCOPED_TRACE (std::string (loop.name) + ", " + action.name);
            auto instance = makeInstance (optionsFor (loop));

            if (action.active)
            {
                ASSERT_TRUE (instance->activate (48000.0, 64));
            }

            action.perform (*instance);
            // Waits twice the delay, so a mark that came late would still be counted.
            runMainLoopOnly (*instance, 2 * uncollectedEditDelayMs);
            EXPECT_EQ (instance->requests().dirtyMarks, 0);
        }
    }
}

// State -----------------------------------------------------------------------------------------

TEST (ClapState, RoundTripsThroughASecondInstanceInAnyPieceSize)
{
    auto first = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    processor.gain().setValueNotifyingHost (0.3f);
    processor.mode().setValueNotifyingHost (1.0f);
    processor.setNote (juce::CharPointer_UTF8 ("h\xc3\xa9llo"));

    // Pieces of 1 and 3 bytes make the state be written and read in many small pieces, most likely
    // ending with a partial one. A piece of 1 << 20 bytes takes the state in one go.
    for (size_t chunk : { size_t { 1 }, size_t { 3 }, size_t { 1 } << 20 })
    {
        SCOPED_TRACE (chunk);
        // The state is saved in pieces of the chunk size given.
        const auto saved = first->saveState (chunk);
        ASSERT_TRUE (saved.has_value());

        auto second = makeInstance();
        ASSERT_TRUE (second->loadState (*saved, chunk));
        // A second save gives identical bytes, so the load lost nothing and added nothing. The
        // note is written as UTF-8 bytes, so the text also survives being cut between pieces.
        EXPECT_EQ (second->saveState (chunk), saved);
        // latest() now names the second instance's processor.
        EXPECT_EQ (ClapTestProcessor::latest()->getNote(), processor.getNote());
    }
}

// qtractor compares a rescan's values with its own copy, which it has not restored yet while its
// load runs: a rescan (or gestures) from the load marked every reopened project as modified.
TEST (ClapState, AHostsOwnLoadIsNeverReportedBackYetTheHostAndEditorSeeTheValues)
{
    const auto saved = editedState();

    struct Case
    {
        const char* name;
        bool hostLoop, active;
    };

    // The first two cases have the host drive JUCE with its timer and descriptors. The last has
    // neither, so our own thread runs JUCE.
    for (const auto& c : { Case { "host loop, inactive", true, false }, Case { "host loop, active", true, true },
                           Case { "own message thread, active", false, true } })
    {
        SCOPED_TRACE (c.name);
        host::HostOptions options;
        // One flag sets both kinds of host support.
        options.timerSupport = options.fileDescriptorSupport = c.hostLoop;
        auto instance = makeInstance (options);
        auto& processor = *ClapTestProcessor::latest();

        if (c.active)
        {
            ASSERT_TRUE (instance->activate (48000.0, 64));
        }

        // The editor's view of a parameter.
        struct Listener final : juce::AudioProcessorParameter::Listener
        {
            std::atomic<int> changes { 0 };
            void parameterValueChanged (int, float) override { ++changes; }
            void parameterGestureChanged (int, bool) override {}
        } editor;

        // Added before the load, so the test can check that the editor's view changed.
        processor.gain().addListener (&editor);
        // Lets start-up work settle, so the reports counted from here come only from the load.
        runHostFor (*instance, 50);
        const auto before = instance->reports().size();

        ASSERT_TRUE (instance->loadState (saved));
        runHostFor (*instance, 150);
        processor.gain().removeListener (&editor);

        // Nothing from the load reaches the host as a report: no rescan, gesture, value or dirty
        // mark, either during the load or in the 150 ms after it.
        EXPECT_EQ (instance->reports().size(), before) << "reported:" << describe (instance->reports(), before);
        // Gain travels normalised, so it reads back as the 0.3 that was saved, while Mode reads
        // back as its index.
        EXPECT_NEAR (*instance->parameterValue (parameterId (*instance, "Gain")), 0.3, 1e-6);
        EXPECT_EQ (*instance->parameterValue (parameterId (*instance, "Mode")), 2.0) << "a choice travels as its index";
        EXPECT_EQ (*instance->parameterValue (parameterId (*instance, "Invert")), 1.0);
        // The editor still hears the values change, even though the host is told nothing.
        EXPECT_GT (editor.changes.load(), 0);
        EXPECT_EQ (processor.getNote(), "edited");
    }
}

// The same values applied by the plug-in itself (a preset chosen in its editor) are the user's
// edit: the host hears every one, with its gesture, and the project becomes modified.
TEST (ClapState, ALoadThePluginMakesItselfStillReachesTheHost)
{
    const auto saved = editedState();
    auto instance = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    ASSERT_TRUE (instance->activate (48000.0, 64));
    runHostFor (*instance, 50);
    const auto before = instance->reports().size();

    // Loaded by the processor itself, as a preset chosen in its editor would be, and not through
    // the host's state call.
    ASSERT_TRUE (processor.loadStateIfValid (saved.data(), static_cast<int> (saved.size())));
    runHostFor (*instance, 150);

    const auto& reports = instance->reports();
    // All four parameters differ from the loaded state, so each one brings exactly one begin, one
    // value and one end.
    EXPECT_EQ (countReports (reports, before, host::HostReport::Kind::gestureBegin), 4);
    EXPECT_EQ (countReports (reports, before, host::HostReport::Kind::value), 4);
    EXPECT_EQ (countReports (reports, before, host::HostReport::Kind::gestureEnd), 4);
    EXPECT_GT (countReports (reports, before, host::HostReport::Kind::dirtyMark), 0);

    const auto gain = parameterId (*instance, "Gain");
    // Finds the first value report for Gain after the load.
    const auto gainValue = std::find_if (reports.begin() + static_cast<std::ptrdiff_t> (before), reports.end(), [gain] (const auto& report)
                                         { return report.kind == host::HostReport::Kind::value && report.detail == gain; });
    ASSERT_NE (gainValue, reports.end());
    // Gain is reported as its saved normalised value, 0.3.
    EXPECT_NEAR (gainValue->value, 0.3, 1e-6);
}

TEST (ClapState, GarbageIsRejectedAndChangesNothing)
{
    auto instance = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    // Values away from their defaults, so a rejected load that reset them would show in the state
    // and in the sound.
    processor.gain().setValueNotifyingHost (0.4f);
    processor.invert().setValueNotifyingHost (1.0f);
    const auto before = validState (*instance);
    ASSERT_TRUE (instance->activate (48000.0, 128));
    // This block is the reference sound that every rejected load must leave unchanged.
    const auto soundBefore = renderConstant (*instance, 0.5f, 128, 2, 2);

    std::vector<uint8_t> random (300);
    // With a fixed seed, the random bytes are the same on every run.
    std::mt19937 generator (7);
    for (auto& byte : random)
        byte = static_cast<uint8_t> (generator());

    juce::MemoryBlock wrongTag;
    // Valid XML in JUCE's binary wrapping, but under a tag the processor does not take.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), wrongTag);

    // Covers empty data, the first half of a valid state, noise, and well-formed data with the
    // wrong tag.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases {
        { "empty", {} },
        { "truncated", std::vector<uint8_t> (before.begin(), before.begin() + static_cast<std::ptrdiff_t> (before.size() / 2)) },
        { "random", random },
        { "wrong tag", std::vector<uint8_t> (static_cast<const uint8_t*> (wrongTag.getData()),
                                             static_cast<const uint8_t*> (wrongTag.getData()) + wrongTag.getSize()) },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        const auto rescansBefore = instance->requests().rescans.size();
        // Each case is read in 7-byte pieces and must be refused.
        EXPECT_FALSE (instance->loadState (bytes, 7));
        // A refused load leaves the saved state, the parameter rescans and the sound exactly as
        // they were.
        EXPECT_EQ (validState (*instance), before);
        EXPECT_EQ (instance->requests().rescans.size(), rescansBefore);
        EXPECT_EQ (renderConstant (*instance, 0.5f, 128, 2, 2), soundBefore);
    }
}

// A host's stream of `length` bytes (endless when negative), or one that misbehaves as told.
struct ScriptedStream
{
    // The total number of bytes to give; a negative length means the stream has no end.
    int64_t length = 0;
    enum class Fault { none, readError, claimsMoreThanAsked } fault = Fault::none;
    uint64_t bytesGiven = 0;

    // The stream's context points to this object, so read can find its counters. The object must
    // stay in place and must not be copied while the stream is in use.
    halvex::clap::clap_istream stream { this, &ScriptedStream::read };

    // Gives at most size bytes of 'x' per call until the length is reached, then returns 0, which
    // ends the stream. With a fault set, it returns -1 or one byte more than asked instead.
    static int64_t read (const halvex::clap::clap_istream* s, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<ScriptedStream*> (s->ctx);

        if (self.fault == Fault::readError)
            return -1;

        if (self.fault == Fault::claimsMoreThanAsked)
            return static_cast<int64_t> (size + 1);

        // An endless stream fills every request in full.
        const auto left = self.length < 0 ? size : static_cast<uint64_t> (self.length) - self.bytesGiven;
        // For example, with a length of 1000 and 4096 bytes asked, 1000 bytes are left, so 1000
        // are given. The next call has 0 left and gives 0.
        const auto given = std::min (size, left);
        std::memset (buffer, 'x', given);
        self.bytesGiven += given;
        return static_cast<int64_t> (given);
    }
};

TEST (ClapState, AStreamIsReadWholeUpToTheCapAndRefusedBeyondIt)
{
    using Fault = ScriptedStream::Fault;
    // The largest state the adapter will buffer.
    constexpr auto cap = static_cast<int64_t> (halvex::clap::maxStateStreamBytes);

    struct Case
    {
        const char* name;
        int64_t length;
        Fault fault;
        bool accepted;
    };

    // A stream of exactly the cap is accepted and one byte more is refused. The reader therefore
    // has to read past the cap to learn that a stream is longer.
    const Case cases[] {
        { "empty", 0, Fault::none, true },
        { "small", 1000, Fault::none, true },
        { "exactly the cap", cap, Fault::none, true },
        { "one byte over", cap + 1, Fault::none, false },
        { "endless", -1, Fault::none, false },
        { "read error", 100, Fault::readError, false },
        { "claims more than asked", 100, Fault::claimsMoreThanAsked, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedStream host { c.length, c.fault };
        juce::MemoryBlock block;

        EXPECT_EQ (halvex::clap::readWholeStream (host.stream, block), c.accepted);
        // Even an endless stream is read at most one byte past the cap before it is refused.
        EXPECT_LE (host.bytesGiven, halvex::clap::maxStateStreamBytes + 1) << "an endless stream is not buffered past the cap";

        if (c.accepted)
        {
            // An accepted stream is kept whole, with its exact length; an empty stream gives an
            // empty block.
            EXPECT_EQ (block.getSize(), static_cast<size_t> (c.length));
        }
    }
}

TEST (ClapState, NonParameterChangesMarkTheProjectDirty)
{
    auto instance = makeInstance();
    // The note is not carried by any parameter, so only a dirty mark tells the host it changed.
    ClapTestProcessor::latest()->setNote ("changed");
    EXPECT_TRUE (pumpUntil (*instance, [&] { return instance->requests().dirtyMarks > 0; }));
}

// Audio -----------------------------------------------------------------------------------------

TEST (ClapAudio, EveryOfferedLayoutRendersWhatTheProcessorComputes)
{
    struct Case
    {
        uint32_t inputs, outputs;
    };

    // Mono to mono, mono to stereo, and stereo to stereo.
    for (auto [inputs, outputs] : { Case { 1, 1 }, Case { 1, 2 }, Case { 2, 2 } })
    {
        SCOPED_TRACE (std::to_string (inputs) + "x" + std::to_string (outputs));
        auto instance = makeInstance();
        // The layout must be chosen before activation; the test checks both bus widths afterwards.
        ASSERT_TRUE (instance->selectLayout (inputs, outputs));
        ASSERT_EQ (instance->mainChannels (true), inputs);
        ASSERT_EQ (instance->mainChannels (false), outputs);
        ASSERT_TRUE (instance->activate (44100.0, 100));

        // Mode index 1 halves the constant 0.5 input. Every output sample, including the second
        // channel of the mono-to-stereo layout, must therefore be 0.25.
        const auto output = renderConstant (*instance, 0.5f, 1000, inputs, outputs, { { 0, parameterId (*instance, "Mode"), 1.0 } });
        ASSERT_EQ (output.size(), outputs);

        for (auto& channel : output)
            for (float sample : channel)
                ASSERT_FLOAT_EQ (sample, 0.25f);
    }
}

TEST (ClapAudio, LayoutsAreOfferedOnlyAsTheProcessorAllowsAndNotWhileActive)
{
    auto instance = makeInstance();
    // Two inputs to one output is not a layout the processor allows.
    EXPECT_FALSE (instance->selectLayout (2, 1));
    ASSERT_TRUE (instance->activate (48000.0, 64));
    // Layouts are refused while the instance is active, and accepted again once it is deactivated.
    EXPECT_FALSE (instance->selectLayout (1, 1));
    instance->deactivate();
    EXPECT_TRUE (instance->selectLayout (1, 1));

    const auto* configs = instance->extension<clap::clap_plugin_audio_ports_config> (clap::CLAP_EXT_AUDIO_PORTS_CONFIG);
    // An index past the offered configurations is refused.
    EXPECT_FALSE (configs->select (&instance->plugin(), 99));
}

TEST (ClapAudio, RandomBlockSizesGiveTheSameFiniteOutput)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance->activate (48000.0, 512));
    // 20000 frames of noise on two channels at 48 kHz.
    const auto input = host::generateSignal ("noise", 2, 20000, 48000.0);
    const auto invert = parameterId (*instance, "Invert");
    // A normalised Gain of 0.5 is -24 + 18 = -6 dB. Invert is off from the start and on from frame
    // 7777.
    const std::vector<host::ScheduledChange> changes { { 0, parameterId (*instance, "Gain"), 0.5 },
                                                       { 0, invert, 0.0 },
                                                       { 7777, invert, 1.0 } };

    host::RenderSettings fixed;
    fixed.blockSize = 512;
    // Fixed blocks of 512 frames give the reference output.
    const auto reference = host::renderThrough (*instance, *input, 2, changes, fixed);

    host::RenderSettings random = fixed;
    // The same render again, with block sizes drawn from this seed.
    random.randomBlockSeed = 1234;
    const auto varied = host::renderThrough (*instance, *input, 2, changes, random);

    ASSERT_TRUE (reference && varied);
    // The output must not depend on where the blocks fall.
    EXPECT_EQ (*reference, *varied);

    for (auto& channel : *varied)
        for (float sample : channel)
            ASSERT_TRUE (std::isfinite (sample));

    // Even random block sizes stay within the activated 512 frames.
    EXPECT_LE (ClapTestProcessor::latest()->getLargestBlockSeen(), 512);
    // Frame 7776 is the last one before the invert event, so it is the input at -6 dB; frame 7777
    // is the same, inverted.
    EXPECT_FLOAT_EQ ((*varied)[0][7776], (*input)[0][7776] * juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_FLOAT_EQ ((*varied)[0][7777], -(*input)[0][7777] * juce::Decibels::decibelsToGain (-6.0f));
}

TEST (ClapAudio, ABusyProcessorGivesSilenceInRealTimeButIsAwaitedOffline)
{
    auto instance = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    ASSERT_TRUE (instance->activate (48000.0, 64));
    const auto* render = instance->extension<clap::clap_plugin_render> (clap::CLAP_EXT_RENDER);

    // Another thread holds the processor, as a long state load on the main thread would.
    juce::WaitableEvent held, release;
    // Holds the processor's callback lock until the lock is released or five seconds pass.
    std::thread loader ([&] {
        const juce::ScopedLock lock (processor.getCallbackLock());
        held.signal();
        release.wait (5000);
    });
    // The lock is surely held before rendering starts.
    ASSERT_TRUE (held.wait (5000));

    // In real time, the adapter does not wait for the lock, and the block comes out silent.
    const auto realtime = renderConstant (*instance, 0.5f, 64, 2, 2);
    EXPECT_EQ (realtime[0], std::vector<float> (64, 0.0f));

    // Offline, the render waits for the lock to be free.
    render->set (&instance->plugin(), clap::CLAP_RENDER_OFFLINE);
    // Frees the lock after 20 ms, so the offline render really has to wait.
    std::thread releaser ([&] {
        juce::Thread::sleep (20);
        release.signal();
    });
    const auto offline = renderConstant (*instance, 0.5f, 64, 2, 2);
    // Once the lock is free, the offline block is the processed input, 0.5.
    EXPECT_EQ (offline[0], std::vector<float> (64, 0.5f));
    loader.join();
    releaser.join();

    // A suspended processor gives silence too; this is checked on the second channel.
    processor.suspendProcessing (true);
    EXPECT_EQ (renderConstant (*instance, 0.5f, 64, 2, 2)[1], std::vector<float> (64, 0.0f));
    processor.suspendProcessing (false);
}

TEST (ClapAudio, ProcessingBeforeActivationFailsCleanly)
{
    auto instance = makeInstance();
    std::vector<float> l (16), r (16);
    std::vector<float*> io { l.data(), r.data() };
    OutputEvents out;
    // Processing an instance that was never activated returns an error.
    EXPECT_EQ (instance->process (io, io, 16, InputEvents {}, out), clap::CLAP_PROCESS_ERROR);
}

TEST (ClapAudio, TailIsInfiniteLatencyZeroAndOfflineRenderingIsNonRealtime)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance->activate (48000.0, 256));
    const auto& plugin = instance->plugin();
    // Asked while the instance is active: a fixed tail value and zero latency.
    EXPECT_EQ (instance->extension<clap::clap_plugin_tail> (clap::CLAP_EXT_TAIL)->get (&plugin), 0x7fffffffu);
    EXPECT_EQ (instance->extension<clap::clap_plugin_latency> (clap::CLAP_EXT_LATENCY)->get (&plugin), 0u);

    const auto* render = instance->extension<clap::clap_plugin_render> (clap::CLAP_EXT_RENDER);
    EXPECT_FALSE (render->has_hard_realtime_requirement (&plugin));
    EXPECT_TRUE (render->set (&plugin, clap::CLAP_RENDER_OFFLINE));
    // Offline rendering sets the processor's non-realtime flag, and real-time rendering clears it
    // again.
    EXPECT_TRUE (ClapTestProcessor::latest()->isNonRealtime());
    EXPECT_TRUE (render->set (&plugin, clap::CLAP_RENDER_REALTIME));
    EXPECT_FALSE (ClapTestProcessor::latest()->isNonRealtime());

    const auto* notePorts = instance->extension<clap::clap_plugin_note_ports> (clap::CLAP_EXT_NOTE_PORTS);
    // There are no note ports on either side and no note names.
    EXPECT_EQ (notePorts->count (&plugin, true) + notePorts->count (&plugin, false), 0u);
    EXPECT_EQ (instance->extension<clap::clap_plugin_note_name> (clap::CLAP_EXT_NOTE_NAME)->count (&plugin), 0u);
}

TEST (ClapAudio, LatencyChangesReachTheHostOnlyWhenTheLatencyChanged)
{
    auto instance = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    const auto* latency = instance->extension<clap::clap_plugin_latency> (clap::CLAP_EXT_LATENCY);

    // A display update without any latency change must not be reported as one.
    processor.updateHostDisplay();
    // The latency changes while the instance is inactive.
    processor.setLatencySamples (64);
    // Calling on_main_thread directly delivers the main-thread work that was pending.
    instance->plugin().on_main_thread (&instance->plugin());
    // While inactive, the host is told of the new latency and needs no restart.
    EXPECT_EQ (instance->requests().latencyChanges, 1);
    EXPECT_EQ (latency->get (&instance->plugin()), 64u);

    // While active the host must restart the plug-in to take a new latency.
    ASSERT_TRUE (instance->activate (48000.0, 64));
    // An update with the latency still at 64 must not ask for a restart.
    processor.updateHostDisplay();
    instance->plugin().on_main_thread (&instance->plugin());
    EXPECT_EQ (instance->requests().restarts, 0);
    processor.setLatencySamples (32);
    instance->plugin().on_main_thread (&instance->plugin());
    // While active, a changed latency asks for a restart instead, and the count of latency changes
    // stays at 1.
    EXPECT_EQ (instance->requests().restarts, 1);
    EXPECT_EQ (instance->requests().latencyChanges, 1);
}

TEST (ClapAudio, ResetReachesTheProcessor)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance->activate (48000.0, 256));
    const auto before = ClapTestProcessor::latest()->getResetCount();
    // With nothing holding the processor, reset reaches it at once.
    instance->plugin().reset (&instance->plugin());
    EXPECT_EQ (ClapTestProcessor::latest()->getResetCount(), before + 1);
}

TEST (ClapAudio, AResetThatMeetsAStateLoadHappensBeforeTheNextBlock)
{
    auto instance = makeInstance();
    auto& processor = *ClapTestProcessor::latest();
    ASSERT_TRUE (instance->activate (48000.0, 64));
    const auto before = processor.getResetCount();

    juce::WaitableEvent held, release;
    // As in the busy test, another thread holds the callback lock, the way a state load would.
    std::thread loader ([&] {
        const juce::ScopedLock lock (processor.getCallbackLock());
        held.signal();
        release.wait (5000);
    });
    ASSERT_TRUE (held.wait (5000));

    // This reset arrives while the lock is held, so it is not applied yet.
    instance->plugin().reset (&instance->plugin());
    EXPECT_EQ (processor.getResetCount(), before);

    release.signal();
    loader.join();
    // The next block applies the pending reset before its audio.
    renderConstant (*instance, 0.5f, 64, 2, 2);
    EXPECT_EQ (processor.getResetCount(), before + 1);
    // The reset is applied only once: a second block does not reset again.
    renderConstant (*instance, 0.5f, 64, 2, 2);
    EXPECT_EQ (processor.getResetCount(), before + 1);
}

// Host services ---------------------------------------------------------------------------------

TEST (ClapHostLoop, JuceMessagesRunOnTheHostsMainThreadThroughTheDescriptorsItWatches)
{
    auto instance = makeInstance();
    // No timer is needed: posted messages wake the host through the descriptor it watches.
    EXPECT_EQ (instance->registeredTimers(), 0u) << "a posted message wakes the host through JUCE's descriptor";
    EXPECT_GE (instance->registeredFileDescriptors(), 1u);
    // The track name is one the host gives.
    EXPECT_EQ (ClapTestProcessor::latest()->getTrackName(), "Track 1");

    std::atomic<bool> ran { false };
    std::atomic<bool> onMainThread { false };
    // The test body runs on the host's main thread.
    const auto mainThread = juce::Thread::getCurrentThreadId();
    juce::MessageManager::callAsync ([&] {
        onMainThread = juce::Thread::getCurrentThreadId() == mainThread;
        ran = true;
    });

    // Pumping the host's loop runs JUCE's message on that same thread.
    EXPECT_TRUE (pumpUntil (*instance, [&] { return ran.load(); }));
    EXPECT_TRUE (onMainThread.load());
}

TEST (ClapHostLoop, WithoutHostSupportOurOwnThreadRunsTheMessages)
{
    host::HostOptions options;
    options.timerSupport = false;
    options.fileDescriptorSupport = false;
    auto instance = makeInstance (options);
    EXPECT_EQ (instance->registeredTimers(), 0u);
    EXPECT_EQ (instance->registeredFileDescriptors(), 0u);

    juce::WaitableEvent ran;
    juce::MessageManager::callAsync ([&] { ran.signal(); });
    // No pumping is needed here, because our own thread runs the message.
    EXPECT_TRUE (ran.wait (2000));

    // Host changes still reach the processor's listeners, through the host's callback.
    InputEvents events;
    // An event list built here that is never sent; the block below passes the same change itself.
    events.addParameterValue (0, parameterId (*instance, "Invert"), 1.0);
    ASSERT_TRUE (instance->activate (48000.0, 32));
    // The host's change arrives in a block, on the audio side.
    renderConstant (*instance, 0.1f, 32, 2, 2, { { 0, parameterId (*instance, "Invert"), 1.0 } });
    EXPECT_GT (instance->requests().callbacks.load(), 0);
    // The change reached the processor, and the host was asked for its callback on the way.
    EXPECT_TRUE (ClapTestProcessor::latest()->invert().get());
}

// The host's main thread waits in destroy until our thread has ended: a wait that slept its
// whole length after the message meant to end it held the host for two seconds.
TEST (ClapHostLoop, TheLastInstanceOnOurOwnThreadIsDestroyedAtOnce)
{
    // Five rounds, so that a wait that only sometimes sleeps its full length would still show.
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto instance = makeInstance (optionsFor (everyHostLoop[2]));
        ASSERT_TRUE (instance->activate (48000.0, 64));

        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Destroys the plug-in while it is active; the wait for our own thread must end as soon as
        // that thread is done.
        instance.plugin.reset();
        // The whole destruction must take well under a second.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    }
}

namespace
{
// Turns a braced list into the vector Case holds, so that an empty list can be written as periods
// ({}).
std::vector<uint32_t> periods (std::initializer_list<uint32_t> list)
{
    return list;
}

// The quick timer kept while an editor exists, and the slower timer that runs messages alone.
constexpr uint32_t editorTimerMs = clap::HostEventLoop::editorTimerPeriodMs;
constexpr uint32_t messageTimerMs = clap::HostEventLoop::messageTimerPeriodMs;

// Asks for an embedded X11 editor.
bool createEditor (HostedPlugin& plugin)
{
    return plugin.extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI)->create (&plugin.plugin(), "x11", false);
}

void destroyEditor (HostedPlugin& plugin)
{
    plugin.extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI)->destroy (&plugin.plugin());
}
} // namespace

// An idle instance must not wake its host many times a second. Where the host watches JUCE's
// descriptors, a posted message wakes it; where it does not, one slow timer dispatches.
TEST (ClapHostLoop, AnInstanceKeepsTheHostsQuickTimerOnlyWhileItsEditorExists)
{
    struct Case
    {
        HostLoop loop;
        std::vector<uint32_t> withoutEditor, withEditor;
    };

    // With the host's timer and descriptors, there is no timer until an editor exists, and then
    // the quick one. With a timer alone, the slow message timer is swapped for the quick one while
    // an editor exists. With our own thread, the host has no timers at all.
    for (const auto& [loop, withoutEditor, withEditor] :
         { Case { everyHostLoop[0], periods ({}), periods ({ editorTimerMs }) },
           Case { everyHostLoop[1], periods ({ messageTimerMs }), periods ({ editorTimerMs }) },
           Case { everyHostLoop[2], periods ({}), periods ({}) } })
    {
        SCOPED_TRACE (loop.name);
        auto instance = makeInstance (optionsFor (loop));
        EXPECT_EQ (instance->registeredTimerPeriods(), withoutEditor);

        // Two rounds, so destroying the editor must bring back exactly the timers that were there
        // before it was created.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE (createEditor (*instance));
            EXPECT_EQ (instance->registeredTimerPeriods(), withEditor);
            destroyEditor (*instance);
            EXPECT_EQ (instance->registeredTimerPeriods(), withoutEditor) << "once the editor is gone";
        }
    }
}

TEST (ClapHostLoop, OneInstanceDispatchesForEveryInstanceOfAHostThatWatchesNoDescriptor)
{
    std::vector<HostedInstance> instances;

    for (int i = 0; i < 3; ++i)
        instances.push_back (makeInstance (optionsFor (everyHostLoop[1])));

    const auto timersOf = [&] (size_t index) { return instances[index]->registeredTimerPeriods(); };
    // Returns the index of the first instance that holds a timer, or instances.size() when none
    // does.
    const auto carrier = [&]
    {
        return static_cast<size_t> (std::find_if (instances.begin(), instances.end(), [] (const auto& instance)
                                                  { return instance->registeredTimers() != 0; })
                                    - instances.begin());
    };
    const auto timersInProcess = [&]
    {
        size_t count = 0;

        for (const auto& instance : instances)
            count += instance->registeredTimers();

        return count;
    };

    // Three instances share one message timer in the process.
    ASSERT_EQ (timersInProcess(), 1u);
    const auto first = carrier();
    // The next instance round from the carrier, so it is never the carrier itself.
    const auto other = (first + 1) % instances.size();
    ASSERT_TRUE (createEditor (*instances[other]));
    // The editor's instance gets the quick timer, while the carrier keeps the message timer.
    EXPECT_EQ (timersOf (other), periods ({ editorTimerMs }));
    EXPECT_EQ (timersOf (first), periods ({ messageTimerMs }));
    destroyEditor (*instances[other]);
    // Once the editor is gone, only the message timer is left.
    EXPECT_EQ (timersInProcess(), 1u);

    // When the instance that carries it goes, another takes it on, and the messages still run.
    instances.erase (instances.begin() + static_cast<std::ptrdiff_t> (first));
    // Erasing the carrier destroyed it, and one of the two instances left now carries the message
    // timer.
    ASSERT_EQ (timersInProcess(), 1u);
    EXPECT_EQ (timersOf (carrier()), periods ({ messageTimerMs }));

    std::atomic<bool> ran { false };
    juce::MessageManager::callAsync ([&] { ran = true; });
    // Pumping the new carrier's loop still runs a posted message.
    EXPECT_TRUE (pumpUntil (*instances[carrier()], [&] { return ran.load(); }));
}

// The editor's timer runs the main-thread work while it exists; from then on the host's callback
// does, starting with whatever the timer had not come round to when the editor went.
TEST (ClapHostLoop, WorkForTheMainThreadStillReachesTheHostAndEditorOnceTheEditorIsGone)
{
    // Runs for each kind of host loop.
    for (const auto& loop : everyHostLoop)
    {
        SCOPED_TRACE (loop.name);
        auto instance = makeInstance (optionsFor (loop));
        auto& processor = *ClapTestProcessor::latest();
        ASSERT_TRUE (instance->activate (48000.0, 64));

        struct Listener final : juce::AudioProcessorParameter::Listener
        {
            std::atomic<int> changes { 0 };
            void parameterValueChanged (int, float) override { ++changes; }
            void parameterGestureChanged (int, bool) override {}
        } listener;

        processor.invert().addListener (&listener);
        ASSERT_TRUE (createEditor (*instance));
        // A host change in a block, made while the editor and its timer exist.
        renderConstant (*instance, 0.5f, 64, 2, 2, { { 0, parameterId (*instance, "Invert"), 1.0 } });
        // The editor is destroyed right away, possibly before its timer has delivered the change.
        destroyEditor (*instance);
        // The listener must still hear the change, through the host's callback.
        EXPECT_TRUE (pumpUntil (*instance, [&] { return listener.changes.load() > 0; }))
            << "the host's change made while the editor existed";
        processor.invert().removeListener (&listener);

        // Both the dirty mark and the restart need main-thread work after the editor has gone.
        processor.setNote ("changed");
        EXPECT_TRUE (pumpUntil (*instance, [&] { return instance->requests().dirtyMarks > 0; }));
        // The instance is active, so a latency change asks for a restart.
        processor.setLatencySamples (32);
        EXPECT_TRUE (pumpUntil (*instance, [&] { return instance->requests().restarts > 0; }));
    }
}

// Editor ----------------------------------------------------------------------------------------

TEST (ClapGui, EmbedsTheEditorWithItsSizeScaleAndAspectRatio)
{
    auto instance = makeInstance();
    const auto& plugin = instance->plugin();
    const auto* gui = instance->extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    // Only the embedded X11 editor is offered; a floating window and Wayland are refused.
    EXPECT_TRUE (gui->is_api_supported (&plugin, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (&plugin, "x11", true));
    EXPECT_FALSE (gui->is_api_supported (&plugin, "wayland", false));
    EXPECT_FALSE (gui->create (&plugin, "x11", true));

    uint32_t width = 0, height = 0;
    EXPECT_FALSE (gui->get_size (&plugin, &width, &height)) << "no editor yet";
    ASSERT_TRUE (gui->create (&plugin, "x11", false));
    ASSERT_TRUE (gui->set_scale (&plugin, 1.0));
    ASSERT_TRUE (gui->get_size (&plugin, &width, &height));
    // At scale 1 the editor is 515 by 250.
    EXPECT_EQ (width, 515u);
    EXPECT_EQ (height, 250u);
    EXPECT_TRUE (gui->can_resize (&plugin));

    clap::clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (&plugin, &hints));
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    // 515:250 reduced by their common factor of 5 is 103:50.
    EXPECT_EQ (hints.aspect_ratio_width, 103u);
    EXPECT_EQ (hints.aspect_ratio_height, 50u);

    uint32_t w = 1000, h = 1000;
    ASSERT_TRUE (gui->adjust_size (&plugin, &w, &h));
    // A 1000 by 1000 request is adjusted to keep 103/50 = 2.06.
    EXPECT_NEAR (static_cast<double> (w) / h, 2.06, 0.01);
    EXPECT_TRUE (gui->set_size (&plugin, w, h));
    ASSERT_TRUE (gui->get_size (&plugin, &width, &height));
    EXPECT_EQ (width, w);
    EXPECT_EQ (height, h);

    // A size the editor chooses by itself is asked of the host.
    const auto resizesBefore = instance->resizeRequests().size();
    // 618 by 300 is 1.2 times 515 by 250, so the ratio is the same.
    ClapTestProcessor::latest()->getActiveEditor()->setSize (618, 300);
    ASSERT_GT (instance->resizeRequests().size(), resizesBefore);
    EXPECT_EQ (instance->resizeRequests().back(), std::make_pair (618u, 300u));

    // A size the host sets is not asked back of it, so the last request is still the editor's own.
    ASSERT_TRUE (gui->set_size (&plugin, 515, 250));
    EXPECT_EQ (instance->resizeRequests().back(), std::make_pair (618u, 300u)) << "the host's own resize is not echoed";
    ASSERT_TRUE (gui->set_scale (&plugin, 2.0));
    ASSERT_TRUE (gui->get_size (&plugin, &width, &height));
    // Scale 2 doubles 515 by 250 to 1030 by 500.
    EXPECT_EQ (width, 1030u);
    EXPECT_EQ (height, 500u);
    // A scale of zero is refused.
    EXPECT_FALSE (gui->set_scale (&plugin, 0.0));

    gui->destroy (&plugin);
    // With no editor there is no size to report.
    EXPECT_FALSE (gui->get_size (&plugin, &width, &height));
    EXPECT_TRUE (gui->create (&plugin, "x11", false)) << "an editor can be built again";
    gui->destroy (&plugin);
}

namespace
{
/** An editor where the host offers no timer: our own message thread runs it. */
struct EditorOnOurOwnThread
{
    // Builds an editor at scale 1 in a host that offers no timer.
    EditorOnOurOwnThread()
    {
        EXPECT_TRUE (gui->create (&plugin, "x11", false));
        EXPECT_TRUE (gui->set_scale (&plugin, 1.0));
    }

    // The editor is destroyed here, before the members, so the instance is still alive when
    // gui->destroy runs.
    ~EditorOnOurOwnThread() { gui->destroy (&plugin); }

    static host::HostOptions withoutHostTimer()
    {
        host::HostOptions options;
        options.timerSupport = false;
        return options;
    }

    // instance is declared first, so it exists when plugin and gui are bound to it in the lines
    // below.
    HostedInstance instance { makeInstance (withoutHostTimer()) };
    const clap::clap_plugin& plugin = instance->plugin();
    const clap::clap_plugin_gui* gui = instance->extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
};
} // namespace

// Without a host timer our own thread runs the editor, while the host's main thread waits for it
// in each gui call: a host whose request_resize waits for its main thread must not be asked from
// ours.
TEST (ClapGui, AResizeTheEditorAsksForOnOurOwnThreadReachesTheHostOnItsMainThread)
{
    EditorOnOurOwnThread editor;
    auto& instance = editor.instance;
    const auto& plugin = editor.plugin;
    const auto* gui = editor.gui;

    // The resize is asked from our own message thread.
    juce::MessageManager::callAsync ([] { ClapTestProcessor::latest()->getActiveEditor()->setSize (618, 300); });
    uint32_t width = 0, height = 0;
    // A gui call from the host's main thread, which waits on our thread while the request is
    // pending.
    EXPECT_TRUE (gui->get_size (&plugin, &width, &height));

    // The request reaches the host once its main loop runs.
    EXPECT_TRUE (pumpUntil (*instance, [&] { return ! instance->resizeRequests().empty(); }, 3000));
    // The request came on the host's main thread, in its callback, and not while that thread was
    // waiting in a gui call.
    EXPECT_EQ (instance->unservedResizeRequests(), 0) << "the host's main thread never waited for itself";
    ASSERT_EQ (instance->resizeRequests().size(), 1u);
    EXPECT_EQ (instance->resizeRequests().back(), std::make_pair (618u, 300u));
}

// The request waits on the host's main thread until its callback: what the host did meanwhile
// (its own size, another editor) must not be undone by a request for the size the editor had.
TEST (ClapGui, AResizeRequestTheHostOvertookIsNotSent)
{
    struct Case
    {
        const char* name;
        std::function<void (const clap::clap_plugin_gui&, const clap::clap_plugin&)> overtake;
    };

    // The host can overtake a pending request by resizing the editor itself, by destroying it, or
    // by putting a new editor in its place.
    const Case cases[] {
        { "set_size", [] (const auto& gui, const auto& plugin) { EXPECT_TRUE (gui.set_size (&plugin, 1030, 500)); } },
        { "destroy", [] (const auto& gui, const auto& plugin) { gui.destroy (&plugin); } },
        { "destroy and create", [] (const auto& gui, const auto& plugin)
          {
              gui.destroy (&plugin);
              EXPECT_TRUE (gui.create (&plugin, "x11", false));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorOnOurOwnThread editor;
        auto& instance = editor.instance;

        // Asked on our own message thread; the host's main loop does not run meanwhile.
        const auto callbacksBefore = instance->requests().callbacks.load();
        // The host's loop is not run here, so the request stays pending.
        juce::MessageManager::callAsync ([] { ClapTestProcessor::latest()->getActiveEditor()->setSize (618, 300); });
        const auto deadline = juce::Time::getMillisecondCounter() + 3000;

        // Polls for the editor's call for up to three seconds, sleeping 2 ms between looks.
        while (instance->requests().callbacks.load() == callbacksBefore && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);

        // The editor's request asked for the host's callback.
        ASSERT_GT (instance->requests().callbacks.load(), callbacksBefore) << "the editor asked";

        // The host acts before its callback runs.
        c.overtake (*editor.gui, editor.plugin);
        // Now the callback runs, and the stale 618 by 300 request must not be sent.
        runHostFor (*instance, 300);
        EXPECT_TRUE (instance->resizeRequests().empty()) << "sent " << instance->resizeRequests().front().first << " x "
                                                         << instance->resizeRequests().front().second;
    }
}

// CLAP's order is adjust_size, then set_size with its answer: a host that keeps it is never
// refused, whichever side of its request leads and at whatever scale.
TEST (ClapGui, EverySizeAdjustSizeOffersIsTakenExactlyBySetSize)
{
    auto instance = makeInstance();
    const auto& plugin = instance->plugin();
    const auto* gui = instance->extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (&plugin, "x11", false));

    // Narrow, wide and tall requests, and those beyond the limits, from every size the editor
    // starts at: the constrainer lets the current shape choose which side leads.
    std::vector<uint32_t> widths { 1, 2, 5000 }, heights { 1, 2, 5000 };

    // Widths from 90 to 2300 in steps of 13 are 171 values, or 174 with 1, 2 and 5000. Heights
    // from 40 to 1140 in steps of 11 are 101, or 104 with the extras. That makes 18096 pairs per
    // scale.
    for (uint32_t width = 90; width <= 2300; width += 13)
        widths.push_back (width);

    for (uint32_t height = 40; height <= 1150; height += 11)
        heights.push_back (height);

    // Fractional scales, where the editor's pixels and physical pixels round against each other.
    for (const double scale : { 1.0, 1.25, 1.5, 2.0 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        ASSERT_TRUE (gui->set_scale (&plugin, scale));
        int refused = 0, changed = 0;
        std::string firstFault;

        for (const auto askedWidth : widths)
        {
            for (const auto askedHeight : heights)
            {
                uint32_t width = askedWidth, height = askedHeight;
                // adjust_size must answer every request.
                ASSERT_TRUE (gui->adjust_size (&plugin, &width, &height));
                // An accepted size becomes the current one, so each request starts from the shape
                // the previous answer left.
                const bool taken = gui->set_size (&plugin, width, height);
                uint32_t nowWidth = 0, nowHeight = 0;
                ASSERT_TRUE (gui->get_size (&plugin, &nowWidth, &nowHeight));
                // Each pair is either refused, taken but reported at another size, or fine.
                const auto fault = ! taken ? &refused : (nowWidth != width || nowHeight != height) ? &changed : nullptr;

                // Keeps the text of the first fault only, whichever of the two counters it came
                // from.
                if (fault != nullptr && ++*fault == 1 && firstFault.empty())
                    firstFault = std::to_string (askedWidth) + " x " + std::to_string (askedHeight) + " adjusted to "
                               + std::to_string (width) + " x " + std::to_string (height) + " became "
                               + std::to_string (nowWidth) + " x " + std::to_string (nowHeight);
            }
        }

        EXPECT_EQ (refused, 0) << "first: " << firstFault;
        EXPECT_EQ (changed, 0) << "first: " << firstFault;
    }

    gui->destroy (&plugin);
}

// Whatever a host sends, each call answers at once: what the editor cannot take is refused and
// changes nothing, and adjust_size still offers the nearest size the editor takes.
TEST (ClapGui, HostileSizesAndScalesAreAnsweredAtOnceAndRefusedWithoutAChange)
{
    auto instance = makeInstance();
    const auto& plugin = instance->plugin();
    const auto* gui = instance->extension<clap::clap_plugin_gui> (clap::CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (&plugin, "x11", false));

    // The test editor's limits, in its own pixels.
    constexpr int minimumWidth = 257, minimumHeight = 125, maximumWidth = 2060, maximumHeight = 1000;

    // int's maximum as an unsigned length, the edge of what fits the editor's int sizes.
    constexpr uint32_t intMax = std::numeric_limits<int>::max();
    // Zero, one, the neighbours of int's maximum, and the largest uint32_t.
    const uint32_t hostileLengths[] { 0, 1, intMax - 1, intMax, std::numeric_limits<uint32_t>::max() };
    // Tiny, huge and denormal scales, NaN, both infinities, a negative scale and both zeros.
    const double hostileScales[] { 1e-6, 1e-300, 1e6, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), -1.0, -0.0, 0.0 };

    // Ends the run if any call below takes ten seconds without returning.
    HangWatch watch (std::chrono::seconds (10));
    const auto text = [] (double scale)
    {
        char printed[32];
        std::snprintf (printed, sizeof (printed), "%g", scale);
        return std::string (printed);
    };
    const auto currentSize = [&]
    {
        std::pair<uint32_t, uint32_t> size;
        EXPECT_TRUE (gui->get_size (&plugin, &size.first, &size.second));
        return size;
    };

    for (const double scale : { 1.0, 0.5, 4.0 })
    {
        SCOPED_TRACE ("scale " + text (scale));
        ASSERT_TRUE (gui->set_scale (&plugin, scale));
        // An editor length in physical pixels at this scale. For example, 257 at 0.5 gives lround
        // (128.5) = 129.
        const auto shown = [scale] (int editorLength) { return static_cast<uint32_t> (std::lround (editorLength * scale)); };
        // Allows one editor pixel, which is scale physical pixels, plus half a pixel for rounding;
        // at scale 4 the tolerance is 4.5.
        const auto withinAnEditorPixel = [scale] (uint32_t physical, int editorLength)
        { return std::abs (physical - editorLength * scale) <= scale + 0.5; };
        const auto [usualWidth, usualHeight] = currentSize();

        // Each hostile length on either side, beside another or beside a usual one.
        std::vector<uint32_t> widths (std::begin (hostileLengths), std::end (hostileLengths));
        std::vector<uint32_t> heights = widths;
        widths.push_back (usualWidth);
        heights.push_back (usualHeight);

        for (const auto askedWidth : widths)
        {
            for (const auto askedHeight : heights)
            {
                // The usual pair is a valid size and would be accepted, so it is skipped.
                if (askedWidth == usualWidth && askedHeight == usualHeight)
                    continue;

                const auto asked = std::to_string (askedWidth) + " x " + std::to_string (askedHeight);
                SCOPED_TRACE (asked);
                watch.nowCalling ("set_size and adjust_size of " + asked + " at scale " + text (scale));
                const auto before = currentSize();
                // Every other pair has at least one hostile side: 0 and 1 are below the minimum at
                // these scales, and the rest are above the maximum. Refusing such a size must
                // leave the current size unchanged.
                EXPECT_FALSE (gui->set_size (&plugin, askedWidth, askedHeight));
                EXPECT_EQ (currentSize(), before);

                uint32_t width = askedWidth, height = askedHeight;
                // Even for hostile requests, adjust_size answers with the nearest size the editor
                // takes.
                ASSERT_TRUE (gui->adjust_size (&plugin, &width, &height));
                SCOPED_TRACE ("adjusted to " + std::to_string (width) + " x " + std::to_string (height));
                // The answer lies within the editor's limits, as shown at this scale.
                EXPECT_GE (width, shown (minimumWidth));
                EXPECT_LE (width, shown (maximumWidth));
                EXPECT_GE (height, shown (minimumHeight));
                EXPECT_LE (height, shown (maximumHeight));
                EXPECT_TRUE (gui->set_size (&plugin, width, height));
                EXPECT_EQ (currentSize(), std::make_pair (width, height));

                // The aspect ratio may round one side to the next length of the editor's.
                if (askedWidth <= 1 && askedHeight <= 1)
                {
                    // With both sides at most 1, the answer is the editor's smallest size.
                    EXPECT_TRUE (withinAnEditorPixel (width, minimumWidth) && withinAnEditorPixel (height, minimumHeight)) << "its smallest";
                }

                // With both sides at or beyond int's limit, the answer is the editor's largest
                // size.
                if (askedWidth >= intMax - 1 && askedHeight >= intMax - 1)
                {
                    EXPECT_TRUE (withinAnEditorPixel (width, maximumWidth) && withinAnEditorPixel (height, maximumHeight)) << "its largest";
                }
            }
        }

        // A refused scale leaves the one set before in effect.
        for (const double hostileScale : hostileScales)
        {
            SCOPED_TRACE ("hostile scale " + text (hostileScale));
            watch.nowCalling ("set_scale of " + text (hostileScale) + " after " + text (scale));
            const auto before = currentSize();
            // The hostile scale is refused, and the scale set before stays in effect.
            ASSERT_FALSE (gui->set_scale (&plugin, hostileScale));
            // The size is unchanged by the refused scale.
            EXPECT_EQ (currentSize(), before);
        }
    }

    gui->destroy (&plugin);
}
} // namespace tolvane::test
