#include "framework/ui/controls/HalvexKnobBubbles.h"

#include "framework/ui/HalvexFonts.h"
#include "framework/ui/controls/ValueTextEntry.h"

namespace halvex
{
namespace
{
constexpr float bubbleCornerSize = 9.0f;
constexpr juce::uint32 editTextArgb = 0xff202020;
} // namespace

void paintKnobBubblePanel (juce::Graphics& g, const juce::Component& bubble, const juce::Component& knob)
{
    const auto panel = juce::Rectangle<float> (1.0f, 1.0f, (float) bubble.getWidth() - 2.0f, (float) bubble.getHeight() - 2.0f);

    g.setColour (knob.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (panel, bubbleCornerSize);
    g.setColour (knob.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (panel, bubbleCornerSize, 1.0f);
}

//==============================================================================
HalvexKnob::PopupDisplayComponent::PopupDisplayComponent (HalvexKnob& ownerKnob, const juce::Font& textFont, float bubbleOpacity)
    : owner (ownerKnob), font (textFont), opacity (bubbleOpacity)
{
}

void HalvexKnob::PopupDisplayComponent::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void HalvexKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void HalvexKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

void HalvexKnob::PopupDisplayComponent::timerCallback()
{
    // Deletes this bubble: nothing may touch it after this line.
    owner.popupBubble.reset();
}

//==============================================================================
HalvexKnob::HalvexBubbleKnob::HalvexBubbleKnob (HalvexKnob& ownerKnob, const juce::Font& textFont, float targetAlpha)
    : owner (ownerKnob), font (textFont), targetOpacity (targetAlpha)
{
}

void HalvexKnob::HalvexBubbleKnob::fadeIn (int milliseconds)
{
    if (getAlpha() != 0.0f)
        return;

    setVisible (true);
    animator.animateComponent (this, getBounds(), targetOpacity, milliseconds, false, 1.0, 1.0);
}

void HalvexKnob::HalvexBubbleKnob::fadeOut (int milliseconds)
{
    animator.fadeOut (this, milliseconds);
}

void HalvexKnob::HalvexBubbleKnob::paint (juce::Graphics& g)
{
    if (owner.hideBubble)
        return;

    paintKnobBubblePanel (g, *this, owner);
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void HalvexKnob::HalvexBubbleKnob::timerCallback()
{
    stopTimer();

    if (getAlpha() > 0.0f)
        fadeOut (300);
}

//==============================================================================
HalvexKnob::HalvexBubbleEditValueKnob::HalvexBubbleEditValueKnob (HalvexKnob& ownerKnob, float targetAlpha)
    : owner (ownerKnob), targetOpacity (targetAlpha)
{
    addAndMakeVisible (editor);
    editor.setWantsKeyboardFocus (true);
    editor.setJustification (juce::Justification::centred);
    editor.setText ("0", false);
    editor.addListener (this);
    editor.setFont (HalvexFonts::regular (14.0f));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (editTextArgb));
}

void HalvexKnob::HalvexBubbleEditValueKnob::fadeIn (int milliseconds)
{
    if (getAlpha() != 0.0f)
        return;

    setVisible (true);
    animator.animateComponent (this, getBounds(), targetOpacity, milliseconds, false, 1.0, 1.0);
}

void HalvexKnob::HalvexBubbleEditValueKnob::fadeOut (int milliseconds)
{
    animator.fadeOut (this, milliseconds);
}

void HalvexKnob::HalvexBubbleEditValueKnob::paint (juce::Graphics& g)
{
    paintKnobBubblePanel (g, *this, owner);
}

void HalvexKnob::HalvexBubbleEditValueKnob::timerCallback()
{
    stopTimer();

    if (getAlpha() > 0.0f)
        fadeOut (300);
}

void HalvexKnob::HalvexBubbleEditValueKnob::textEditorTextChanged (juce::TextEditor&)
{
}

void HalvexKnob::HalvexBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (auto* parameter = owner.parameter)
    {
        const auto typed = editor.getText();

        // A text that means no value leaves the parameter as it is; the reformatted text then
        // shows the user what still holds.
        if (isReadableValueText (*parameter, typed))
            parameter->setValueNotifyingHost (parameter->getValueForText (typed));

        editor.setText (parameter->getText (parameter->getValue(), 12), false);
    }

    editor.grabKeyboardFocus();
    editor.selectAll();
}

void HalvexKnob::HalvexBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    startTimer (250);
}

void HalvexKnob::HalvexBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    startTimer (500);
}
} // namespace halvex
