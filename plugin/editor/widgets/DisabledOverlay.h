#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark veil over the spring picture while the plug-in is switched off. It takes the mouse
    clicks, so the picture under it cannot be changed while it shows. */
class DisabledOverlay : public juce::Component
{
public:
    DisabledOverlay();
    ~DisabledOverlay() override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisabledOverlay)
};
