#include "framework/ui/widgets/HalvexTopBox.h"

namespace halvex
{
HalvexTopBox::HalvexTopBox()
{
    setInterceptsMouseClicks (false, false);
}

HalvexTopBox::~HalvexTopBox() = default;

void HalvexTopBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto r = (float) cornerSize;

    g.setColour (fillColour);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, r);

    // One pixel taller than the fill: only its bottom shows below the outline.
    g.setColour (bottomEdgeColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, r, 1.0f);

    g.setColour (outlineColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, r, 1.0f);
}
} // namespace halvex
