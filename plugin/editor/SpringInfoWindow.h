#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The overlay that shows the selected spring model's description over its picture. The main
    window opens it with its info button and feeds it the text whenever the model changes.

    The given number of clicks closes it, and then it sends a change message so that the window
    can restore its buttons; closing it any other way sends none. An empty description leaves
    an open overlay fully transparent, and clicks then pass through it to the picture beneath.
    Message thread only. */
class SpringInfoWindow : public juce::Component,
                         public juce::ChangeBroadcaster
{
public:
    static constexpr int fadeMs = 35;

    SpringInfoWindow();
    ~SpringInfoWindow() override;

    /** Shows the description of the model with this index; an empty text makes the overlay
        transparent and deaf to clicks, a later one opaque and clickable again, without
        touching its visibility. A fade under way stops where it is. */
    void setInfoText (int index, const juce::String& text);
    /** Lays the overlay out, fades it in and counts `clicks` afresh: that many close it. */
    void showWindow (int clicks);
    /** Fades the overlay out; a transparent one, not fading in, is closed at once. */
    void hideWindow();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static juce::Colour fillColour() noexcept { return juce::Colour (0xff202121).darker (0.63f).withAlpha (0.93f); }

    int modelIndex = -1;
    juce::Label infoLabel;
    juce::ComponentAnimator animator;
    int infoWidth = 375;
    int infoHeight = 170;
    int clickCount = 0;
    int clicksToClose = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringInfoWindow)
};
