#pragma once

#include "framework/ui/HalvexFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** A light rounded panel with one line of text over another component: a plain panel, or a
    speech bubble with an arrow. It starts hidden and fully transparent; its owner fades it in
    with `animator`, and a click on it fades it out over 300 ms and sends a change message. A
    click while it is still fully transparent does nothing.

    The owner adds it as an invisible child and places it. Message thread only. */
class HalvexBubble : public juce::Component,
                     public juce::ChangeBroadcaster
{
public:
    static constexpr int fadeOutMs = 300;
    static constexpr float cornerSize = 4.0f;
    static constexpr float arrowBaseWidth = 5.0f;
    static constexpr float arrowOutlineThickness = 1.2f;

    HalvexBubble();
    ~HalvexBubble() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Stores the text and repaints, even when it is the same. */
    void setText (const juce::String& newText);

    /** Stores the font and repaints, only when it differs from the current one. */
    void setFont (const juce::Font& newFont);

    /** Derives `bodyArea` and `arrowTip` from the arrow members and the present height. The
        constructor runs it once, at height 0; an owner that shows the arrow sets the size and
        the members first and runs it again. */
    void updateArrowShape();

    juce::String text;
    /** JUCE's default height, on the embedded face: a plain font would resolve to the system's. */
    juce::Font font { HalvexFonts::regular (14.0f) };
    bool showArrow = false;
    /** 1: the tip on the top edge, the body below it; 2: the body at the top, the tip
        `arrowLength` above the bottom edge. */
    int arrowSide = 2;
    /** Width (x) and height (y) of the body in the arrow shape. */
    juce::Point<float> bodySize { 100.0f, 20.0f };
    float arrowLength = 10.0f;
    float arrowTipX = 12.5f;
    juce::Rectangle<float> bodyArea;
    juce::Point<float> arrowTip;
    juce::ComponentAnimator animator;

private:
    void drawText (juce::Graphics& g, juce::Rectangle<int> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexBubble)
};
} // namespace halvex
