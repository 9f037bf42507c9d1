#include "JuceRuntime.h"

#include "X11OwnConnection.h"
#include "X11Windows.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

#include <algorithm>

namespace juce
{
// JUCE's Linux message loop; defined in juce_events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace halvex::clap
{
class JuceRuntime::OwnMessageThread final : private juce::Thread
{
public:
    // Linux takes thread names of up to 15 characters: a longer one is not set at all, and the
    // thread would show in the host's process under the host's own name.
    explicit OwnMessageThread (const std::atomic<int>& editorsToWatch)
        : juce::Thread ("Plugin messages"), editors (editorsToWatch)
    {
        startThread();
        started.wait (10000);
    }

    ~OwnMessageThread() override
    {
        signalThreadShouldExit();
        // The loop sleeps in poll until a message arrives: send one to wake it.
        juce::MessageManager::callAsync ([] {});
        stopThread (5000);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

private:
    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();

        while (! threadShouldExit())
        {
            dispatchReadyMessages();

            // The message sent to wake the thread for its exit may have been dispatched just now:
            // the wait would then sleep its whole length, and the host's main thread with it.
            if (! threadShouldExit())
                waitForAnyDescriptor();
        }
    }

    // JUCE's own wait sleeps up to two seconds in poll, blind to X events that Xlib has
    // already read: ours wakes at least once a period to look at them, but only while an editor
    // exists to show them. Otherwise it sleeps as long as JUCE's does, even though JUCE keeps its
    // X connection open once an editor has been shown.
    void waitForAnyDescriptor() const
    {
        std::vector<pollfd> watched;

        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            watched.push_back ({ fd, POLLIN, 0 });

        const int timeoutMs = editors.load() > 0 ? JuceRuntime::idlePeriodMs : juceIdleWaitMs;
        poll (watched.data(), static_cast<nfds_t> (watched.size()), timeoutMs);
    }

    static constexpr int juceIdleWaitMs = 2000;

    const std::atomic<int>& editors;
    juce::WaitableEvent started;
};

JuceRuntime::JuceRuntime() = default;

JuceRuntime::~JuceRuntime()
{
    ownThread.reset();
}

void JuceRuntime::addHostDrivenInstance()
{
    ++hostDrivenInstances;
    chooseDispatchingThread();
}

void JuceRuntime::removeHostDrivenInstance()
{
    --hostDrivenInstances;
    chooseDispatchingThread();
}

void JuceRuntime::addSelfDrivenInstance()
{
    ++selfDrivenInstances;
    chooseDispatchingThread();
}

void JuceRuntime::removeSelfDrivenInstance()
{
    --selfDrivenInstances;
    chooseDispatchingThread();
}

void JuceRuntime::chooseDispatchingThread()
{
    const bool needOwnThread = hostDrivenInstances == 0 && selfDrivenInstances > 0;

    if (needOwnThread && ownThread == nullptr)
        ownThread = std::make_unique<OwnMessageThread> (editors);
    else if (! needOwnThread && ownThread != nullptr)
        ownThread.reset();

    claimMessageThread();
}

void JuceRuntime::addMessageTimerCandidate (MessageTimerCarrier& candidate)
{
    if (std::find (messageTimerCandidates.begin(), messageTimerCandidates.end(), &candidate) == messageTimerCandidates.end())
        messageTimerCandidates.push_back (&candidate);

    chooseMessageTimerCarrier();
}

void JuceRuntime::removeMessageTimerCandidate (MessageTimerCarrier& candidate)
{
    messageTimerCandidates.erase (std::remove (messageTimerCandidates.begin(), messageTimerCandidates.end(), &candidate),
                                  messageTimerCandidates.end());

    if (messageTimerCarrier == &candidate)
    {
        messageTimerCarrier = nullptr;
        candidate.carryMessageTimer (false);
    }

    chooseMessageTimerCarrier();
}

void JuceRuntime::chooseMessageTimerCarrier()
{
    if (messageTimerCarrier != nullptr || messageTimerCandidates.empty())
        return;

    messageTimerCarrier = messageTimerCandidates.front();
    messageTimerCarrier->carryMessageTimer (true);
}

void JuceRuntime::editorCreated()
{
    ++editors;
}

void JuceRuntime::editorDestroyed()
{
    --editors;
}

void JuceRuntime::claimMessageThread()
{
    if (ownThread == nullptr)
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void JuceRuntime::dispatchPendingMessages()
{
    if (ownThread != nullptr)
        return;

    claimMessageThread();
    dispatchReadyMessages();
}

void JuceRuntime::dispatchReadyMessages()
{
    // Bounded, so a message that keeps posting new ones cannot hold the dispatching thread.
    // A window destroyed under an editor is let go before the next message can paint into it.
    for (int round = 0; round < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++round)
        afterEachDispatch();

    handleEventsAlreadyRead();
}

void JuceRuntime::afterEachDispatch()
{
    x11::OwnConnection::guardIfOpen();
    x11::EmbeddedWindows::reportDestroyedWindows();
    x11::OwnConnection::logNewErrors();
}

void JuceRuntime::handleEventsAlreadyRead()
{
    x11::handleEventsAlreadyRead();
    afterEachDispatch();
}

void JuceRuntime::dispatchFileDescriptor (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    afterEachDispatch();
}
} // namespace halvex::clap
