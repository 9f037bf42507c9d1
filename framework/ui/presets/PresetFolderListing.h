#pragma once

#include <juce_core/juce_core.h>

namespace halvex
{
/** How the preset browser reads one folder of the presets tree: which entries it lists and in
    which order. Symbolic links are followed; hidden entries are included. */
struct PresetFolderListing
{
    /** The names of preset files. Compared case-sensitively, as the file system does. */
    static constexpr const char* presetPattern = "*.mkp";

    /** Natural order of the names with their extensions, ignoring case: runs of digits compare
        by value ("preset 2" before "Preset 10"). Names that differ only in case keep a fixed
        order among themselves, so every build lists them alike. */
    static void sortByName (juce::Array<juce::File>& entries);

    /** The plain files directly inside the folder whose names match the pattern, sorted. */
    static juce::Array<juce::File> listPresetFiles (const juce::File& folder);

    /** The folders directly inside the folder, links to folders included, sorted. */
    static juce::Array<juce::File> listFolders (const juce::File& folder);

    /** True when the folder holds, directly, any file or folder whose name matches the pattern. */
    static bool holdsPresetEntries (const juce::File& folder);

    /** The folder's path with every symbolic link and "." or ".." resolved; empty when it
        cannot be resolved. Two paths to one folder give the same text. */
    static juce::String canonicalPath (const juce::File& folder);
};
} // namespace halvex
