#pragma once

#include <juce_core/juce_core.h>

namespace halvex
{
/** What the editor asks of the desktop: moving a file to the user's trash and showing a folder
    in the file manager. Components take it by reference, so tests hand in a recording fake in
    place of the desktop. Message thread only. */
class DesktopActions
{
public:
    virtual ~DesktopActions() = default;

    /** Moves the file to the user's trash; a failed result leaves the file where it was. */
    virtual juce::Result moveToTrash (const juce::File& file) = 0;

    /** Opens the folder in the desktop's file manager; false when that could not be started. */
    virtual bool revealFolder (const juce::File& folder) = 0;

    /** The real desktop: the home trash laid out the freedesktop.org way (FreedesktopTrash)
        and "xdg-open" started without a shell (launchDetached). Lives for the whole process. */
    static DesktopActions& system();
};
} // namespace halvex
