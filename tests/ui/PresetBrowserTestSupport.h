#pragma once

#include "framework/ui/desktop/DesktopActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvane::test
{
/** Stands in for the desktop: records what the browser asks of it. A trash that is not
    refused removes the file, as the real trash takes it out of the folder. */
class RecordingDesktop : public halvex::DesktopActions
{
public:
    juce::Result moveToTrash (const juce::File& file) override
    {
        trashed.add (file.getFullPathName());

        if (refuseTrash)
            return juce::Result::fail ("Could not move \"" + file.getFileName() + "\" to the trash: refused");

        file.deleteFile();
        return juce::Result::ok();
    }

    bool revealFolder (const juce::File& folder) override
    {
        revealed.add (folder.getFullPathName());
        return true;
    }

    juce::StringArray trashed;
    juce::StringArray revealed;
    bool refuseTrash = false;
};

/** A fresh, empty folder inside the test's private home, removed again with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File (juce::SystemStats::getEnvironmentVariable ("TOLVANE_TEST_HOME", "/tmp"))
                      .getNonexistentChildFile ("folder", {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively (false); }

    const juce::File folder;
};
} // namespace tolvane::test
