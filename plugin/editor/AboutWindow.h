#pragma once

#include "framework/ui/bubble/HalvexBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The about box: a light rounded panel centred over the editor with the maker's logo, the
    product name, its version and four rows of caption and text.

    The overlay covers the whole window, so it sees every click: the given number of clicks
    outside the logo closes it. Clicks on the logo are counted; the fourth brings up a bubble
    with a message, and a few later ones change its text. A click on the bubble hides it and
    leaves the box open. Message thread only. */
class AboutWindow : public juce::Component
{
public:
    static constexpr int fadeMs = 35;
    static constexpr int bubbleFadeMs = 300;
    static constexpr int logoClicksForBubble = 4;
    static constexpr int numRows = 4;

    AboutWindow();
    ~AboutWindow() override;

    /** Lays the box out, fades it in and starts counting afresh; `clicks` outside the logo close
        it. A bubble left over from the last opening is faded out. */
    void showWindow (int clicks);

    /** Places and fills the logo, the labels and the bubble for the current box position. */
    void layoutContent();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The version line, "Version 1.3.5 (Linux CLAP)" for this build's version. */
    static juce::String versionText();

    /** The bubble's text after the given number of logo clicks; empty when that click changes
        nothing. */
    static juce::String bubbleTextForLogoClick (int logoClicks);

    /** The band of the logo, in the overlay's coordinates; its right and bottom edges count. */
    juce::Rectangle<int> getLogoBand() const;

    std::unique_ptr<juce::Drawable> logo;
    juce::Label nameLabel;
    juce::Label versionLabel;
    std::array<juce::Label, numRows> rowCaptions;
    std::array<juce::Label, numRows> rowTexts;
    halvex::HalvexBubble curiousBubble;
    juce::ComponentAnimator fadeAnimator;

    int boxWidth = 240;
    int boxHeight = 354;
    int boxX = 1;
    int boxY = 1;
    int closeClickCount = 0;
    int clicksToClose = 1;
    int logoClickCount = 0;

    juce::Colour fillColour = juce::Colour (0xffd2d2d2).withAlpha (0.95f);
    juce::Colour outlineColour = juce::Colour (0xffd2d2d2).darker (0.4f).withAlpha (0.45f);

private:
    void fadeBubbleOut();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
