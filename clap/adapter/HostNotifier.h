#pragma once

#include "../abi/ClapAudioExtensions.h"
#include "../abi/ClapParamsAndState.h"
#include "OpenGestures.h"
#include "ParameterChangeQueues.h"
#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace halvex::clap
{
/** What the plug-in tells its host besides the audio: edits made in the editor (as gesture and
    value events, and as a dirty project where the host leaves them uncollected), rescans, a dirty
    project and latency changes. It also tells the editor of the values the host changed on the
    audio thread, on the main thread and without echoing them back to the host. */
class HostNotifier final : private juce::AudioProcessorListener, private juce::Timer
{
public:
    /** How long an edit made outside process may wait for the host to collect it (with a block
        or a flush) before the host is told instead that its project changed. Longer than a host's
        idle loop or its largest blocks take to come round, short enough to show as the user lets go. */
    static constexpr int uncollectedEditDelayMs = 250;

    /** Main thread. */
    HostNotifier (const clap_host& host, juce::AudioProcessor& processor, const ParameterTable& parameters);
    ~HostNotifier() override;

    /** Main thread: whether a host timer calls runMainThreadWork regularly from now on. Until it
        does, and once it no longer does, the work asks for the host's callback instead. */
    void setHostRunsMainThreadWork (bool runs);

    // Audio thread (or flush) ----------------------------------------------------------------
    void beginProcess() noexcept { processingThread.store (juce::Thread::getCurrentThreadId()); }
    void endProcess() noexcept { processingThread.store (nullptr); }
    void hostChangedParameter (int index) noexcept { hostChanged.mark (index); }
    void sendQueuedEvents (const clap_output_events* out) noexcept;

    /** Asks the host for a main-thread callback when there is work and no timer will do it. */
    void requestMainThreadWork() noexcept;

    // Main thread ----------------------------------------------------------------------------
    void runMainThreadWork (bool pluginIsActive);

    /** Tells the host the end of every gesture it heard begin and not yet end: the editor went,
        or the plug-in stops, before the drag that began it let go. */
    void endOpenGestures();
    void callbackArrived (bool pluginIsActive);
    int latencyForHost();

    /** Changes made on this thread while it lives are the host's own: they are not sent back. */
    class ScopedHostChange
    {
    public:
        explicit ScopedHostChange (HostNotifier& ownerToUse);
        ~ScopedHostChange();

    private:
        HostNotifier& owner;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostChange)
    };

    /** The host's own state load, while it runs. The host restores its own record of the values
        and reads them back afterwards, so nothing of the load reaches it as an edit: no values or
        gestures, no rescan, no dirty mark, neither now nor later, from whichever thread. */
    class ScopedHostStateLoad
    {
    public:
        explicit ScopedHostStateLoad (HostNotifier& ownerToUse);
        ~ScopedHostStateLoad();

    private:
        HostNotifier& owner;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostStateLoad)
    };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void timerCallback() override;

    bool comesFromTheHost() const;
    void queueForHost (OutgoingParameterEvents::Kind kind, int index, float normalised);
    void endGesturesWhoseReleaseWasLost();
    void notifyListenersOfHostChanges();
    void reportLatencyChange (bool pluginIsActive);

    const clap_host& host;
    juce::AudioProcessor& processor;
    const ParameterTable& parameters;
    std::atomic<bool> hostRunsMainThreadWork { false };
    const clap_host_params* hostParams = nullptr;
    const clap_host_state* hostState = nullptr;
    const clap_host_latency* hostLatency = nullptr;

    OutgoingParameterEvents outgoing;
    HostChangedParameters hostChanged;
    OpenGestures openGestures;

    /** While a gesture is open: the editor's gestures are drags, and one whose mouse release never
        reached its control (the control went away under the pointer, the window under it was
        unmapped or grabbed) ends once the server holds no button down any more. */
    struct ReleaseWatch final : juce::Timer
    {
        explicit ReleaseWatch (HostNotifier& ownerToUse) : owner (ownerToUse) {}
        void timerCallback() override { owner.endGesturesWhoseReleaseWasLost(); }
        static constexpr int periodMs = 200;
        HostNotifier& owner;
        int looksWithoutAButtonDown = 0;
    } releaseWatch { *this };
    std::atomic<bool> rescanValuesPending { false };
    std::atomic<bool> rescanInfoPending { false };
    std::atomic<bool> stateDirtyPending { false };
    std::atomic<bool> latencyChangedPending { false };
    std::atomic<bool> callbackRequested { false };
    std::atomic<juce::Thread::ThreadID> hostChangeThread { nullptr };
    std::atomic<int> hostStateLoads { 0 };
    std::atomic<juce::Thread::ThreadID> processingThread { nullptr };
    std::atomic<uint32_t> collections { 0 };
    std::atomic<uint32_t> collectionsAtLastEdit { 0 };
    int reportedLatency = 0;
};
} // namespace halvex::clap
