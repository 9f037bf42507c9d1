#pragma once

#include "framework/ui/controls/HalvexKnob.h"

namespace halvex
{
/** The knob's style-1 value display: a JUCE bubble that points at the knob. It shows at once
    and its timer deletes it (the knob's `popupBubble` becomes empty). */
class HalvexKnob::PopupDisplayComponent : public juce::BubbleComponent,
                                          public juce::Timer
{
public:
    PopupDisplayComponent (HalvexKnob& owner, const juce::Font& font, float opacity);

    void setText (const juce::String& newText);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;
    void timerCallback() override;

    HalvexKnob& owner;
    juce::Font font;
    juce::String text;
    float opacity;
};

/** The knob's style-2 value display: a rounded bubble under the knob that fades in and out. */
class HalvexKnob::HalvexBubbleKnob : public juce::Component,
                                     public juce::Timer
{
public:
    HalvexBubbleKnob (HalvexKnob& owner, const juce::Font& font, float targetOpacity);

    /** Fades in to the target opacity when hidden (already visible: nothing). */
    void fadeIn (int milliseconds);

    /** Fades out and hides, when showing. */
    void fadeOut (int milliseconds);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    HalvexKnob& owner;
    juce::Font font;
    juce::String text;
    float targetOpacity;
    juce::ComponentAnimator animator;
};

/** The knob's text-entry bubble: the user types a value and confirms with Return. */
class HalvexKnob::HalvexBubbleEditValueKnob : public juce::Component,
                                              public juce::Timer,
                                              public juce::TextEditor::Listener
{
public:
    HalvexBubbleEditValueKnob (HalvexKnob& owner, float targetOpacity);

    void fadeIn (int milliseconds);
    void fadeOut (int milliseconds);

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    HalvexKnob& owner;
    juce::TextEditor editor;
    float targetOpacity;
    juce::ComponentAnimator animator;
};

/** Paints the rounded panel both value bubbles share, in the knob's bubble colours. */
void paintKnobBubblePanel (juce::Graphics&, const juce::Component& bubble, const juce::Component& knob);
} // namespace halvex
