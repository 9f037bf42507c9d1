#include "framework/ui/widgets/LoadingOverlay.h"

#include "framework/ui/HalvexFonts.h"

namespace halvex
{
LoadingOverlay::LoadingOverlay() = default;

LoadingOverlay::~LoadingOverlay()
{
    stopTimer();
}

juce::String LoadingOverlay::caption()
{
    return "Loading";
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (juce::Colour (0xffd2d2d2).darker (0.04f).withAlpha (0.55f));

    g.setFont (HalvexFonts::regular (50.0f));
    g.setColour (juce::Colour (0xff202020).brighter (0.15f));

    // The word ends 50 px right of the centre and the dots follow it, so the word stays put
    // while the dots count.
    g.drawText (caption(), 0, h / 2 - 25, w / 2 + 50, 50, juce::Justification::centredRight, true);
    g.drawText (dots, w / 2 + 50, h / 2 - 25, w / 2, 50, juce::Justification::centredLeft, true);

    const float dashes[] = { 12.0f, 12.0f };
    const auto right = (float) (w - 7);
    const auto bottom = (float) (h - 7);

    for (const auto& edge : { juce::Line<float> (7.0f, 7.0f, right, 7.0f),
                              juce::Line<float> (right, 7.0f, right, bottom),
                              juce::Line<float> (right, bottom, 7.0f, bottom),
                              juce::Line<float> (7.0f, bottom, 7.0f, 7.0f) })
        g.drawDashedLine (edge, dashes, 2, 5.0f, 0);
}

void LoadingOverlay::timerCallback()
{
    dots += ".";

    if (dots.length() > 3)
        dots.clear();

    repaint();
}
} // namespace halvex
