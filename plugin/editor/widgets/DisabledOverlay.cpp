#include "plugin/editor/widgets/DisabledOverlay.h"

DisabledOverlay::DisabledOverlay() = default;
DisabledOverlay::~DisabledOverlay() = default;

void DisabledOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff191b1c).withAlpha (0.6f));
}
