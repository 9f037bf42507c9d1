#pragma once

#include "clap/abi/ClapCore.h"

#include <string>

namespace tolvane::host
{
namespace clap = halvex::clap;

/** A .clap file opened as a host opens it: dlopen, clap_entry, init; deinit and dlclose when
    it goes. Can also wrap an entry that is already in the process. */
class PluginLibrary
{
public:
    static PluginLibrary open (const std::string& path, std::string& error);
    static PluginLibrary wrap (const clap::clap_plugin_entry& entry, const std::string& path);

    PluginLibrary (PluginLibrary&& other) noexcept;
    PluginLibrary& operator= (PluginLibrary&& other) noexcept;
    PluginLibrary (const PluginLibrary&) = delete;
    PluginLibrary& operator= (const PluginLibrary&) = delete;
    ~PluginLibrary();

    bool isOpen() const noexcept { return entry != nullptr; }
    const clap::clap_plugin_entry& getEntry() const noexcept { return *entry; }
    const clap::clap_plugin_factory* getFactory() const;
    /** The id of the factory's first plug-in; empty when it offers none. */
    std::string firstPluginId() const;

    /** Whether the file is still mapped into the process, as after a dlclose that could not
        unload it. */
    static bool isMapped (const std::string& path);

private:
    PluginLibrary() = default;
    void close();

    void* handle = nullptr;
    const clap::clap_plugin_entry* entry = nullptr;
    bool initialised = false;
};
} // namespace tolvane::host
