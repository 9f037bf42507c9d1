#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a component without colour: the switched-off meter. Only the few pixels the component
    covers are desaturated, as it is painted, so its artwork needs no colourless copy. */
class DesaturatedLook : public juce::ImageEffectFilter
{
public:
    void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;
};
