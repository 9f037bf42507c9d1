#include "plugin/processor/TolvaneThread.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

TolvaneThread::TolvaneThread (TolvaneAudioProcessor& processorToLoadFor)
    : juce::Thread ("TolvaneThread"), owner (processorToLoadFor)
{
}

TolvaneThread::~TolvaneThread()
{
    signalThreadShouldExit();
    finishRunningLoad();
}

void TolvaneThread::run()
{
    if (threadShouldExit())
        return;

    owner.loadSpringImpulse (owner.currentModelIndex.load());
}

void TolvaneThread::finishRunningLoad()
{
    if (isThreadRunning())
        waitForThreadToExit (-1);
}
