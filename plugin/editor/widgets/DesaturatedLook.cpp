#include "plugin/editor/widgets/DesaturatedLook.h"

void DesaturatedLook::applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha)
{
    image.desaturate();
    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);
}
