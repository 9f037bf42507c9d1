// Text buttons, toggle buttons and their tick boxes.

#include "framework/ui/HalvexFonts.h"
#include "framework/ui/HalvexLookAndFeel.h"

namespace halvex
{
void HalvexLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    auto outline = findColour (juce::TextButton::textColourOffId);

    if (shouldDrawButtonAsHighlighted)
        base = base.darker (0.15f);

    const auto width = (float) button.getWidth() - 1.0f;
    const auto height = (float) button.getHeight() - 1.0f;

    if (width <= 0.0f || height <= 0.0f)
        return;

    // Corners that meet a connected neighbour stay square.
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path path;
    path.addRoundedRectangle (0.5f, 0.5f, width, height, 6.0f, 6.0f, ! (left || top), ! (right || top), ! (left || bottom),
                              ! (right || bottom));

    g.setColour (base);
    g.fillPath (path);

    if (shouldDrawButtonAsDown)
        outline = outline.darker (0.2f);

    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

juce::Font HalvexLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return HalvexFonts::regular (16.0f);
}

void HalvexLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (juce::TextButton::textColourOnId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int width = button.getWidth(), height = button.getHeight();
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.5f));
    const int sideIndent = juce::jmin (juce::jmin (width, height) / 8 + 2, juce::roundToInt (font.getHeight()));

    g.drawText (button.getButtonText(), sideIndent, yIndent, width - 2 * sideIndent, height - 2 * yIndent,
                juce::Justification::centred, true);
}

void HalvexLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                          bool shouldDrawButtonAsDown)
{
    const int width = button.getWidth(), height = button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 1);
    }

    const auto fontSize = juce::jmin (14.0f, 0.75f * (float) height);
    const auto tickWidth = 1.1f * fontSize;

    drawTickBox (g, button, 4.0f, ((float) height - tickWidth) / 2.0f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (HalvexFonts::regular (16.0f));

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const int textX = (int) tickWidth + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, width - textX - 2, height, juce::Justification::centredLeft, 10);
}

void HalvexLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                     bool, bool, bool)
{
    // A round, radio-style box whatever the button's state; a dot when ticked.
    const auto size = 0.7f * w;
    const auto top = y - 0.5f + (h - size) / 2.0f + 1.0f;

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawEllipse (x - 2.0f, top, size, size, 1.0f);

    if (ticked)
    {
        const auto dot = juce::jmax (size - 6.0f, 0.0f);
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (x + 1.0f, top + 3.0f, dot, dot);
    }
}
} // namespace halvex
