#pragma once

#include <juce_core/juce_core.h>

namespace halvex
{
/** A user's trash laid out the freedesktop.org way, so that any desktop can show and restore
    what was moved there: the file goes into "files/" and a "NAME.trashinfo" beside it in
    "info/" records its original path (URL-encoded) and the local time of deletion.

    JUCE's own move to the trash gives up silently when the trash folder does not exist yet
    (a fresh account) and writes no info file, so a file "deleted" that way either stays where
    it is or cannot be restored. This one creates the folders when missing (private to the
    user), picks a free name when the trash already holds one of that name, and reports every
    failure; a file that could not be moved stays where it was. */
class FreedesktopTrash
{
public:
    /** The trash in the given folder (usually the home trash, see forCurrentUser). */
    explicit FreedesktopTrash (juce::File trashFolder);

    /** Where the home trash lies for the given environment values: "$XDG_DATA_HOME/Trash" when
        that is an absolute path, else "$HOME/.local/share/Trash" (the account's home folder
        when HOME is blank). */
    static juce::File homeTrashFolderFor (const juce::String& xdgDataHome, const juce::String& home);

    /** The home trash of the user running this process. */
    static FreedesktopTrash forCurrentUser();

    /** Moves the file (or folder) into the trash and writes its info file. */
    juce::Result moveToTrash (const juce::File& file, juce::Time deletionTime = juce::Time::getCurrentTime()) const;

    /** The info file's text for an item that lay at `originalPath`. */
    static juce::String makeTrashInfo (const juce::String& originalPath, juce::Time deletionTime);

    /** The path's UTF-8 bytes with everything but letters, digits, "-", ".", "_", "~" and "/"
        escaped as "%XX", as the info file's Path key wants it. */
    static juce::String encodePath (const juce::String& path);

    /** The name the n-th item named `fileName` gets in the trash: the name itself for n = 1,
        else the counter inserted before the extension ("Warm.mkp" -> "Warm.2.mkp"). */
    static juce::String candidateName (const juce::String& fileName, int n);

    juce::File getFolder() const { return folder; }
    juce::File getFilesFolder() const { return folder.getChildFile ("files"); }
    juce::File getInfoFolder() const { return folder.getChildFile ("info"); }

private:
    juce::File folder;
};
} // namespace halvex
