#include "framework/settings/SettingsFile.h"

#include "framework/xml/GuardedXmlReader.h"

#include <cmath>

namespace halvex
{
namespace
{
/** What a settings file may hold. Real files hold a handful of short keys; every plug-in
    instance reads them when it is created, so a file beyond these bounds (hostile, or grown by
    some accident) is refused like a malformed one instead of costing the host seconds each time. */
constexpr GuardedXmlReader::Limits settingsFileLimits { 64 * 1024, 8, 256 };

std::unique_ptr<juce::XmlElement> withSortedAttributes (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    names.sort (true);

    auto sorted = std::make_unique<juce::XmlElement> (element.getTagName());
    for (const auto& name : names)
        sorted->setAttribute (name, element.getStringAttribute (name));

    return sorted;
}

void copyAttributes (const juce::XmlElement& source, juce::XmlElement& destination)
{
    for (int i = 0; i < source.getNumAttributes(); ++i)
        destination.setAttribute (source.getAttributeName (i), source.getAttributeValue (i));
}
} // namespace

SettingsFile::SettingsFile (std::function<juce::File()> fileLocator, juce::String rootTagWhenEmpty)
    : locateFile (std::move (fileLocator)),
      emptyRootTag (std::move (rootTagWhenEmpty))
{
}

SettingsFile::~SettingsFile() = default;

std::unique_ptr<juce::XmlElement> SettingsFile::read (bool sortAttributes) const
{
    const auto file = locateFile();

    if (! file.exists())
        file.create();

    // A refused file reads like a malformed one: empty, until the next save replaces it.
    auto root = GuardedXmlReader::readFile (file, settingsFileLimits).element;

    if (root == nullptr)
        return std::make_unique<juce::XmlElement> (emptyRootTag);

    if (sortAttributes)
        return withSortedAttributes (*root);

    root->deleteAllChildElements();
    return root;
}

const juce::XmlElement& SettingsFile::load (bool sortAttributes)
{
    tree = read (sortAttributes);
    unsavedChanges.removeAllAttributes();
    return *tree;
}

bool SettingsFile::save()
{
    auto merged = read (true);
    copyAttributes (unsavedChanges, *merged);
    tree = std::move (merged);

    const bool written = tree->writeTo (juce::File (locateFile()), {});

    // After a failed write the changes stay pending, so the next save tries them again.
    if (written)
        unsavedChanges.removeAllAttributes();

    return written;
}

juce::XmlElement& SettingsFile::getTree()
{
    if (tree == nullptr)
        load (true);

    return *tree;
}

juce::String SettingsFile::getString (const juce::String& key, const juce::String& defaultValue)
{
    return getTree().getStringAttribute (key, defaultValue);
}

bool SettingsFile::getBool (const juce::String& key, bool defaultValue)
{
    return getTree().getBoolAttribute (key, defaultValue);
}

int SettingsFile::getInt (const juce::String& key, int defaultValue)
{
    return getTree().getIntAttribute (key, defaultValue);
}

double SettingsFile::getDouble (const juce::String& key, double defaultValue)
{
    const double value = getTree().getDoubleAttribute (key, defaultValue);
    return std::isfinite (value) ? value : defaultValue;
}

template <typename ValueType>
void SettingsFile::set (const juce::String& key, ValueType value, bool saveNow)
{
    getTree().setAttribute (key, value);
    unsavedChanges.setAttribute (key, value);

    if (saveNow)
        save();
}

void SettingsFile::setString (const juce::String& key, const juce::String& value, bool saveNow)
{
    set (key, value, saveNow);
}

void SettingsFile::setInt (const juce::String& key, int value, bool saveNow)
{
    set (key, value, saveNow);
}

void SettingsFile::setDouble (const juce::String& key, double value, bool saveNow)
{
    if (std::isfinite (value))
        set (key, value, saveNow);
}
} // namespace halvex
