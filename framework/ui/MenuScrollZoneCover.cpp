#include "framework/ui/MenuScrollZoneCover.h"

#include <limits>

namespace halvex
{
void MenuScrollZoneCover::attachTo (juce::Component& menuWindow, juce::Colour panelColour, int menuBorder)
{
    // Owned by the window's lifetime: it deletes itself when the window goes.
    new MenuScrollZoneCover (menuWindow, panelColour, menuBorder);
}

MenuScrollZoneCover::MenuScrollZoneCover (juce::Component& menuWindow, juce::Colour panelColour, int menuBorder)
    : window (menuWindow), panel (panelColour), border (menuBorder)
{
    setAccessible (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAlwaysOnTop (true);

    window.addAndMakeVisible (this);
    window.addComponentListener (this);
    setBounds (window.getLocalBounds());
}

MenuScrollZoneCover::~MenuScrollZoneCover()
{
    window.removeComponentListener (this);
}

void MenuScrollZoneCover::componentBeingDeleted (juce::Component&)
{
    delete this;
}

void MenuScrollZoneCover::parentSizeChanged()
{
    setBounds (window.getLocalBounds());
}

juce::RectangleList<int> MenuScrollZoneCover::getCutRowRemainders() const
{
    juce::RectangleList<int> remainders;
    juce::Array<juce::Rectangle<int>> rows;
    int firstTop = std::numeric_limits<int>::max();
    int lastBottom = std::numeric_limits<int>::min();

    for (auto* child : window.getChildren())
    {
        if (child == this || ! child->isVisible())
            continue;

        rows.add (child->getBounds());
        firstTop = juce::jmin (firstTop, child->getY());
        lastBottom = juce::jmax (lastBottom, child->getBottom());
    }

    // JUCE draws a zone where rows lie beyond the border at that end, that is, where the menu
    // can scroll on; the menu's outline at either side stays in view.
    const int height = window.getHeight();
    const auto inside = juce::Range<int> (1, window.getWidth() - 1);
    const bool topZoneShown = firstTop < border;
    const bool bottomZoneShown = lastBottom > height - border;
    const int topZoneEdge = scrollZoneHeight;
    const int bottomZoneEdge = height - scrollZoneHeight;

    for (const auto& row : rows)
    {
        const auto across = row.getHorizontalRange().getIntersectionWith (inside);

        if (topZoneShown && row.getY() < topZoneEdge && row.getBottom() > topZoneEdge)
            remainders.add ({ across.getStart(), topZoneEdge, across.getLength(), row.getBottom() - topZoneEdge });

        if (bottomZoneShown && row.getY() < bottomZoneEdge && row.getBottom() > bottomZoneEdge)
            remainders.add ({ across.getStart(), row.getY(), across.getLength(), bottomZoneEdge - row.getY() });
    }

    return remainders;
}

void MenuScrollZoneCover::paint (juce::Graphics& g)
{
    g.setColour (panel);
    g.fillRectList (getCutRowRemainders());
}

bool MenuScrollZoneCover::hitTest (int x, int y)
{
    // Elsewhere the rows beneath take the mouse as usual.
    return getCutRowRemainders().containsPoint (x, y);
}
} // namespace halvex
