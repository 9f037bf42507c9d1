#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** Hides what a scrolled popup menu's rows show beside its scroll zones.

    JUCE's scroll zones are strips of a fixed height at either end of a menu too tall for its
    place; the look-and-feel covers them with the menu's panel. The row that a strip's inner
    edge cuts still shows its remainder beside the strip: a sliver of text that looks like an
    entry. The cover lies over one menu window's rows, paints the panel over those remainders
    and takes the mouse there, so that a row cut by a strip can be neither seen nor chosen until
    the menu scrolls it into view. It follows its window's size and goes with its window.
    Message thread only. */
class MenuScrollZoneCover : public juce::Component,
                            private juce::ComponentListener
{
public:
    /** The height of JUCE's scroll zones (not offered by JUCE itself). */
    static constexpr int scrollZoneHeight = 24;

    /** Lays a cover over the rows of the menu window; the window's deletion deletes it.
        `menuBorder` is the look-and-feel's menu border, inside which the rows start. */
    static void attachTo (juce::Component& menuWindow, juce::Colour panelColour, int menuBorder);

    /** The parts of rows that show beside a scroll zone drawn on this window, in its space. */
    juce::RectangleList<int> getCutRowRemainders() const;

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void parentSizeChanged() override;

private:
    MenuScrollZoneCover (juce::Component& menuWindow, juce::Colour panelColour, int menuBorder);
    ~MenuScrollZoneCover() override;

    void componentBeingDeleted (juce::Component&) override;

    juce::Component& window;
    const juce::Colour panel;
    const int border;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuScrollZoneCover)
};
} // namespace halvex
