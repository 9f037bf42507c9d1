#include "framework/settings/GlobalSettings.h"

namespace halvex
{
namespace
{
// Presets of every plug-in of the maker share one folder, one sub-folder per plug-in.
const char* const presetsSegment = "/Presets/";

juce::File resolveFolder (const juce::String& path)
{
    juce::File folder (path);

    if (folder.isSymbolicLink())
        folder = folder.getLinkedTarget();

    if (! folder.exists())
        folder.createDirectory();

    return folder;
}
} // namespace

GlobalSettings::GlobalSettings (const juce::String& plugin, const juce::String& vendor)
    : pluginName (plugin.removeCharacters (" ")),
      vendorName (vendor.removeCharacters (" ")),
      pluginSettings ([this] { return juce::File (getPluginSettingsFile()); }, pluginName + "_GLOBAL_SETTINGS"),
      vendorSettings ([this] { return juce::File (getVendorSettingsFile()); }, "MARROWKIND_GLOBAL_SETTINGS")
{
}

GlobalSettings::~GlobalSettings() = default;

juce::String GlobalSettings::dataFolderPathFor (const juce::String& xdgDataHome, const juce::String& home,
                                                const juce::String& vendor)
{
    // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
    if (xdgDataHome.trim().isNotEmpty() && xdgDataHome.startsWithChar ('/'))
        return xdgDataHome + "/" + vendor;

    if (home.trim().isNotEmpty())
        return home + "/.local/share/" + vendor;

    return "~/.local/share/" + vendor;
}

juce::File GlobalSettings::getDataFolder() const
{
    return resolveFolder (dataFolderPathFor (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
                                             juce::SystemStats::getEnvironmentVariable ("HOME", {}),
                                             vendorName));
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return resolveFolder (getDataFolder().getFullPathName() + "/Settings");
}

juce::File GlobalSettings::getTempFolder() const
{
    return resolveFolder (getDataFolder().getFullPathName() + "/Temp");
}

juce::File GlobalSettings::getNewsFolder() const
{
    return resolveFolder (getTempFolder().getFullPathName() + "/News");
}

juce::File GlobalSettings::getPresetsFolder() const
{
    return resolveFolder (getDataFolder().getFullPathName() + presetsSegment + pluginName);
}

juce::String GlobalSettings::getPluginSettingsFile() const
{
    return getSettingsFolder().getFullPathName() + "/" + pluginName + ".mks";
}

juce::String GlobalSettings::getVendorSettingsFile() const
{
    return getSettingsFolder().getFullPathName() + "/Marrowkind.mks";
}

juce::String GlobalSettings::getNewsCacheFile() const
{
    return getNewsFolder().getFullPathName() + "/" + pluginName + ".mkn";
}

const juce::XmlElement& GlobalSettings::loadPluginSettings (bool sortAttributes) { return pluginSettings.load (sortAttributes); }
const juce::XmlElement& GlobalSettings::loadVendorSettings (bool sortAttributes) { return vendorSettings.load (sortAttributes); }
bool GlobalSettings::savePluginSettings() { return pluginSettings.save(); }
bool GlobalSettings::saveVendorSettings() { return vendorSettings.save(); }

juce::String GlobalSettings::getPluginString (const juce::String& key, const juce::String& defaultValue) { return pluginSettings.getString (key, defaultValue); }
bool GlobalSettings::getPluginBool (const juce::String& key, bool defaultValue) { return pluginSettings.getBool (key, defaultValue); }
int GlobalSettings::getPluginInt (const juce::String& key, int defaultValue) { return pluginSettings.getInt (key, defaultValue); }
double GlobalSettings::getPluginDouble (const juce::String& key, double defaultValue) { return pluginSettings.getDouble (key, defaultValue); }
void GlobalSettings::setPluginString (const juce::String& key, const juce::String& value, bool saveNow) { pluginSettings.setString (key, value, saveNow); }
void GlobalSettings::setPluginInt (const juce::String& key, int value, bool saveNow) { pluginSettings.setInt (key, value, saveNow); }
void GlobalSettings::setPluginDouble (const juce::String& key, double value, bool saveNow) { pluginSettings.setDouble (key, value, saveNow); }

juce::String GlobalSettings::getVendorString (const juce::String& key, const juce::String& defaultValue) { return vendorSettings.getString (key, defaultValue); }
bool GlobalSettings::getVendorBool (const juce::String& key, bool defaultValue) { return vendorSettings.getBool (key, defaultValue); }
int GlobalSettings::getVendorInt (const juce::String& key, int defaultValue) { return vendorSettings.getInt (key, defaultValue); }
double GlobalSettings::getVendorDouble (const juce::String& key, double defaultValue) { return vendorSettings.getDouble (key, defaultValue); }
void GlobalSettings::setVendorString (const juce::String& key, const juce::String& value, bool saveNow) { vendorSettings.setString (key, value, saveNow); }
void GlobalSettings::setVendorInt (const juce::String& key, int value, bool saveNow) { vendorSettings.setInt (key, value, saveNow); }
void GlobalSettings::setVendorDouble (const juce::String& key, double value, bool saveNow) { vendorSettings.setDouble (key, value, saveNow); }
} // namespace halvex
