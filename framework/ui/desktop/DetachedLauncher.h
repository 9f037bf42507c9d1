#pragma once

#include <juce_core/juce_core.h>

namespace halvex
{
/** Starts a program with the given arguments and does not wait for it.

    JUCE's launchers hand their text to "/bin/sh -c", which expands "$(...)" and backticks found
    in a path or link; here the arguments reach the program as they are, through exec, with no
    shell in between. The program is looked up in PATH (unless given as an absolute path),
    runs in a session of its own with its standard streams on /dev/null and none of this
    process's other descriptors, and is detached: it leaves no zombie behind, and a host that
    unloads the plug-in meanwhile is not affected.

    Returns false when the program is not found or cannot be started; what it does after its
    start is not known here. */
bool launchDetached (const juce::StringArray& commandLine);

/** The program's path as exec would find it: an absolute path that is executable, or the
    first executable of that name in PATH; empty when there is none. */
juce::String findExecutable (const juce::String& program);
} // namespace halvex
