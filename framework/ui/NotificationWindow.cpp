#include "framework/ui/NotificationWindow.h"

namespace halvex
{
namespace
{
constexpr float panelCornerSize = 9.0f;
constexpr int scrollBarThickness = 12;
const juce::Colour dimming { 0x73000000 };
const juce::Colour panelColour { 0xffd2d2d2 };
} // namespace

NotificationWindow::NotificationWindow (int width)
    : panelWidth (width)
{
    setAlwaysOnTop (true);
    listViewport.setScrollBarsShown (false, false, false, false);
    addAndMakeVisible (listViewport);
    listViewport.setViewedComponent (&entryList, false);
    resized();
}

NotificationWindow::~NotificationWindow()
{
    // Rows must not outlive the viewport that shows them.
    listViewport.setViewedComponent (nullptr, false);
}

void NotificationWindow::setAnchorPoint (int x, int y)
{
    anchorX = x;
    anchorY = y;
    resized();
}

void NotificationWindow::resized()
{
    panelX = anchorX - panelWidth;
    panelY = anchorY + 24;

    listViewport.setBounds (panelX + 4, panelY + 4, panelWidth - 6, panelHeight - 8);
    listViewport.setScrollBarThickness (scrollBarThickness);

    // The viewport places the list as it scrolls; only the list's size is set here.
    entryList.setSize (panelWidth - 18, NotificationList::rowHeight * entryList.getNumEntries());
}

void NotificationWindow::clearEntries()
{
    entryList.clearEntries();
}

void NotificationWindow::addEntry (const juce::String& title, const juce::String& text, const juce::String& link,
                                   const juce::String& type)
{
    entryList.addEntry (title, text, link, type);
}

void NotificationWindow::showPanel (int newClickLimit)
{
    const int rows = entryList.getNumEntries();

    if (rows > 2)
    {
        panelHeight = 130;
        widthAdjust = 0;
        listViewport.setScrollBarsShown (true, false, false, false);
    }
    else
    {
        widthAdjust = -10;
        panelHeight = rows == 2 ? 130 : 66;
        listViewport.setScrollBarsShown (false, false, false, false);
    }

    resized();
    listViewport.setViewPosition (0, 0);
    repaint();
    animator.fadeIn (this, fadeMs);

    clickLimit = newClickLimit;
    clickCount = 0;
}

void NotificationWindow::fadeOutPanel()
{
    if (getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    ++clickCount;

    if (clickCount >= clickLimit)
        fadeOutPanel();
}

juce::Rectangle<float> NotificationWindow::getPanelArea() const
{
    return { (float) panelX + 0.5f, (float) panelY + 0.5f, (float) (panelWidth + widthAdjust - 1), (float) (panelHeight - 1) };
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (dimming);

    const auto area = getPanelArea();
    g.setColour (panelColour.withAlpha (0.95f));
    g.fillRoundedRectangle (area, panelCornerSize);

    g.setColour (panelColour.darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (area, panelCornerSize, 1.0f);
}
} // namespace halvex
