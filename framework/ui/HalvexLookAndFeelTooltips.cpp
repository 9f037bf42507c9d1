// Tooltips and the window's corner resizer.

#include "framework/ui/HalvexLookAndFeel.h"

#include "resources/EmbeddedData.h"

namespace halvex
{
juce::TextLayout HalvexLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
    return layout;
}

juce::Rectangle<int> HalvexLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const auto width = (int) (layout.getWidth() + 18.0f);
    const auto height = (int) (layout.getHeight() + 9.0f);

    // The tip opens away from the pointer, towards the middle of the area.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (width + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (height + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void HalvexLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f, 1.0f);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

void HalvexLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    auto corner = juce::Drawable::createFromImageData (EmbeddedData::corner_svg, (size_t) EmbeddedData::corner_svgSize);

    if (corner == nullptr)
        return;

    corner->setTransformToFit ({ 2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f }, juce::RectanglePlacement::stretchToFit);

    const juce::Colour grey (cornerArgb);
    corner->replaceColour (juce::Colours::black, isMouseOver ? grey : grey.withAlpha (0.3f));
    corner->draw (g, 1.0f);
}
} // namespace halvex
