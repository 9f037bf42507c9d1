#include "framework/ui/presets/PresetFolderListing.h"

#include <filesystem>

namespace halvex
{
void PresetFolderListing::sortByName (juce::Array<juce::File>& entries)
{
    std::sort (entries.begin(), entries.end(), [] (const juce::File& a, const juce::File& b)
               {
                   const auto nameA = a.getFileName();
                   const auto nameB = b.getFileName();

                   if (const int order = nameA.compareNatural (nameB, false); order != 0)
                       return order < 0;

                   return nameA.compare (nameB) < 0;
               });
}

juce::Array<juce::File> PresetFolderListing::listPresetFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern, juce::File::FollowSymlinks::yes);
    sortByName (files);
    return files;
}

juce::Array<juce::File> PresetFolderListing::listFolders (const juce::File& folder)
{
    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortByName (folders);
    return folders;
}

bool PresetFolderListing::holdsPresetEntries (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, presetPattern) > 0;
}

juce::String PresetFolderListing::canonicalPath (const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (std::filesystem::path (folder.getFullPathName().toStdString()), error);

    if (error)
        return {};

    return juce::String::fromUTF8 (path.c_str());
}
} // namespace halvex
