#include "plugin/editor/widgets/FilterGraphNumbers.h"

#include "framework/ui/HalvexFonts.h"

FilterGraphNumbers::FilterGraphNumbers() = default;
FilterGraphNumbers::~FilterGraphNumbers() = default;

void FilterGraphNumbers::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    currentColour = active ? activeColour : inactiveColour;
    repaint();
}

void FilterGraphNumbers::paint (juce::Graphics& g)
{
    g.setFont (halvex::HalvexFonts::regular (12.0f));
    g.setColour (currentColour);

    const int y = getHeight() / 2 + 1;

    for (const auto& label : labels)
        g.drawText (label.text, label.x, y, labelWidth, labelHeight, juce::Justification::centred, true);
}
