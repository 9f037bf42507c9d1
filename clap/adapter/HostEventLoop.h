#pragma once

#include "../abi/ClapHostServices.h"
#include "JuceRuntime.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <functional>
#include <set>

namespace halvex::clap
{
/** One instance's link between JUCE's message loop and its host's main thread: a 20 ms host
    timer runs the instance's own main-thread work, and JUCE's file descriptors are watched by the
    host, which dispatches JUCE's messages as they arrive; the timer dispatches them where the host
    does not watch every descriptor. A host without timer support leaves the messages to our
    own message thread. Created and destroyed on the main thread. */
class HostEventLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    HostEventLoop (const clap_host& host, JuceRuntime& runtime, std::function<void()> mainThreadWork);
    ~HostEventLoop() override;

    bool isDrivenByHost() const noexcept { return timerId != CLAP_INVALID_ID; }

    void onTimer (clap_id id);
    void onFileDescriptor (int fd);

    static constexpr uint32_t timerPeriodMs = 20;

private:
    void fdCallbacksChanged() override;

    const clap_host& host;
    JuceRuntime& runtime;
    std::function<void()> mainThreadWork;
    const clap_host_timer_support* timers = nullptr;
    const clap_host_posix_fd_support* fds = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::set<int> registeredFds;
    bool hostWatchesEveryFd = false;
};
} // namespace halvex::clap
