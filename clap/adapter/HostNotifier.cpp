#include "HostNotifier.h"

#include "HeldMouseButtons.h"
#include "HostExtensions.h"
#include "X11Windows.h"

namespace halvex::clap
{
HostNotifier::HostNotifier (const clap_host& hostToUse, juce::AudioProcessor& processorToUse, const ParameterTable& table)
    : host (hostToUse), processor (processorToUse), parameters (table), hostChanged (static_cast<int> (table.size())),
      openGestures (static_cast<int> (table.size()))
{
    hostParams = hostExtension<clap_host_params> (host, CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state> (host, CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency> (host, CLAP_EXT_LATENCY);
    reportedLatency = processor.getLatencySamples();
    processor.addListener (this);
}

HostNotifier::~HostNotifier()
{
    releaseWatch.stopTimer();
    stopTimer();
    processor.removeListener (this);
}

HostNotifier::ScopedHostChange::ScopedHostChange (HostNotifier& ownerToUse) : owner (ownerToUse)
{
    owner.hostChangeThread.store (juce::Thread::getCurrentThreadId());
}

HostNotifier::ScopedHostChange::~ScopedHostChange()
{
    owner.hostChangeThread.store (nullptr);
}

HostNotifier::ScopedHostStateLoad::ScopedHostStateLoad (HostNotifier& ownerToUse) : owner (ownerToUse)
{
    ++owner.hostStateLoads;
}

HostNotifier::ScopedHostStateLoad::~ScopedHostStateLoad()
{
    --owner.hostStateLoads;
}

// Audio thread ---------------------------------------------------------------------------------

void HostNotifier::sendQueuedEvents (const clap_output_events* out) noexcept
{
    // Counted before the drain: an edit queued in between looks uncollected, which costs at most
    // a needless dirty mark, never a lost one.
    ++collections;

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

void HostNotifier::requestMainThreadWork() noexcept
{
    // Paired with setHostRunsMainThreadWork: work marked before this call is either seen there, as
    // the timer goes, or the timer's going is seen here.
    std::atomic_thread_fence (std::memory_order_seq_cst);

    if (hostRunsMainThreadWork.load())
        return;

    const bool hasWork = hostChanged.anyMarked() || rescanValuesPending.load() || rescanInfoPending.load()
                      || stateDirtyPending.load() || latencyChangedPending.load();

    if (hasWork && host.request_callback != nullptr && ! callbackRequested.exchange (true))
        host.request_callback (&host);
}

// Main thread ----------------------------------------------------------------------------------

void HostNotifier::setHostRunsMainThreadWork (bool runs)
{
    hostRunsMainThreadWork.store (runs);

    // Work marked while the timer still ran, which it did not come round to, is asked for now.
    if (! runs)
        requestMainThreadWork();
}

void HostNotifier::callbackArrived (bool pluginIsActive)
{
    callbackRequested.store (false);
    runMainThreadWork (pluginIsActive);
}

void HostNotifier::runMainThreadWork (bool pluginIsActive)
{
    notifyListenersOfHostChanges();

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

    if (latencyChangedPending.exchange (false))
        reportLatencyChange (pluginIsActive);
}

void HostNotifier::notifyListenersOfHostChanges()
{
    const ScopedHostChange fromHost (*this);

    hostChanged.forEachMarked ([this] (int index)
    {
        auto* parameter = parameters.at (static_cast<uint32_t> (index))->parameter;
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    });
}

void HostNotifier::reportLatencyChange (bool pluginIsActive)
{
    // A bare updateHostDisplay() claims every kind of change; only a real latency change counts.
    if (processor.getLatencySamples() == reportedLatency)
        return;

    reportedLatency = processor.getLatencySamples();

    if (pluginIsActive)
    {
        // An active plug-in's latency only changes through a restart.
        if (host.request_restart != nullptr)
            host.request_restart (&host);
    }
    else if (hostLatency != nullptr && hostLatency->changed != nullptr)
    {
        hostLatency->changed (&host);
    }
}

int HostNotifier::latencyForHost()
{
    reportedLatency = processor.getLatencySamples();
    return reportedLatency;
}

// Processor listener: changes that start on the plug-in's side --------------------------------

bool HostNotifier::comesFromTheHost() const
{
    return hostStateLoads.load() > 0 || juce::Thread::getCurrentThreadId() == hostChangeThread.load();
}

void HostNotifier::queueForHost (OutgoingParameterEvents::Kind kind, int index, float normalised)
{
    const auto* entry = parameters.at (static_cast<uint32_t> (index));

    if (entry == nullptr)
        return;

    const bool queued = outgoing.push ({ kind, entry->id, ParameterTable::toHostValue (*entry, normalised) });

    // Inside process the queue is sent at the end of the block anyway.
    const bool insideProcess = juce::Thread::getCurrentThreadId() == processingThread.load();

    // Some hosts neither process nor flush while their transport stands still, whatever we ask:
    // the edit would change the sound and the saved state yet leave the project unmodified.
    if (kind == OutgoingParameterEvents::Kind::value && ! insideProcess)
    {
        collectionsAtLastEdit.store (collections.load());
        startTimer (uncollectedEditDelayMs);
    }

    if (! queued)
    {
        // The queue overflowed: the host at least learns the final values.
        rescanValuesPending.store (true);
        requestMainThreadWork();
        return;
    }

    if (! insideProcess && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

// Changes the host made itself are dropped before the queue: they would reach it with a later
// block, as if they were the user's.

void HostNotifier::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (! comesFromTheHost())
        queueForHost (OutgoingParameterEvents::Kind::value, index, newValue);
}

void HostNotifier::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (comesFromTheHost() || ! openGestures.begin (index))
        return;

    queueForHost (OutgoingParameterEvents::Kind::gestureBegin, index, 0.0f);

    if (! releaseWatch.isTimerRunning())
    {
        releaseWatch.looksWithoutAButtonDown = 0;
        releaseWatch.startTimer (ReleaseWatch::periodMs);
    }
}

void HostNotifier::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (openGestures.end (index))
        queueForHost (OutgoingParameterEvents::Kind::gestureEnd, index, 0.0f);
}

void HostNotifier::endOpenGestures()
{
    openGestures.endAll ([this] (int index) { queueForHost (OutgoingParameterEvents::Kind::gestureEnd, index, 0.0f); });
}

void HostNotifier::endGesturesWhoseReleaseWasLost()
{
    if (! openGestures.anyOpen())
    {
        releaseWatch.stopTimer();
        return;
    }

    if (x11::isAnyPointerButtonDown())
    {
        releaseWatch.looksWithoutAButtonDown = 0;
        return;
    }

    // A release just made may still wait in the queue for its control: only a second look without
    // a button down finds it lost.
    if (++releaseWatch.looksWithoutAButtonDown < 2)
        return;

    releaseWatch.stopTimer();
    HeldMouseButtons::releaseEveryDrag();
    endOpenGestures();
}

void HostNotifier::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // A new program or other state during the host's load is that load: the host knows of it.
    const bool partOfHostLoad = hostStateLoads.load() > 0;

    if (details.parameterInfoChanged)
        rescanInfoPending.store (true);
    if ((details.nonParameterStateChanged || details.programChanged) && ! partOfHostLoad)
        stateDirtyPending.store (true);
    if (details.programChanged && ! partOfHostLoad)
        rescanValuesPending.store (true);
    if (details.latencyChanged)
        latencyChangedPending.store (true);

    requestMainThreadWork();
}

void HostNotifier::timerCallback()
{
    stopTimer();

    // The host has not collected the last edit: it hears of the change as a modified project,
    // from the main thread like any other dirty mark.
    if (collections.load() == collectionsAtLastEdit.load())
    {
        stateDirtyPending.store (true);
        requestMainThreadWork();
    }
}
} // namespace halvex::clap
