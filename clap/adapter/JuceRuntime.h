#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace halvex::clap
{
/** JUCE's run time inside a host process, alive while any plug-in instance is (hold it through
    juce::SharedResourcePointer). JUCE's messages are dispatched on the host's main thread while
    at least one instance is driven by its host's timer and file descriptors; otherwise a message
    thread of our own dispatches them. */
class JuceRuntime
{
public:
    JuceRuntime();
    ~JuceRuntime();

    /** Main thread. An instance whose host drives the message loop, or one that must rely on our
        own message thread, registers itself here; the runtime picks the dispatching thread. */
    void addHostDrivenInstance();
    void removeHostDrivenInstance();
    void addSelfDrivenInstance();
    void removeSelfDrivenInstance();

    /** A host-driven instance's loop whose host runs timers but does not watch every descriptor
        of JUCE's: nothing wakes its host when a message is posted. */
    class MessageTimerCarrier
    {
    public:
        virtual ~MessageTimerCarrier() = default;
        /** Main thread: start or stop dispatching JUCE's messages from a timer of the host's. */
        virtual void carryMessageTimer (bool shouldCarry) = 0;
    };

    /** Main thread. While there are candidates, one of them carries the timer that dispatches
        JUCE's messages: one timer for the process, however many instances it hosts. Adding or
        removing a candidate twice changes nothing. */
    void addMessageTimerCandidate (MessageTimerCarrier& candidate);
    void removeMessageTimerCandidate (MessageTimerCarrier& candidate);

    /** Main thread, when an editor is built and when it goes. */
    void editorCreated();
    void editorDestroyed();

    /** Main thread, from a host timer or callback: runs every pending JUCE message. */
    void dispatchPendingMessages();
    /** Makes the calling thread JUCE's message thread, as dispatchPendingMessages does, where no
        thread of our own dispatches. */
    void claimMessageThread();

    /** Runs one file descriptor's JUCE callback after the host saw it become ready. */
    static void dispatchFileDescriptor (int fd);

    /** Handles the X events that Xlib has already read off JUCE's connection: no poll of a
        descriptor reports them. The dispatching thread runs this at least once a period while
        an editor exists. */
    static void handleEventsAlreadyRead();

    /** The longest our own message thread sleeps without looking at JUCE's X events while an
        editor exists. */
    static constexpr int idlePeriodMs = 20;

private:
    class OwnMessageThread;

    void chooseDispatchingThread();
    void chooseMessageTimerCarrier();
    static void dispatchReadyMessages();
    /** JUCE's X connection between two messages: guarded if JUCE opened it by itself, and what
        it has to tell told (windows destroyed under an editor, errors kept from the host). */
    static void afterEachDispatch();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<OwnMessageThread> ownThread;
    int hostDrivenInstances = 0;
    int selfDrivenInstances = 0;
    std::atomic<int> editors { 0 };
    std::vector<MessageTimerCarrier*> messageTimerCandidates;
    MessageTimerCarrier* messageTimerCarrier = nullptr;
};
} // namespace halvex::clap
