#pragma once

#include "framework/settings/SettingsFile.h"

#include <juce_core/juce_core.h>

namespace halvex
{
/** The per-user storage of one plug-in of the maker.

    Builds the per-user folder layout and keeps two settings files in its "Settings" folder: the
    product's ("<plug-in>.mks", root "<plug-in>_GLOBAL_SETTINGS") and the one shared by every
    plug-in of the maker ("Marrowkind.mks", root "MARROWKIND_GLOBAL_SETTINGS"). Every setting is
    one attribute of the file's root element, with JUCE's attribute forms; booleans are written as
    0 or 1 through the int setters and read with JUCE's boolean rule. The files carry no defaults:
    every reader passes its own.

    A file is read on first use (or by the load operations) and kept in memory. A setter with
    saveNow, and every save, reads the file again and writes it with this instance's changes
    applied, so settings written meanwhile by another instance survive.

    Each owner keeps its own instance and uses it on the message thread. The folder and path
    operations only read the two names, so other threads may call them too. */
class GlobalSettings
{
public:
    /** Both names lose every space. Touches no file. */
    GlobalSettings (const juce::String& pluginName, const juce::String& vendorName);
    ~GlobalSettings();

    const juce::String& getPluginName() const noexcept { return pluginName; }
    const juce::String& getVendorName() const noexcept { return vendorName; }

    //==============================================================================
    /** Where the data folder lies for the given environment values: "$XDG_DATA_HOME/<vendor>"
        when that is absolute, else "$HOME/.local/share/<vendor>" when HOME is not blank, else
        "~/.local/share/<vendor>". */
    static juce::String dataFolderPathFor (const juce::String& xdgDataHome, const juce::String& home,
                                           const juce::String& vendorName);

    /** Folders: each call resolves the path again (a symbolic link is replaced by its target)
        and creates what is missing, parents first. A folder that cannot be created is still
        returned; later writes there fail. */
    juce::File getDataFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;
    juce::File getPresetsFolder() const;

    /** Full paths of the files; their folders are created, the files are not. */
    juce::String getPluginSettingsFile() const;
    juce::String getVendorSettingsFile() const;
    juce::String getNewsCacheFile() const;

    //==============================================================================
    /** Reads a file again, creating it empty when missing; changes not yet saved are dropped.
        The returned tree stays owned by this store. */
    const juce::XmlElement& loadPluginSettings (bool sortAttributes);
    const juce::XmlElement& loadVendorSettings (bool sortAttributes);

    /** Writes the file with this instance's changes; returns whether it was written. */
    bool savePluginSettings();
    bool saveVendorSettings();

    //==============================================================================
    juce::String getPluginString (const juce::String& key, const juce::String& defaultValue);
    bool getPluginBool (const juce::String& key, bool defaultValue);
    int getPluginInt (const juce::String& key, int defaultValue);
    /** A stored value that is not a finite number gives the default. */
    double getPluginDouble (const juce::String& key, double defaultValue);

    void setPluginString (const juce::String& key, const juce::String& value, bool saveNow);
    void setPluginInt (const juce::String& key, int value, bool saveNow);
    /** A non-finite value is ignored. */
    void setPluginDouble (const juce::String& key, double value, bool saveNow);

    juce::String getVendorString (const juce::String& key, const juce::String& defaultValue);
    bool getVendorBool (const juce::String& key, bool defaultValue);
    int getVendorInt (const juce::String& key, int defaultValue);
    /** A stored value that is not a finite number gives the default. */
    double getVendorDouble (const juce::String& key, double defaultValue);

    void setVendorString (const juce::String& key, const juce::String& value, bool saveNow);
    void setVendorInt (const juce::String& key, int value, bool saveNow);
    /** A non-finite value is ignored. */
    void setVendorDouble (const juce::String& key, double value, bool saveNow);

private:
    const juce::String pluginName;
    const juce::String vendorName;
    SettingsFile pluginSettings;
    SettingsFile vendorSettings;

    JUCE_DECLARE_NON_COPYABLE (GlobalSettings)
};
} // namespace halvex
