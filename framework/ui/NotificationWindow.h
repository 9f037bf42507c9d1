#pragma once

#include "framework/ui/NotificationList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The notification panel: an overlay that dims the editor and shows the notifications as a
    small rounded panel hanging below the point it is anchored to (its top-right corner 24 px
    below it), with a scrolling list of rows. A click on a row with a link opens the link and
    keeps the panel; clicks beside the rows close it after the number given to showPanel.

    Its owner lays it over the editor as an invisible child of the editor's size, anchors it
    under the notifications button, fills it and shows it. Message thread only. */
class NotificationWindow : public juce::Component
{
public:
    static constexpr int fadeMs = 35;

    explicit NotificationWindow (int panelWidth);
    ~NotificationWindow() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Hangs the panel under this point and lays it out again. */
    void setAnchorPoint (int x, int y);

    void clearEntries();
    void addEntry (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type);

    /** Sizes the panel for the rows it holds and fades it in; the given number of clicks beside
        the rows closes it again. */
    void showPanel (int clickLimit);

    /** Fades the overlay out unless it is transparent already. */
    void fadeOutPanel();

    /** The panel's outline: where it is drawn inside the overlay. */
    juce::Rectangle<float> getPanelArea() const;

    juce::ComponentAnimator animator;
    juce::Viewport listViewport;
    NotificationList entryList;
    int panelWidth;
    int panelHeight = 72;
    /** Added to the drawn width: -10 while no scroll bar is shown. */
    int widthAdjust = 0;
    int panelX = 1;
    int panelY = 1;
    int clickCount = 0;
    int clickLimit = 1;
    int anchorX = 0;
    int anchorY = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};
} // namespace halvex
