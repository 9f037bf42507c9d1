#include "HostEventLoop.h"

#include "HostExtensions.h"

namespace halvex::clap
{
HostEventLoop::HostEventLoop (const clap_host& hostToUse, JuceRuntime& runtimeToUse, std::function<void()> work)
    : host (hostToUse), runtime (runtimeToUse), mainThreadWork (std::move (work))
{
    timers = hostExtension<clap_host_timer_support> (host, CLAP_EXT_TIMER_SUPPORT);
    fds = hostExtension<clap_host_posix_fd_support> (host, CLAP_EXT_POSIX_FD_SUPPORT);

    if (timers != nullptr && timers->register_timer != nullptr && timers->unregister_timer != nullptr)
        if (! timers->register_timer (&host, timerPeriodMs, &timerId))
            timerId = CLAP_INVALID_ID;

    if (! isDrivenByHost())
    {
        runtime.addSelfDrivenInstance();
        return;
    }

    runtime.addHostDrivenInstance();

    if (fds != nullptr && fds->register_fd != nullptr && fds->unregister_fd != nullptr)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        fdCallbacksChanged();
    }
}

HostEventLoop::~HostEventLoop()
{
    if (! isDrivenByHost())
    {
        runtime.removeSelfDrivenInstance();
        return;
    }

    if (fds != nullptr && fds->register_fd != nullptr && fds->unregister_fd != nullptr)
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

        for (int fd : registeredFds)
            fds->unregister_fd (&host, fd);
    }

    timers->unregister_timer (&host, timerId);
    runtime.removeHostDrivenInstance();
}

void HostEventLoop::onTimer (clap_id id)
{
    if (id != timerId || ! isDrivenByHost())
        return;

    // Where the host watches every descriptor of JUCE's, it has dispatched whatever arrived; asking
    // JUCE as well would only cost another poll of the same descriptors. What no poll shows is
    // looked at all the same: X events that Xlib read while it waited for a reply.
    if (hostWatchesEveryFd)
    {
        runtime.claimMessageThread();
        JuceRuntime::handleEventsAlreadyRead();
    }
    else
    {
        runtime.dispatchPendingMessages();
    }

    mainThreadWork();
}

void HostEventLoop::onFileDescriptor (int fd)
{
    if (registeredFds.count (fd) != 0)
        JuceRuntime::dispatchFileDescriptor (fd);
}

void HostEventLoop::fdCallbacksChanged()
{
    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wanted (current.begin(), current.end());

    for (auto it = registeredFds.begin(); it != registeredFds.end();)
    {
        if (wanted.count (*it) == 0)
        {
            fds->unregister_fd (&host, *it);
            it = registeredFds.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (int fd : wanted)
        if (registeredFds.count (fd) == 0 && fds->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registeredFds.insert (fd);

    hostWatchesEveryFd = registeredFds == wanted;
}
} // namespace halvex::clap
