#pragma once

#include <juce_core/juce_core.h>

class TolvaneAudioProcessor;

/** One-shot loader: each start loads the owner's adopted spring model, then the thread ends.
    Keeps decoding, resampling and convolver construction off the audio thread. */
class TolvaneThread : public juce::Thread
{
public:
    explicit TolvaneThread (TolvaneAudioProcessor& processorToLoadFor);
    ~TolvaneThread() override;

    void run() override;

    /** Waits, without a time limit, for a running load to end. A load is bounded by the
        engines' own waits, and killing the thread mid-load would leave an engine half built. */
    void finishRunningLoad();

    TolvaneAudioProcessor& owner;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneThread)
};
