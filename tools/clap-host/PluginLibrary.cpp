#include "PluginLibrary.h"

#include <dlfcn.h>
#include <utility>

namespace tolvane::host
{
PluginLibrary PluginLibrary::open (const std::string& path, std::string& error)
{
    PluginLibrary library;
    library.handle = dlopen (path.c_str(), RTLD_LOCAL | RTLD_NOW);

    if (library.handle == nullptr)
    {
        const char* message = dlerror();
        error = message != nullptr ? message : "cannot open " + path;
        return library;
    }

    library.entry = static_cast<const clap::clap_plugin_entry*> (dlsym (library.handle, "clap_entry"));

    if (library.entry == nullptr)
    {
        error = path + " exports no clap_entry";
        return library;
    }

    if (! clap::clap_version_is_compatible (library.entry->clap_version) || library.entry->init == nullptr
        || ! library.entry->init (path.c_str()))
    {
        error = path + ": clap_entry refused to initialise";
        library.entry = nullptr;
        return library;
    }

    library.initialised = true;
    return library;
}

PluginLibrary PluginLibrary::wrap (const clap::clap_plugin_entry& entryToUse, const std::string& path)
{
    PluginLibrary library;
    library.entry = &entryToUse;
    library.initialised = entryToUse.init (path.c_str());
    return library;
}

PluginLibrary::PluginLibrary (PluginLibrary&& other) noexcept
    : handle (std::exchange (other.handle, nullptr)),
      entry (std::exchange (other.entry, nullptr)),
      initialised (std::exchange (other.initialised, false))
{
}

PluginLibrary& PluginLibrary::operator= (PluginLibrary&& other) noexcept
{
    if (this != &other)
    {
        close();
        handle = std::exchange (other.handle, nullptr);
        entry = std::exchange (other.entry, nullptr);
        initialised = std::exchange (other.initialised, false);
    }

    return *this;
}

PluginLibrary::~PluginLibrary()
{
    close();
}

void PluginLibrary::close()
{
    if (initialised && entry != nullptr && entry->deinit != nullptr)
        entry->deinit();

    initialised = false;
    entry = nullptr;

    if (handle != nullptr)
        dlclose (handle);

    handle = nullptr;
}

const clap::clap_plugin_factory* PluginLibrary::getFactory() const
{
    if (entry == nullptr || entry->get_factory == nullptr)
        return nullptr;

    return static_cast<const clap::clap_plugin_factory*> (entry->get_factory (clap::CLAP_PLUGIN_FACTORY_ID));
}

std::string PluginLibrary::firstPluginId() const
{
    const auto* factory = getFactory();
    const auto* descriptor = factory != nullptr && factory->get_plugin_count (factory) > 0 ? factory->get_plugin_descriptor (factory, 0) : nullptr;
    return descriptor != nullptr && descriptor->id != nullptr ? descriptor->id : "";
}

bool PluginLibrary::isMapped (const std::string& path)
{
    // RTLD_NOLOAD finds a loaded library without loading it, and counts one more reference.
    void* handle = dlopen (path.c_str(), RTLD_LAZY | RTLD_NOLOAD);

    if (handle == nullptr)
        return false;

    dlclose (handle);
    return true;
}
} // namespace tolvane::host
