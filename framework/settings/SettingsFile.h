#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace halvex
{
/** One settings file: an XML document whose root element holds every setting as an attribute.

    The file is read on first use and kept as a tree in memory. Setters change the tree; a save
    reads the file again, applies the keys this instance changed since its last save and then
    writes the result, so keys that other instances wrote meanwhile survive. Failures are silent:
    a missing, malformed or refused file (see GuardedXmlReader; also one that is not a regular
    file, or holds more than 256 settings or 64 KiB) reads as empty, and a failed write leaves
    the old file. Not thread-safe: use one instance from one thread. */
class SettingsFile
{
public:
    /** locateFile builds the file's path (creating its folder) each time it is needed;
        emptyRootTag names the root of a file that does not parse. */
    SettingsFile (std::function<juce::File()> locateFile, juce::String emptyRootTag);
    ~SettingsFile();

    /** Reads the file again (creating it empty when missing), dropping unsaved changes and any
        child elements, with the attributes sorted case-insensitively when asked. */
    const juce::XmlElement& load (bool sortAttributes);

    /** Merges this instance's unsaved changes into the file as it is on disk now, and writes it.
        Returns whether the file was written. */
    bool save();

    juce::String getString (const juce::String& key, const juce::String& defaultValue);
    bool getBool (const juce::String& key, bool defaultValue);
    int getInt (const juce::String& key, int defaultValue);
    /** A stored value that is not a finite number counts as missing. */
    double getDouble (const juce::String& key, double defaultValue);

    void setString (const juce::String& key, const juce::String& value, bool saveNow);
    void setInt (const juce::String& key, int value, bool saveNow);
    /** A non-finite value is ignored. */
    void setDouble (const juce::String& key, double value, bool saveNow);

private:
    std::unique_ptr<juce::XmlElement> read (bool sortAttributes) const;
    juce::XmlElement& getTree();

    template <typename ValueType>
    void set (const juce::String& key, ValueType value, bool saveNow);

    std::function<juce::File()> locateFile;
    const juce::String emptyRootTag;
    std::unique_ptr<juce::XmlElement> tree;
    juce::XmlElement unsavedChanges { "UNSAVED" };

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace halvex
