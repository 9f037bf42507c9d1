#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace halvex
{
/** The framework's small modal dialogs. Message thread only. */
struct Dialogs
{
    /** Asks an OK/Cancel question in a message box with the question icon, associated with
        `parent`, and returns at once. `onConfirm` runs once, on the message thread, only when
        the user chooses OK and the parent still exists; when the parent goes first, the open box
        is closed as cancelled. An empty function makes OK do nothing. */
    static void confirm (juce::Component& parent, const juce::String& title, const juce::String& message,
                         std::function<void()> onConfirm);
};
} // namespace halvex
