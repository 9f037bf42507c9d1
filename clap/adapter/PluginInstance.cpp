/*
 * Implements each host call on one plug-in instance. init builds the processor and its helpers
 * (parameter table, layouts, notifier, editor host) and an event loop. activate prepares the
 * processor and renderer, then sets the active flag that process and deactivate check; process
 * renders each block in pieces split at the parameter events. Audio-thread calls take the
 * processor's callback lock for a bounded wait only; if the lock is still held, the block becomes
 * silence or the reset is deferred. Main-thread calls that reach the processor or the editor run
 * inside a MessageThreadAccess scope. The notifier carries changes back to the host: each block
 * queues output events and requests main-thread work, which onMainThread, flush or the event loop
 * later run.
 */
#include "PluginInstance.h"

#include "../PluginIdentity.h"
#include "CallbackLockGuard.h"
#include "HostExtensions.h"
#include "MessageThreadAccess.h"
#include "StateStreams.h"

#include <cmath>
#include <limits>

namespace halvex::clap
{
namespace
{
// How long the audio thread may wait for a short main-thread operation (a state save) to release
// the processor: a quarter of the block, never more than a millisecond.
double lockWaitBudgetMs (double sampleRate, uint32_t frames)
{
    // Worked example: at 48000 Hz and 512 frames a quarter block is 0.25 * 1000 * 512 / 48000 ≈
    // 2.67 ms, capped to 1 ms; at 64 frames it is about 0.33 ms. The jmax keeps a zero or negative
    // rate from dividing by zero, and zero frames give a zero budget.
    return juce::jmin (1.0, 0.25 * 1000.0 * frames / juce::jmax (1.0, sampleRate));
}
} // namespace

// The C object is filled here, but the processor and every helper stay null until init, and until
// then findExtension hands out no extension tables.
PluginInstance::PluginInstance (const clap_host& hostToUse, const clap_plugin_descriptor& descriptor)
    : host (hostToUse)
{
    fillPluginObject (plugin, *this, descriptor);
}

PluginInstance::~PluginInstance()
{
    {
        // Teardown runs inside the access scope because the editor host, notifier and processor
        // all reach JUCE. The editor host and notifier go first since both were built on the
        // processor, and the notifier also on the parameter table.
        const MessageThreadAccess access;
        editorHost.reset();
        notifier.reset();

        if (processor != nullptr)
        {
            // Resources are released here only if the host never deactivated; deactivate clears
            // the flag itself when it releases them.
            if (active.load())
                processor->releaseResources();

            // The processor holds a pointer to the member playHead given in init, so that pointer
            // is cleared before the processor is deleted.
            processor->setPlayHead (nullptr);
        }

        processor.reset();
    }

    // Outside the lock: this may stop our own message thread.
    eventLoop.reset();
}

bool PluginInstance::init()
{
    // A second init is a no-op that reports success.
    if (processor != nullptr)
        return true;

    // The host's track-info interface is looked up under the current id first and the
    // compatibility id second; if both give null, trackInfoChanged does nothing.
    hostTrackInfo = hostExtension<clap_host_track_info> (host, CLAP_EXT_TRACK_INFO);

    if (hostTrackInfo == nullptr)
        hostTrackInfo = hostExtension<clap_host_track_info> (host, CLAP_EXT_TRACK_INFO_COMPAT);

    // The event loop is built before the processor and outside the access scope; its callback runs
    // runMainThreadWork, which does nothing until the notifier exists.
    eventLoop = std::make_unique<HostEventLoop> (host, *runtime, [this] { runMainThreadWork(); });

    const MessageThreadAccess access;

    // Any exception from the factory turns into a failed init, so nothing escapes to the host
    // here.
    try
    {
        processor.reset (createPluginFilter());
    }
    catch (...)
    {
        processor.reset();
    }

    if (processor == nullptr)
        return false;

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->setPlayHead (&playHead);
    // Order matters: the parameter table must exist before the notifier that takes it. The
    // listener cast is needed because this class inherits EditorHost::Listener privately.
    parameters = std::make_unique<ParameterTable> (*processor);
    layouts = std::make_unique<AudioLayouts> (*processor);
    notifier = std::make_unique<HostNotifier> (host, *processor, *parameters);
    editorHost = std::make_unique<EditorHost> (*processor, host, static_cast<EditorHost::Listener&> (*this));
    // Pushes the host's current track name and colour to the new processor.
    trackInfoChanged();
    return true;
}

bool PluginInstance::activate (double newSampleRate, uint32_t, uint32_t newMaxFrames)
{
    // Rejects a second activation and a rate that is zero, negative or NaN (the negated comparison
    // is true for NaN). It also rejects zero frames and a maximum that would not fit the int block
    // size JUCE takes.
    if (processor == nullptr || active.load() || ! (newSampleRate > 0.0) || newMaxFrames == 0
        || newMaxFrames > static_cast<uint32_t> (std::numeric_limits<int>::max()))
        return false;

    const MessageThreadAccess access;
    sampleRate = newSampleRate;
    maxFrames = newMaxFrames;
    const auto blockSize = static_cast<int> (newMaxFrames);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    playHead.setSampleRate (sampleRate);
    // The renderer is sized to the processor's channel counts at this moment; selectLayout refuses
    // changes while active, so these counts hold until deactivate.
    renderer.prepare (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels(), blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    // The flag is set only after everything is prepared, so process, which checks it first, never
    // meets a half-prepared processor or renderer.
    active.store (true);
    return true;
}

void PluginInstance::deactivate()
{
    // exchange makes repeated or concurrent deactivations release resources only once; process
    // returns CLAP_PROCESS_ERROR as soon as the flag drops.
    if (processor == nullptr || ! active.exchange (false))
        return;

    const MessageThreadAccess access;
    // Any gestures the notifier still has open are ended before the processor's resources go.
    notifier->endOpenGestures();
    processor->releaseResources();
}

void PluginInstance::reset()
{
    if (processor == nullptr)
        return;

    // The wait budget uses maxFrames, the largest block announced at activation; before the first
    // activate this is 0, which gives a budget of 0 ms.
    const CallbackLockGuard guard (processor->getCallbackLock(), processor->isNonRealtime(), lockWaitBudgetMs (sampleRate, maxFrames));

    // A reset that meets a state load holding the processor is not lost: the next block that
    // gets hold of the processor performs it before it renders.
    if (guard.isLocked())
        processor->reset();
    else
        resetPending.store (true);
}

clap_process_status PluginInstance::process (const clap_process& data)
{
    if (processor == nullptr || ! active.load())
        return CLAP_PROCESS_ERROR;

    // Denormals are flushed for the whole call, event handling included.
    const juce::ScopedNoDenormals noDenormals;
    // Events queued since the last block go out first, then the playhead takes this block's
    // transport before anything renders.
    notifier->beginProcess();
    notifier->sendQueuedEvents (data.out_events);
    playHead.update (data.transport);

    // A block the renderer rejects still closes the notifier's process bracket, so beginProcess
    // and endProcess stay paired.
    if (! renderer.beginBlock (data))
    {
        notifier->endProcess();
        return CLAP_PROCESS_ERROR;
    }

    const auto frames = data.frames_count;
    const CallbackLockGuard guard (processor->getCallbackLock(), processor->isNonRealtime(), lockWaitBudgetMs (sampleRate, frames));
    // A held lock or a suspended processor still lets the events below be applied; only the audio
    // is replaced by silence.
    const bool canRender = guard.isLocked() && ! processor->isSuspended();

    // A reset deferred by reset() is consumed only while the lock is held, and before any
    // rendering.
    if (guard.isLocked() && resetPending.exchange (false))
        processor->reset();

    // Parameter changes take effect at their own frames: the block is split at each event.
    uint32_t position = 0;
    const auto* in = data.in_events;
    // A null event list or a null size function counts as no events.
    const auto count = in != nullptr && in->size != nullptr ? in->size (in) : 0u;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);

        if (header == nullptr)
            continue;

        // Times past the block are clamped to its end, and the jmax below keeps position from
        // moving backwards, so an out-of-order event is applied at the current position. Example
        // with 256 frames and events at 0, 100, 100 and 300: nothing renders before the first,
        // frames 0-99 before the second, nothing before the third, frames 100-255 before the
        // fourth, and the final call gets 0 frames.
        const auto time = juce::jmin (header->time, frames);

        if (time > position && canRender)
            renderer.render (*processor, position, time - position);

        position = juce::jmax (position, time);
        applyInputEvent (*header);
    }

    if (canRender)
        renderer.render (*processor, position, frames - position);
    else
        renderer.silence();

    // Anything queued while the block ran goes to this block's output list.
    notifier->sendQueuedEvents (data.out_events);
    notifier->endProcess();
    notifier->requestMainThreadWork();
    return CLAP_PROCESS_CONTINUE;
}

void PluginInstance::applyInputEvent (const clap_event_header& header) noexcept
{
    // Only core-space parameter-value events large enough to read as clap_event_param_value are
    // applied; all others, and ids the table does not know, are ignored.
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_PARAM_VALUE
        || header.size < sizeof (clap_event_param_value))
        return;

    const auto& event = reinterpret_cast<const clap_event_param_value&> (header);

    if (const auto* entry = parameters->find (event.param_id))
    {
        // Only the value changes here; listeners hear of it later on the main thread.
        entry->parameter->setValue (ParameterTable::toNormalised (*entry, event.value));
        notifier->hostChangedParameter (entry->index);
    }
}

void PluginInstance::flush (const clap_input_events* in, const clap_output_events* out)
{
    if (processor == nullptr)
        return;

    // Events are applied the same way as in process, but no audio is rendered.
    const auto count = in != nullptr && in->size != nullptr ? in->size (in) : 0u;

    for (uint32_t i = 0; i < count; ++i)
        if (const auto* header = in->get (in, i))
            applyInputEvent (*header);

    notifier->sendQueuedEvents (out);

    // CLAP calls flush on the audio thread while the plug-in is active and on the main thread
    // otherwise. In the first case the main-thread work is only requested; in the second it runs
    // here at once.
    if (active.load())
    {
        notifier->requestMainThreadWork();
    }
    else
    {
        const MessageThreadAccess access;
        runMainThreadWork();
    }
}

void PluginInstance::onMainThread()
{
    // Null until init succeeds, and init builds the editor host along with the notifier, so
    // editorHost is non-null past this check.
    if (notifier == nullptr)
        return;

    // Outside our hold on the message thread: a host may answer with set_size at once.
    editorHost->sendPendingResizeRequest();

    const MessageThreadAccess access;
    notifier->callbackArrived (active.load());
}

void PluginInstance::runMainThreadWork()
{
    if (notifier != nullptr)
        notifier->runMainThreadWork (active.load());
}

void PluginInstance::editorExistenceChanged (bool exists)
{
    // The event loop learns whether an editor exists, then the notifier learns whether the loop's
    // timer now runs main-thread work.
    eventLoop->editorExistenceChanged (exists);
    notifier->setHostRunsMainThreadWork (eventLoop->timerRunsMainThreadWork());
}

void PluginInstance::editorWithdrawn()
{
    // Any gestures still open are ended once the editor is withdrawn.
    notifier->endOpenGestures();
}

// Parameters, layouts, state -----------------------------------------------------------------

bool PluginInstance::describeParameter (uint32_t index, clap_param_info& info) const
{
    // Returns false before init or for an index out of range. The bypass flag is set when the
    // entry's parameter is the processor's bypass parameter.
    const auto* entry = parameters != nullptr ? parameters->at (index) : nullptr;

    if (entry == nullptr)
        return false;

    parameters->describe (*entry, entry->parameter == processor->getBypassParameter(), info);
    return true;
}

bool PluginInstance::selectLayout (clap_id id)
{
    const auto* layout = layouts != nullptr ? layouts->find (id) : nullptr;

    // Layouts cannot change while active, because the renderer was prepared for the channel counts
    // in force at activation.
    if (layout == nullptr || active.load())
        return false;

    const MessageThreadAccess access;
    return layouts->apply (*layout);
}

uint32_t PluginInstance::countPorts (bool isInput) const
{
    clap_audio_port_info info;
    // Each direction has at most one port: 1 when the processor can describe it, 0 otherwise.
    return processor != nullptr && AudioLayouts::describePort (*processor, isInput, info) ? 1u : 0u;
}

bool PluginInstance::describePort (uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    return processor != nullptr && index == 0 && AudioLayouts::describePort (*processor, isInput, info);
}

bool PluginInstance::saveState (const clap_ostream& stream)
{
    if (processor == nullptr)
        return false;

    juce::MemoryBlock block;
    {
        const MessageThreadAccess access;
        // Only the serialising call runs inside the access scope; writing to the host's stream
        // happens after the scope ends.
        processor->getStateInformation (block);
    }
    return writeWholeBlock (stream, block);
}

bool PluginInstance::loadState (const clap_istream& stream)
{
    juce::MemoryBlock block;

    // An empty stream counts as a failed load. readWholeStream caps the size at
    // maxStateStreamBytes, so the int cast below cannot overflow.
    if (processor == nullptr || ! readWholeStream (stream, block) || block.getSize() == 0)
        return false;

    // The host reads the restored values itself once the load returns: a rescan or gestures
    // from in here would show it its own load as the user's edit (a project marked modified).
    const MessageThreadAccess access;
    const HostNotifier::ScopedHostStateLoad hostsOwnLoad (*notifier);
    const auto size = static_cast<int> (block.getSize());

    // A processor that implements ValidatingStateLoader decides the result; for any other
    // processor the load is taken to have succeeded.
    if (auto* validating = dynamic_cast<ValidatingStateLoader*> (processor.get()))
        return validating->loadStateIfValid (block.getData(), size);

    processor->setStateInformation (block.getData(), size);
    return true;
}

// Latency, tail, render, track info, timers --------------------------------------------------

uint32_t PluginInstance::getLatency()
{
    // A negative latency from the notifier is reported as 0.
    return notifier != nullptr ? static_cast<uint32_t> (juce::jmax (0, notifier->latencyForHost())) : 0u;
}

uint32_t PluginInstance::getTail() const
{
    constexpr auto infinite = static_cast<uint32_t> (std::numeric_limits<int32_t>::max());

    if (processor == nullptr)
        return 0;

    // Example: a 0.5 s tail at 48000 Hz is 24000 samples, and fractions round up. NaN or
    // non-positive values give 0. Anything at or above INT32_MAX, an infinite tail included, is
    // reported as INT32_MAX, the value named infinite above.
    const auto samples = processor->getTailLengthSeconds() * sampleRate;

    if (std::isnan (samples) || samples <= 0.0)
        return 0;

    return samples >= static_cast<double> (infinite) ? infinite : static_cast<uint32_t> (std::ceil (samples));
}

void PluginInstance::setRenderMode (clap_plugin_render_mode mode)
{
    // Any mode other than offline means realtime; the C table has already rejected unknown modes.
    if (processor != nullptr)
        processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
}

void PluginInstance::trackInfoChanged()
{
    if (processor == nullptr || hostTrackInfo == nullptr || hostTrackInfo->get == nullptr)
        return;

    clap_track_info info {};

    // If the host fails to fill the struct, the processor's track properties stay unchanged.
    if (! hostTrackInfo->get (&host, &info))
        return;

    juce::AudioProcessor::TrackProperties properties;

    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_NAME) != 0)
    {
        // The last byte is forced to NUL, so a name the host left unterminated cannot make the
        // UTF-8 read run past the buffer.
        info.name[CLAP_NAME_SIZE - 1] = '\0';
        properties.name = juce::String::fromUTF8 (info.name);
    }

    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_COLOR) != 0)
        properties.colour = juce::Colour (info.color.red, info.color.green, info.color.blue, info.color.alpha);

    const MessageThreadAccess access;
    processor->updateTrackProperties (properties);
}

void PluginInstance::onTimer (clap_id id)
{
    // Timers and descriptors that arrive before init are dropped.
    if (eventLoop != nullptr)
        eventLoop->onTimer (id);
}

void PluginInstance::onFileDescriptor (int fd)
{
    if (eventLoop != nullptr)
        eventLoop->onFileDescriptor (fd);
}
} // namespace halvex::clap
