// The library's one exported symbol, clap_entry, and the factory that offers the product's
// plug-in, described by the identity the product supplies.

#include "../PluginIdentity.h"
#include "PluginInstance.h"

#include <cstring>

namespace halvex::clap
{
namespace
{
struct Descriptor
{
    Descriptor()
    {
        const auto& identity = getPluginIdentity();
        features.assign (identity.features.begin(), identity.features.end());
        features.push_back (nullptr);

        descriptor.clap_version = CLAP_VERSION;
        descriptor.id = identity.id;
        descriptor.name = identity.name;
        descriptor.vendor = identity.vendor;
        descriptor.url = identity.url;
        descriptor.manual_url = identity.manualUrl;
        descriptor.support_url = identity.supportUrl;
        descriptor.version = identity.version;
        descriptor.description = identity.description;
        descriptor.features = features.data();
    }

    std::vector<const char*> features;
    clap_plugin_descriptor descriptor {};
};

const clap_plugin_descriptor& descriptor()
{
    static const Descriptor instance;
    return instance.descriptor;
}

// Nothing is set up per library load: instances bring up what they need, so init and deinit
// may come in any number and order. A host that unloads unused plug-in files calls deinit before
// closing this one: what the product keeps between instances must not stay behind in its process.
bool entryInit (const char*)
{
    return true;
}

void entryDeinit()
{
    if (const auto release = getPluginIdentity().releaseProcessResources)
        release();
}

const clap_plugin_factory factory {
    [] (const clap_plugin_factory*) { return 1u; },
    [] (const clap_plugin_factory*, uint32_t index) { return index == 0 ? &descriptor() : nullptr; },
    [] (const clap_plugin_factory*, const clap_host* host, const char* pluginId) -> const clap_plugin*
    {
        if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, descriptor().id) != 0
            || ! clap_version_is_compatible (host->clap_version))
            return nullptr;

        try
        {
            return (new PluginInstance (*host, descriptor()))->getClapPlugin();
        }
        catch (...)
        {
            return nullptr;
        }
    },
};

const void* entryGetFactory (const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &factory;

    return nullptr;
}
} // namespace
} // namespace halvex::clap

extern "C" __attribute__ ((visibility ("default"))) const halvex::clap::clap_plugin_entry clap_entry {
    halvex::clap::CLAP_VERSION,
    halvex::clap::entryInit,
    halvex::clap::entryDeinit,
    halvex::clap::entryGetFactory,
};
