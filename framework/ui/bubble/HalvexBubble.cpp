#include "framework/ui/bubble/HalvexBubble.h"

namespace halvex
{
HalvexBubble::HalvexBubble()
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
    updateArrowShape();
}

HalvexBubble::~HalvexBubble() = default;

void HalvexBubble::updateArrowShape()
{
    if (arrowSide == 1)
    {
        bodyArea = { 0.5f, arrowLength + 0.5f, bodySize.x, bodySize.y };
        arrowTip = { arrowTipX, 0.0f };
    }
    else if (arrowSide == 2)
    {
        bodyArea = { 0.5f, 0.5f, bodySize.x, bodySize.y };
        arrowTip = { arrowTipX, (float) getHeight() - arrowLength };
    }
    else
    {
        bodyArea = {};
        arrowTip = {};
    }
}

void HalvexBubble::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void HalvexBubble::setFont (const juce::Font& newFont)
{
    if (newFont == font)
        return;

    font = newFont;
    repaint();
}

void HalvexBubble::mouseDown (const juce::MouseEvent&)
{
    if (getAlpha() <= 0.0f)
        return;

    animator.fadeOut (this, fadeOutMs);
    sendChangeMessage();
}

void HalvexBubble::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::BubbleComponent::backgroundColourId);
    const auto outline = findColour (juce::BubbleComponent::outlineColourId);

    if (! showArrow)
    {
        const juce::Rectangle<float> panel (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
        g.setColour (background);
        g.fillRoundedRectangle (panel, cornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (panel, cornerSize, 1.0f);
        drawText (g, getLocalBounds());
        return;
    }

    juce::Path bubble;
    bubble.addBubble (bodyArea, getLocalBounds().toFloat(), arrowTip, cornerSize, arrowBaseWidth);
    g.setColour (background);
    g.fillPath (bubble);
    g.setColour (outline);
    g.strokePath (bubble, juce::PathStrokeType (arrowOutlineThickness));
    drawText (g, bodyArea.toNearestInt());
}

void HalvexBubble::drawText (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setFont (font);
    g.setColour (findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, area, juce::Justification::centred, 1);
}
} // namespace halvex
