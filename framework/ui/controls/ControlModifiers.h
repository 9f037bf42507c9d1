#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The modifiers a control acts on for a mouse event: the event's own, buttons and keys, as the
    X server reported them with it (a key pressed during a drag counts from the next motion on).
    With `leftHanded`, a right press counts as a left press and any other press as a right press.

    Nothing is read in real time. At handling time a quick right-click can already be released,
    and on Linux a real-time read (XQueryPointer) also marks JUCE's button state stale: JUCE's
    next motion event then takes the pointer's current buttons ahead of the press and release
    still queued behind it, so a click handled late could press a switch twice. */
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
