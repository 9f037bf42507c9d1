#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The magnitude response of the equaliser: one dB value per pixel column, +20 dB at the top,
    -20 dB at the bottom, with a soft glow and a translucent fill towards the 0 dB line. The
    look is active (orange) while the equaliser is audible and grey otherwise. */
class FilterGraph : public juce::Component
{
public:
    FilterGraph();
    ~FilterGraph() override;

    /** Switches between the active and the inactive look; repaints only on a change. */
    void setActive (bool shouldBeActive);

    /** Replaces the response (dB, index = pixel column). The caller repaints. */
    void setCurve (std::vector<float> newCurve);

    /** The vertical position of a dB value for a graph of the given height. */
    static float yForDecibels (float decibels, float height) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool active = true;
    std::unique_ptr<juce::GlowEffect> glow;
    std::vector<float> curve;
    juce::Path path;
    float scale = 120.0f;
    const juce::Colour activeColour { 0xffbe5a22 };
    const juce::Colour inactiveColour { 0xff787a7c };
    juce::Colour currentColour = activeColour;

private:
    void setGlow (float radius);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};
