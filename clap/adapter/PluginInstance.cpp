#include "PluginInstance.h"

#include "../PluginIdentity.h"
#include "CallbackLockGuard.h"
#include "HostExtensions.h"
#include "StateStreams.h"

#include <cmath>
#include <limits>

namespace halvex::clap
{
namespace
{
/** Main-thread calls touch JUCE objects that belong to the message thread. When our own thread
    dispatches JUCE's messages, the host's main thread locks it out for the duration. */
struct MessageThreadAccess
{
    juce::MessageManagerLock lock;
};

// How long the audio thread may wait for a short main-thread operation (a state save) to release
// the processor: a quarter of the block, never more than a millisecond.
double lockWaitBudgetMs (double sampleRate, uint32_t frames)
{
    return juce::jmin (1.0, 0.25 * 1000.0 * frames / juce::jmax (1.0, sampleRate));
}
} // namespace

class PluginInstance::ScopedForwardingSuppression
{
public:
    explicit ScopedForwardingSuppression (PluginInstance& ownerToUse) : owner (ownerToUse)
    {
        owner.suppressedThread.store (juce::Thread::getCurrentThreadId());
    }

    ~ScopedForwardingSuppression() { owner.suppressedThread.store (nullptr); }

private:
    PluginInstance& owner;
};

PluginInstance::PluginInstance (const clap_host& hostToUse, const clap_plugin_descriptor& descriptor)
    : host (hostToUse)
{
    fillPluginObject (plugin, *this, descriptor);
}

PluginInstance::~PluginInstance()
{
    {
        const MessageThreadAccess access;
        editorHost.reset();

        if (processor != nullptr)
        {
            processor->removeListener (this);

            if (active.load())
                processor->releaseResources();

            processor->setPlayHead (nullptr);
        }

        processor.reset();
    }

    // Outside the lock: this may stop our own message thread.
    eventLoop.reset();
}

bool PluginInstance::init()
{
    if (processor != nullptr)
        return true;

    hostParams = hostExtension<clap_host_params> (host, CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state> (host, CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency> (host, CLAP_EXT_LATENCY);
    hostTrackInfo = hostExtension<clap_host_track_info> (host, CLAP_EXT_TRACK_INFO);

    if (hostTrackInfo == nullptr)
        hostTrackInfo = hostExtension<clap_host_track_info> (host, CLAP_EXT_TRACK_INFO_COMPAT);

    eventLoop = std::make_unique<HostEventLoop> (host, *runtime, [this] { runMainThreadWork(); });

    const MessageThreadAccess access;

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
    parameters = std::make_unique<ParameterTable> (*processor);
    layouts = std::make_unique<AudioLayouts> (*processor);
    hostChanged = std::make_unique<HostChangedParameters> (static_cast<int> (parameters->size()));
    editorHost = std::make_unique<EditorHost> (*processor, host);
    processor->addListener (this);
    trackInfoChanged();
    return true;
}

bool PluginInstance::activate (double newSampleRate, uint32_t, uint32_t newMaxFrames)
{
    if (processor == nullptr || active.load() || ! (newSampleRate > 0.0) || newMaxFrames == 0
        || newMaxFrames > static_cast<uint32_t> (std::numeric_limits<int>::max()))
        return false;

    const MessageThreadAccess access;
    sampleRate = newSampleRate;
    maxFrames = newMaxFrames;
    const auto blockSize = static_cast<int> (newMaxFrames);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    playHead.setSampleRate (sampleRate);
    renderer.prepare (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels(), blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    active.store (true);
    return true;
}

void PluginInstance::deactivate()
{
    if (processor == nullptr || ! active.exchange (false))
        return;

    const MessageThreadAccess access;
    processor->releaseResources();
}

void PluginInstance::reset()
{
    if (processor == nullptr)
        return;

    const CallbackLockGuard guard (processor->getCallbackLock(), processor->isNonRealtime(), lockWaitBudgetMs (sampleRate, maxFrames));

    if (guard.isLocked())
        processor->reset();
}

clap_process_status PluginInstance::process (const clap_process& data)
{
    if (processor == nullptr || ! active.load())
        return CLAP_PROCESS_ERROR;

    const juce::ScopedNoDenormals noDenormals;
    processingThread.store (juce::Thread::getCurrentThreadId());

    sendQueuedEvents (data.out_events);
    playHead.update (data.transport);

    if (! renderer.beginBlock (data))
    {
        processingThread.store (nullptr);
        return CLAP_PROCESS_ERROR;
    }

    const auto frames = data.frames_count;
    const CallbackLockGuard guard (processor->getCallbackLock(), processor->isNonRealtime(), lockWaitBudgetMs (sampleRate, frames));
    const bool canRender = guard.isLocked() && ! processor->isSuspended();

    // Parameter changes take effect at their own frames: the block is split at each event.
    uint32_t position = 0;
    const auto* in = data.in_events;
    const auto count = in != nullptr && in->size != nullptr ? in->size (in) : 0u;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);

        if (header == nullptr)
            continue;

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

    sendQueuedEvents (data.out_events);
    processingThread.store (nullptr);
    requestMainThreadWork();
    return CLAP_PROCESS_CONTINUE;
}

void PluginInstance::applyInputEvent (const clap_event_header& header) noexcept
{
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_PARAM_VALUE
        || header.size < sizeof (clap_event_param_value))
        return;

    const auto& event = reinterpret_cast<const clap_event_param_value&> (header);

    if (const auto* entry = parameters->find (event.param_id))
    {
        // Only the value changes here; listeners hear of it later on the main thread.
        entry->parameter->setValue (ParameterTable::toNormalised (*entry, event.value));
        hostChanged->mark (entry->index);
    }
}

void PluginInstance::flush (const clap_input_events* in, const clap_output_events* out)
{
    if (processor == nullptr)
        return;

    const auto count = in != nullptr && in->size != nullptr ? in->size (in) : 0u;

    for (uint32_t i = 0; i < count; ++i)
        if (const auto* header = in->get (in, i))
            applyInputEvent (*header);

    sendQueuedEvents (out);

    if (active.load())
        requestMainThreadWork();
    else
        runMainThreadWork();
}

void PluginInstance::sendQueuedEvents (const clap_output_events* out) noexcept
{
    outgoing.drain ([&] (const OutgoingParameterEvents::Event& queued)
    {
        if (out == nullptr || out->try_push == nullptr)
            return;

        if (queued.kind == OutgoingParameterEvents::Kind::value)
        {
            clap_event_param_value event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = queued.id;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = queued.value;
            out->try_push (out, &event.header);
        }
        else
        {
            clap_event_param_gesture event {};
            const auto type = queued.kind == OutgoingParameterEvents::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                                         : CLAP_EVENT_PARAM_GESTURE_END;
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
            event.param_id = queued.id;
            out->try_push (out, &event.header);
        }
    });
}

void PluginInstance::requestMainThreadWork() noexcept
{
    // A host-driven instance does this work on its timer anyway.
    if (eventLoop != nullptr && eventLoop->isDrivenByHost())
        return;

    const bool hasWork = (hostChanged != nullptr && hostChanged->anyMarked()) || rescanValuesPending.load()
                      || rescanInfoPending.load() || stateDirtyPending.load() || latencyChangedPending.load();

    if (hasWork && host.request_callback != nullptr && ! callbackRequested.exchange (true))
        host.request_callback (&host);
}

void PluginInstance::onMainThread()
{
    callbackRequested.store (false);
    runMainThreadWork();
}

void PluginInstance::runMainThreadWork()
{
    if (processor == nullptr)
        return;

    {
        // The editor hears of host changes here, without them echoing back to the host.
        const ScopedForwardingSuppression suppression (*this);
        hostChanged->forEachMarked ([this] (int index)
        {
            auto* parameter = parameters->at (static_cast<uint32_t> (index))->parameter;
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
        });
    }

    if (hostParams != nullptr && hostParams->rescan != nullptr)
    {
        clap_param_rescan_flags flags = 0;

        if (rescanInfoPending.exchange (false))
            flags |= CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_VALUES;
        if (rescanValuesPending.exchange (false))
            flags |= CLAP_PARAM_RESCAN_VALUES;

        if (flags != 0)
            hostParams->rescan (&host, flags);
    }

    if (stateDirtyPending.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (&host);

    // A bare updateHostDisplay() claims every kind of change; only a real latency change counts.
    if (latencyChangedPending.exchange (false) && processor->getLatencySamples() != reportedLatency)
    {
        reportedLatency = processor->getLatencySamples();

        if (active.load())
        {
            if (host.request_restart != nullptr)
                host.request_restart (&host);
        }
        else if (hostLatency != nullptr && hostLatency->changed != nullptr)
        {
            hostLatency->changed (&host);
        }
    }
}

// Processor listener: changes that start on the plug-in's side travel to the host -------------

bool PluginInstance::isForwardingSuppressed() const noexcept
{
    return juce::Thread::getCurrentThreadId() == suppressedThread.load();
}

void PluginInstance::queueForHost (OutgoingParameterEvents::Kind kind, int index, float normalised)
{
    if (isForwardingSuppressed() || parameters == nullptr)
        return;

    const auto* entry = parameters->at (static_cast<uint32_t> (index));

    if (entry == nullptr)
        return;

    if (! outgoing.push ({ kind, entry->id, ParameterTable::toHostValue (*entry, normalised) }))
    {
        rescanValuesPending.store (true);
        requestMainThreadWork();
        return;
    }

    // Inside process the queue is sent at the end of the block anyway.
    const bool insideProcess = juce::Thread::getCurrentThreadId() == processingThread.load();

    if (! insideProcess && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

void PluginInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    queueForHost (OutgoingParameterEvents::Kind::value, index, newValue);
}

void PluginInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    queueForHost (OutgoingParameterEvents::Kind::gestureBegin, index, 0.0f);
}

void PluginInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueForHost (OutgoingParameterEvents::Kind::gestureEnd, index, 0.0f);
}

void PluginInstance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.parameterInfoChanged)
        rescanInfoPending.store (true);
    if (details.nonParameterStateChanged || details.programChanged)
        stateDirtyPending.store (true);
    if (details.programChanged)
        rescanValuesPending.store (true);
    if (details.latencyChanged)
        latencyChangedPending.store (true);

    requestMainThreadWork();
}

// Parameters, layouts, state -----------------------------------------------------------------

bool PluginInstance::describeParameter (uint32_t index, clap_param_info& info) const
{
    const auto* entry = parameters != nullptr ? parameters->at (index) : nullptr;

    if (entry == nullptr)
        return false;

    parameters->describe (*entry, entry->parameter == processor->getBypassParameter(), info);
    return true;
}

bool PluginInstance::selectLayout (clap_id id)
{
    const auto* layout = layouts != nullptr ? layouts->find (id) : nullptr;

    if (layout == nullptr || active.load())
        return false;

    const MessageThreadAccess access;
    return layouts->apply (*layout);
}

uint32_t PluginInstance::countPorts (bool isInput) const
{
    clap_audio_port_info info;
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
        processor->getStateInformation (block);
    }
    return writeWholeBlock (stream, block);
}

bool PluginInstance::loadState (const clap_istream& stream)
{
    juce::MemoryBlock block;

    if (processor == nullptr || ! readWholeStream (stream, block) || block.getSize() == 0)
        return false;

    bool accepted = true;
    {
        const MessageThreadAccess access;
        // The host restores its own record of the values; it must not hear them as user edits.
        const ScopedForwardingSuppression suppression (*this);
        const auto size = static_cast<int> (block.getSize());

        if (auto* validating = dynamic_cast<ValidatingStateLoader*> (processor.get()))
            accepted = validating->loadStateIfValid (block.getData(), size);
        else
            processor->setStateInformation (block.getData(), size);
    }

    if (accepted && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);

    return accepted;
}

// Latency, tail, render, track info, timers --------------------------------------------------

uint32_t PluginInstance::getLatency()
{
    if (processor == nullptr)
        return 0;

    reportedLatency = processor->getLatencySamples();
    return static_cast<uint32_t> (juce::jmax (0, reportedLatency));
}

uint32_t PluginInstance::getTail() const
{
    constexpr auto infinite = static_cast<uint32_t> (std::numeric_limits<int32_t>::max());

    if (processor == nullptr)
        return 0;

    const auto samples = processor->getTailLengthSeconds() * sampleRate;

    if (std::isnan (samples) || samples <= 0.0)
        return 0;

    return samples >= static_cast<double> (infinite) ? infinite : static_cast<uint32_t> (std::ceil (samples));
}

void PluginInstance::setRenderMode (clap_plugin_render_mode mode)
{
    if (processor != nullptr)
        processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
}

void PluginInstance::trackInfoChanged()
{
    if (processor == nullptr || hostTrackInfo == nullptr || hostTrackInfo->get == nullptr)
        return;

    clap_track_info info {};

    if (! hostTrackInfo->get (&host, &info))
        return;

    juce::AudioProcessor::TrackProperties properties;

    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_NAME) != 0)
    {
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
    if (eventLoop != nullptr)
        eventLoop->onTimer (id);
}

void PluginInstance::onFileDescriptor (int fd)
{
    if (eventLoop != nullptr)
        eventLoop->onFileDescriptor (fd);
}
} // namespace halvex::clap
