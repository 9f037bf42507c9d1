#include "plugin/editor/SpringInfoWindow.h"

#include "framework/ui/HalvexFonts.h"

SpringInfoWindow::SpringInfoWindow()
{
    setAlwaysOnTop (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SpringInfoWindow::~SpringInfoWindow() = default;

void SpringInfoWindow::resized()
{
    // The text keeps its place whatever size the overlay is given.
    addAndMakeVisible (infoLabel);
    infoLabel.setJustificationType (juce::Justification::centred);
    infoLabel.setBounds (8, 15, infoWidth - 16, infoHeight - 20);
    infoLabel.setFont (halvex::HalvexFonts::regular (14.0f));
    infoLabel.setInterceptsMouseClicks (false, false);
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
}

void SpringInfoWindow::paint (juce::Graphics& g)
{
    g.fillAll (fillColour());
}

void SpringInfoWindow::setInfoText (int index, const juce::String& text)
{
    modelIndex = index;
    infoLabel.setText (text, juce::dontSendNotification);

    const bool describes = text.isNotEmpty();
    const float alpha = describes ? 1.0f : 0.0f;

    // A fade still running would end at its own alpha and overrule the text's: a fade-in would
    // make a "none" overlay opaque again, with no text, while clicks pass through it. A stopped
    // fade-out leaves the overlay closed all the same: JUCE hid it as the fade began, and only
    // the fading picture of it goes at once.
    animator.cancelAnimation (this, false);

    if (getAlpha() != alpha)
        setAlpha (alpha);

    // Stepped to "none" while open, the overlay stays open but must not swallow a click meant
    // for the picture the user sees through it.
    setInterceptsMouseClicks (describes, describes);
}

void SpringInfoWindow::showWindow (int clicks)
{
    resized();
    animator.fadeIn (this, fadeMs);
    clicksToClose = clicks;
    clickCount = 0;
}

void SpringInfoWindow::hideWindow()
{
    // A fade-in that has only just begun is still transparent, yet on its way to opaque. An
    // overlay made transparent by "none" has nothing to fade, but once closed it must not stay
    // over the picture while the window shows it as closed.
    if (getAlpha() > 0.0f || animator.isAnimating (this))
        animator.fadeOut (this, fadeMs);
    else
        setVisible (false);
}

void SpringInfoWindow::mouseDown (const juce::MouseEvent&)
{
    if (++clickCount < clicksToClose)
        return;

    hideWindow();
    sendChangeMessage();
}
