// Popup menus: their panel, items, section headers, fonts and the component they open in.

#include "framework/ui/HalvexFonts.h"
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/MenuScrollZoneCover.h"

namespace halvex
{
namespace
{
/** The component's ancestor the given number of levels up, or the last one that exists. */
juce::Component* ancestorOrLastExisting (juce::Component& component, int levels)
{
    auto* current = &component;

    for (int i = 0; i < levels && current->getParentComponent() != nullptr; ++i)
        current = current->getParentComponent();

    return current;
}
} // namespace

void HalvexLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuHighlightAlpha));
    g.fillRoundedRectangle (area, 2.0f);

    g.setColour (juce::Colour (lightArgb).darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (area, 2.0f, 1.0f);
}

void HalvexLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (isSeparator)
    {
        juce::Rectangle<int> line (area.getX() + 5, area.getY(), juce::jmax (0, area.getWidth() - 10),
                                   juce::jmax (0, area.getHeight()));
        line.removeFromTop (juce::jmin (line.getHeight(), juce::roundToInt (0.5f * (float) line.getHeight() - 0.5f)));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    const int innerWidth = juce::jmax (area.getWidth() - 2, 0);
    const int innerHeight = juce::jmax (area.getHeight() - 2, 0);
    const int innerX = area.getX() + 1;
    const int innerY = area.getY() + 1;

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .darker (menuHighlightDarkening)
                         .withAlpha (menuHighlightAlpha));
        g.fillRoundedRectangle ((float) area.getX() + 5.0f, (float) area.getY() + 3.0f, (float) innerWidth - 8.0f,
                                (float) innerHeight - 4.0f, 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    if (! isActive)
        g.setOpacity (0.3f);

    // The icon column is a square as wide as the item is high.
    const int square = juce::jmin (innerWidth, innerHeight);
    const int textX = innerX + square;
    int textWidth = innerWidth - square;

    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea ((float) area.getX() + 9.0f, (float) area.getY() + 5.0f,
                                               (float) juce::jmax (juce::jmax (square - 2, 0) - 6, 0),
                                               (float) juce::jmax (juce::jmax (innerHeight - 2, 0) - 6, 0));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        g.fillEllipse ((float) area.getX() + 0.5f * (float) juce::jmax (square - 2, 0) + 4.0f,
                       (float) area.getY() + 0.5f * (float) juce::jmax (innerHeight - 2, 0) - 2.0f + menuTickOffsetY, 6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        const auto arrowHeight = 0.65f * font.getAscent();
        const int cut = juce::jmin (textWidth, (int) arrowHeight);
        const auto arrowX = (float) (textX + textWidth - cut - 5);
        const auto halfHeight = (float) innerY + 0.5f * (float) innerHeight;
        textWidth -= cut;

        juce::Path arrow;
        arrow.addTriangle (arrowX, halfHeight - arrowHeight / 2.0f, arrowX, halfHeight + arrowHeight / 2.0f,
                           arrowX + 0.6f * arrowHeight, halfHeight);
        g.fillPath (arrow);
    }

    const juce::Rectangle<int> textArea (textX + 7, innerY - 1, textWidth - juce::jmin (textWidth, 9), innerHeight);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (menuHighlightAlpha));
        g.drawText (shortcutKeyText, textArea.toFloat(), juce::Justification::centredRight, true);
    }
}

void HalvexLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setFont (HalvexFonts::bold (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font HalvexLookAndFeel::getPopupMenuFont()
{
    return HalvexFonts::kerned (HalvexFonts::regular (16.0f));
}

void HalvexLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    // Shown only where a menu is too tall for its parent. Hovering the zone scrolls the menu:
    // the strip covers the rows cut off under it, so that none of them looks clickable, and
    // the chevron says that more entries lie beyond. The rows also run under the menu's
    // outline at its outer edge, so the strip covers that edge and draws it again.
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuHighlightAlpha));
    g.fillRect (1, 0, width - 2, height);
    g.setColour (juce::Colour (lightArgb).darker (0.4f).withAlpha (0.45f));
    g.fillRect (1, isScrollUpArrow ? 0 : height - 1, width - 2, 1);

    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
    g.fillRect (5, isScrollUpArrow ? height - 1 : 0, width - 10, 1);

    const auto centreX = 0.5f * (float) width;
    const auto halfWidth = 0.3f * (float) height;
    const auto baseY = (float) height * (isScrollUpArrow ? 0.65f : 0.35f);
    const auto tipY = (float) height * (isScrollUpArrow ? 0.35f : 0.65f);

    juce::Path chevron;
    chevron.addTriangle (centreX - halfWidth, baseY, centreX + halfWidth, baseY, centreX, tipY);
    g.setColour (findColour (juce::PopupMenu::textColourId));
    g.fillPath (chevron);
}

void HalvexLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    // The strips above cover their own height only; the cover hides the rest of a row they cut.
    MenuScrollZoneCover::attachTo (newWindow,
                                   findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuHighlightAlpha),
                                   getPopupMenuBorderSize());
}

int HalvexLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

int HalvexLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

juce::Component* HalvexLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A menu opened from a control opens inside the control's parent rather than as a desktop
    // window. Where the ancestors run out, the last one that exists takes the menu.
    auto* target = options.getTargetComponent();

    if (target == nullptr)
        return options.getParentComponent();

    if (target->getParentComponent() == nullptr)
        return options.getParentComponent();

    return ancestorOrLastExisting (*target, target->getName() == "MaterialSwitch" ? 4 : 1);
}
} // namespace halvex
