#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The modifiers a control acts on for a mouse event.

    Mouse buttons come from the event itself: a real-time read at handling time can already see
    a quick right-click released and report a left press instead. Keyboard modifiers are read in
    real time, so a key pressed after the mouse still counts. With `leftHanded`, a right press
    counts as a left press and any other press as a right press. */
juce::ModifierKeys getControlModifiers (const juce::MouseEvent& event, bool leftHanded);

/** The menu trigger of the switch and the box: the right button or ctrl, on every platform
    (JUCE's isPopupMenu tests the right button alone on Linux). */
bool isContextMenuPress (juce::ModifierKeys modifiers);

/** Swaps the meaning of the mouse buttons for a left-handed user: a right press becomes a left
    press; any other state gets the right button instead of the left one. Keys are kept. */
juce::ModifierKeys swapMouseButtonsForLeftHand (juce::ModifierKeys modifiers);

/** The component `generations` levels above `component`, or the highest ancestor that exists
    when the chain ends earlier (the component itself when it has no parent). */
juce::Component& getAncestorOrLast (juce::Component& component, int generations);
} // namespace halvex
