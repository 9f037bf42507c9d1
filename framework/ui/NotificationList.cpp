#include "framework/ui/NotificationList.h"

#include "framework/ui/HalvexFonts.h"
#include "framework/ui/Notification.h"
#include "framework/ui/desktop/WebLinks.h"
#include "resources/EmbeddedData.h"

namespace halvex
{
namespace
{
const juce::Colour darkText { 0xff202020 };
constexpr float hoverCornerSize = 9.0f;
const juce::Rectangle<float> iconArea { 5.0f, 5.0f, 15.0f, 15.0f };
} // namespace

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry()
{
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);
    content.setLineSpacing (0.0f);
}

NotificationList::NotificationEntry::~NotificationEntry() = default;

bool NotificationList::NotificationEntry::hasLink() const
{
    return link.isNotEmpty() && link != "#";
}

void NotificationList::NotificationEntry::setContent (const juce::String& title, const juce::String& text,
                                                      const juce::String& newLink, const juce::String& type)
{
    content.clear();
    content.append (title + "\n", HalvexFonts::bold (14.0f), darkText);
    content.append (text + "\n", HalvexFonts::regular (14.0f), darkText);
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);
    content.setLineSpacing (0.0f);

    link = newLink;
    setMouseCursor (hasLink() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    icon = createIconFor (type);

    if (icon != nullptr)
    {
        addAndMakeVisible (*icon);
        icon->setInterceptsMouseClicks (false, false);
        icon->setTransformToFit (iconArea, juce::RectanglePlacement::centred);
        icon->replaceColour (juce::Colours::black, darkText);
    }

    repaint();
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // The panel stays open: the user may want to open another row.
    if (hasLink())
        openWebLink (link);
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (isHovered)
    {
        g.setColour (getLookAndFeel()
                         .findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .brighter (0.08f)
                         .withAlpha (0.95f));
        g.fillRoundedRectangle (0.0f, 0.0f, width, height - 6.0f, hoverCornerSize);
    }

    content.draw (g, { 26.0f, 4.0f, width - 30.0f, height - 6.0f });

    if (! isLast)
    {
        g.setColour (darkText);
        g.drawLine (0.0f, height - 3.0f, width, height - 3.0f);
    }
}

//==============================================================================
NotificationList::NotificationList() = default;

NotificationList::~NotificationList() = default;

void NotificationList::addEntry (const juce::String& title, const juce::String& text, const juce::String& link,
                                 const juce::String& type)
{
    auto* previous = entries.getLast();
    auto* entry = entries.add (std::make_unique<NotificationEntry>());
    addAndMakeVisible (entry);

    const int count = entries.size();
    entry->setBounds (0, rowHeight * (count - 1), getWidth(), rowHeight);
    entry->setContent (title, text, link, type);
    setSize (getWidth(), rowHeight * count);

    if (previous != nullptr)
    {
        previous->isLast = false;
        previous->repaint();
    }
}

void NotificationList::clearEntries()
{
    entries.clear();
}

std::unique_ptr<juce::Drawable> NotificationList::createIconFor (const juce::String& type)
{
    if (type.containsIgnoreCase (NotificationFormat::updateMarker))
        return juce::Drawable::createFromImageData (EmbeddedData::download_svg, (size_t) EmbeddedData::download_svgSize);

    if (type.containsIgnoreCase (NotificationFormat::placeholderMarker))
        return juce::Drawable::createFromImageData (EmbeddedData::mehblank_svg, (size_t) EmbeddedData::mehblank_svgSize);

    return juce::Drawable::createFromImageData (EmbeddedData::newspaper_svg, (size_t) EmbeddedData::newspaper_svgSize);
}
} // namespace halvex
