#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    /** Main thread, from a host timer or callback: runs every pending JUCE message. */
    void dispatchPendingMessages();
    /** Makes the calling thread JUCE's message thread, as dispatchPendingMessages does, where no
        thread of our own dispatches. */
    void claimMessageThread();

    /** Runs one file descriptor's JUCE callback after the host saw it become ready. */
    static void dispatchFileDescriptor (int fd);

    /** Handles the X events that Xlib has already read off JUCE's connection: no poll of a
        descriptor reports them. The dispatching thread runs this at least once a period. */
    static void handleEventsAlreadyRead();

    /** The longest our own message thread sleeps without looking at JUCE's X events. */
    static constexpr int idlePeriodMs = 20;

private:
    class OwnMessageThread;

    void chooseDispatchingThread();
    static void dispatchReadyMessages();
    /** JUCE's X connection between two messages: guarded if JUCE opened it by itself, and what
        it has to tell told (windows destroyed under an editor, errors kept from the host). */
    static void afterEachDispatch();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<OwnMessageThread> ownThread;
    int hostDrivenInstances = 0;
    int selfDrivenInstances = 0;
};
} // namespace halvex::clap
