#include "JuceRuntime.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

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
    OwnMessageThread() : juce::Thread ("Plug-in message thread")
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
            juce::dispatchNextMessageOnSystemQueue (false);
    }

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
        ownThread = std::make_unique<OwnMessageThread>();
    else if (! needOwnThread && ownThread != nullptr)
        ownThread.reset();

    claimMessageThread();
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

    // Bounded, so a message that keeps posting new ones cannot hold the host's main thread.
    for (int round = 0; round < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++round)
    {
    }
}

void JuceRuntime::dispatchFileDescriptor (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}
} // namespace halvex::clap
