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

    const float alpha = text.isNotEmpty() ? 1.0f : 0.0f;

    if (getAlpha() != alpha)
        setAlpha (alpha);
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
    // A fade-in that has only just begun is still transparent, yet on its way to opaque.
    if (getAlpha() > 0.0f || animator.isAnimating (this))
        animator.fadeOut (this, fadeMs);
}

void SpringInfoWindow::mouseDown (const juce::MouseEvent&)
{
    if (++clickCount < clicksToClose)
        return;

    // A transparent overlay has nothing to fade, but once closed it must not stay over the
    // picture, taking its clicks, while the window shows it as closed.
    if (getAlpha() > 0.0f || animator.isAnimating (this))
        animator.fadeOut (this, fadeMs);
    else
        setVisible (false);

    sendChangeMessage();
}
