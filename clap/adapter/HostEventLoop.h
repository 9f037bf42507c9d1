#pragma once

#include "../abi/ClapHostServices.h"
#include "JuceRuntime.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <functional>
#include <set>

namespace halvex::clap
{
/** One instance's link between JUCE's message loop and its host's main thread. While the
    instance's editor exists, a 20 ms host timer runs the instance's own main-thread work and
    looks at the X events Xlib has already read. JUCE's file descriptors are watched by the host,
    which dispatches JUCE's messages as they arrive; where the host does not watch every
    descriptor, the editor's timer dispatches them, and with no editor a slower timer that one
    instance of the process carries. With no timer running, the instance's main-thread work waits
    for the host's callback. A host without timer support leaves the messages to our own message
    thread. Created and destroyed on the main thread. */
class HostEventLoop final : private juce::LinuxEventLoopInternal::Listener,
                            private JuceRuntime::MessageTimerCarrier
{
public:
    HostEventLoop (const clap_host& host, JuceRuntime& runtime, std::function<void()> mainThreadWork);
    ~HostEventLoop() override;

    /** Main thread, when the instance's editor is built and when it goes. */
    void editorExistenceChanged (bool exists);

    /** Whether a timer of the host's runs the main-thread work regularly. */
    bool timerRunsMainThreadWork() const noexcept { return timerPeriodMs == editorTimerPeriodMs; }

    void onTimer (clap_id id);
    void onFileDescriptor (int fd);

    static constexpr uint32_t editorTimerPeriodMs = 20;
    /** Without an editor, JUCE's messages come from timers and other threads, and nobody watches
        them arrive: a tenth of a second late is soon enough. */
    static constexpr uint32_t messageTimerPeriodMs = 100;

private:
    bool hostKeepsTimers();
    void fdCallbacksChanged() override;
    void carryMessageTimer (bool shouldCarry) override;
    void registerTheTimerNeeded();

    const clap_host& host;
    JuceRuntime& runtime;
    std::function<void()> mainThreadWork;
    const clap_host_timer_support* timers = nullptr;
    const clap_host_posix_fd_support* fds = nullptr;
    bool drivenByHost = false;
    bool editorExists = false;
    bool carriesMessageTimer = false;
    clap_id timerId = CLAP_INVALID_ID;
    uint32_t timerPeriodMs = 0;
    std::set<int> registeredFds;
    bool hostWatchesEveryFd = false;
};
} // namespace halvex::clap
