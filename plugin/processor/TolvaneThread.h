#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class TolvaneAudioProcessor;

/** One-shot loader: each start loads a spring model into both decay slots, then the thread
    ends. Keeps decoding, resampling and convolver construction off the audio thread.

    A switch starts it as the old model begins to fade out (startStaging): it prepares the
    selected model at once, then waits for the switch to tell it the old one is silent
    (proceed) before it installs the adopted model, preparing it again only if the selection or
    the format changed meanwhile. A plain start loads the adopted model at once. */
class TolvaneThread : public juce::Thread
{
public:
    explicit TolvaneThread (TolvaneAudioProcessor& processorToLoadFor);
    ~TolvaneThread() override;

    void run() override;

    /** Starts a plain load of the owner's adopted model. The thread must not be running. */
    void startLoad();

    /** Starts a load that prepares modelIndex now and installs once told to. The thread must not
        be running. Never waits. */
    void startStaging (int modelIndex);

    /** Lets a staging load install; false when there is none waiting to be told (it was
        abandoned, or this is not a staging load). Never waits. */
    bool proceed();

    /** Has a staging load that has not been told to install end without touching the slots.
        Never waits. */
    void abandonStaging();

    /** True once the load of this start has filled the adopted slot: the old convolvers may
        still be being freed, and the other slot still be being filled, but the new ones play. */
    bool hasInstalled() const noexcept { return installed.load(); }

    /** Waits at most `limit` for the running load to fill the slots; true when it has. The
        audio thread gives it a share of its block, so a switch whose model was prepared during
        the fade-out fades in the very block that adopts it. */
    bool waitForInstall (std::chrono::microseconds limit);

    /** Waits, without a time limit, for a running load to end; a staging load not yet told to
        install is abandoned first. A load is bounded by the engines' own waits, and killing the
        thread mid-load would leave an engine half built. */
    void finishRunningLoad();

    TolvaneAudioProcessor& owner;

private:
    enum class Go : int
    {
        plain,   // a plain start: load at once
        waiting, // staging: wait for proceed or abandonStaging
        install,
        abandon
    };

    std::atomic<Go> go { Go::plain };
    std::atomic<int> stagingModel { -1 };
    std::atomic<bool> installed { false };
    std::mutex installLock;
    std::condition_variable installDone;

    void markInstalled();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneThread)
};
