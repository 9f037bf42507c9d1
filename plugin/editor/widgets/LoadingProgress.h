#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The thin bar of the impulse-response preparation: a fill for the part done inside an
    outline, and nothing at all once the preparation is complete. */
class LoadingProgress : public juce::Component
{
public:
    LoadingProgress();
    ~LoadingProgress() override;
    void paint (juce::Graphics& g) override;

    /** The fraction done; the owner writes it and repaints. */
    double progress = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingProgress)
};
