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

/** Counts the change messages a broadcaster delivers. */
struct ChangeMessageCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

/** A mouse event on `component` at `position` with the given modifiers (mouse buttons included). */
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers, int numberOfClicks = 1);

/** Sets the modifiers that a real-time read returns while no desktop window has the mouse. */
void setRealtimeModifiers (juce::ModifierKeys modifiers);

/** The components that are modal now: open menus, message boxes and dialogs. */
juce::ModalComponentManager& modal();

/** Menus are modal components: this counts them (and any box open beside them). */
int numberOfOpenMenus();

/** Dismisses every open menu and waits until the last one has gone. */
void closeOpenMenus();

/** Ends every open message box as cancelled and lets its answer arrive. */
void closeOpenBoxes();
} // namespace tolvane::test
