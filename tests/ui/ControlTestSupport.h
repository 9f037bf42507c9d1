#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvane::test
{
/** One line per menu item, joined with " | ": "id text", "(icon)" when the item has an image,
    "(disabled)" when it cannot be picked, "---" for a separator and "text [ ... ]" for a
    sub-menu with its items inside. */
juce::String describeMenu (const juce::PopupMenu& menu);

/** Collects the control messages a control sends, in order. */
class MessageRecorder : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    /** Pumps the message queue briefly (action messages are posted) and returns what arrived. */
    juce::StringArray collect();

    juce::StringArray messages;
};

/** A mouse event on `component` at `position` with the given modifiers (mouse buttons included). */
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers, int numberOfClicks = 1);

/** Sets the modifiers that a real-time read returns while no desktop window has the mouse. */
void setRealtimeModifiers (juce::ModifierKeys modifiers);
} // namespace tolvane::test
