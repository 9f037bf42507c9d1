#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The pale veil over the whole window while its pictures are rendered again: a large caption
    with dots that count up while its timer runs, inside a dashed frame. It takes the clicks
    meant for the window under it. The owner shows it, starts the timer and stops it again. */
class LoadingOverlay : public juce::Component,
                       public juce::Timer
{
public:
    static constexpr int dotsIntervalMs = 350;

    LoadingOverlay();
    ~LoadingOverlay() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The caption word. */
    static juce::String caption();

    juce::String dots;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingOverlay)
};
} // namespace halvex
