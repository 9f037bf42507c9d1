#include "HostEventLoop.h"

#include "HostExtensions.h"

namespace halvex::clap
{
HostEventLoop::HostEventLoop (const clap_host& hostToUse, JuceRuntime& runtimeToUse, std::function<void()> work)
    : host (hostToUse), runtime (runtimeToUse), mainThreadWork (std::move (work))
{
    timers = hostExtension<clap_host_timer_support> (host, CLAP_EXT_TIMER_SUPPORT);
    fds = hostExtension<clap_host_posix_fd_support> (host, CLAP_EXT_POSIX_FD_SUPPORT);
    drivenByHost = hostKeepsTimers();

    if (! drivenByHost)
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
    else
    {
        runtime.addMessageTimerCandidate (*this);
    }
}

HostEventLoop::~HostEventLoop()
{
    editorExistenceChanged (false);

    if (! drivenByHost)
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

    // Hands the message timer on to another instance if this one carried it.
    runtime.removeMessageTimerCandidate (*this);
    runtime.removeHostDrivenInstance();
}

bool HostEventLoop::hostKeepsTimers()
{
    if (timers == nullptr || timers->register_timer == nullptr || timers->unregister_timer == nullptr)
        return false;

    // Timers are registered only when needed, later: a host that offers them yet refuses ours
    // must be known now, so that our own message thread serves it as it serves one without.
    clap_id probe = CLAP_INVALID_ID;

    if (! timers->register_timer (&host, editorTimerPeriodMs, &probe))
        return false;

    timers->unregister_timer (&host, probe);
    return true;
}

void HostEventLoop::editorExistenceChanged (bool exists)
{
    if (exists == editorExists)
        return;

    editorExists = exists;

    if (exists)
        runtime.editorCreated();
    else
        runtime.editorDestroyed();

    if (drivenByHost)
        registerTheTimerNeeded();
}

void HostEventLoop::carryMessageTimer (bool shouldCarry)
{
    carriesMessageTimer = shouldCarry;
    registerTheTimerNeeded();
}

void HostEventLoop::registerTheTimerNeeded()
{
    // An idle instance costs its host no wakeups of its own: the editor's timer runs only while
    // there is an editor, and the slower message timer only in one instance of the process.
    const uint32_t wanted = editorExists ? editorTimerPeriodMs : carriesMessageTimer ? messageTimerPeriodMs : 0;

    if (wanted == timerPeriodMs)
        return;

    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);

    timerId = CLAP_INVALID_ID;
    timerPeriodMs = 0;

    if (wanted == 0)
        return;

    if (timers->register_timer (&host, wanted, &timerId))
        timerPeriodMs = wanted;
    else
        timerId = CLAP_INVALID_ID;
}

void HostEventLoop::onTimer (clap_id id)
{
    if (id != timerId || timerId == CLAP_INVALID_ID)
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

    if (editorExists)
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

    // A posted message wakes a host that watches JUCE's message queue; any other host needs a timer.
    if (hostWatchesEveryFd)
        runtime.removeMessageTimerCandidate (*this);
    else
        runtime.addMessageTimerCandidate (*this);
}
} // namespace halvex::clap
