/*
 * Runs one spring-model load per start on a background thread, and the atomic `go` picks the path.
 * A plain start loads the owner's adopted model at once. A staging start prepares stagingModel,
 * then sleeps until proceed or abandonStaging moves `go` out of waiting; both use
 * compare-exchange, so only the first of them counts. The `installed` flag, installLock and
 * installDone let another thread wait a bounded time for the slots to fill. finishRunningLoad
 * abandons, wakes and joins the thread, then resets `go` to plain for the next start.
 */
#include "plugin/processor/TolvaneThread.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

TolvaneThread::TolvaneThread (TolvaneAudioProcessor& processorToLoadFor)
    : juce::Thread ("TolvaneThread"), owner (processorToLoadFor)
{
}

TolvaneThread::~TolvaneThread()
{
    signalThreadShouldExit();
    // Joins rather than kills: the exit signal and abandonStaging free a staging load from its
    // wait first.
    finishRunningLoad();
}

void TolvaneThread::startLoad()
{
    go = Go::plain;
    installed = false;
    startThread();
}

void TolvaneThread::startStaging (int modelIndex)
{
    stagingModel = modelIndex;
    go = Go::waiting;
    installed = false;

    // A thread that failed to start leaves `go` plain, so proceed returns false instead of waiting
    // on a load nobody runs.
    if (! startThread())
        go = Go::plain;
}

bool TolvaneThread::proceed()
{
    auto expected = Go::waiting;

    if (! go.compare_exchange_strong (expected, Go::install))
        return false;

    notify();
    return true;
}

void TolvaneThread::abandonStaging()
{
    auto expected = Go::waiting;

    if (go.compare_exchange_strong (expected, Go::abandon))
        notify();
}

void TolvaneThread::run()
{
    if (threadShouldExit())
        return;

    if (go.load() == Go::plain)
    {
        owner.loadSpringImpulse (owner.currentModelIndex.load());
        markInstalled();
        return;
    }

    // A switch to the long slot (the usual decay) needs only the long response to fade in.
    auto stage = owner.stageSpringImpulse (stagingModel.load(), owner.getSelectedSlot() == 1);

    // The loop checks `go` again after each wake, so only proceed, abandonStaging or an exit
    // request ends the wait.
    while (go.load() == Go::waiting && ! threadShouldExit())
        wait (-1);

    if (go.load() != Go::install || threadShouldExit())
        return;

    // markInstalled may run twice, through the callback and here; it only sets the flag and wakes
    // waiters.
    owner.installSpringImpulse (owner.currentModelIndex.load(), stage, [this] { markInstalled(); });
    markInstalled();
    // The stage now holds the replaced convolvers: they are freed here, after the switch may
    // already fade the new model in.
}

void TolvaneThread::markInstalled()
{
    {
        const std::lock_guard<std::mutex> hold (installLock);
        installed = true;
    }

    installDone.notify_all();
}

bool TolvaneThread::waitForInstall (std::chrono::microseconds limit)
{
    if (installed.load() || limit.count() <= 0)
        return installed.load();

    std::unique_lock<std::mutex> hold (installLock);
    return installDone.wait_for (hold, limit, [this] { return installed.load(); });
}

void TolvaneThread::finishRunningLoad()
{
    abandonStaging();

    if (isThreadRunning())
    {
        notify();
        waitForThreadToExit (-1);
    }

    go = Go::plain;
}
