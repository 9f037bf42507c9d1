#include "BuiltTolvaneClap.h"

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/PluginNotifications.h"

namespace tolvane::test
{
std::unique_ptr<host::PluginLibrary> openBuiltTolvane (std::string& error)
{
    halvex::GlobalSettings settings ("Tolvane", "Marrowkind");
    settings.setVendorInt (halvex::PluginNotifications::notificationsSwitchKey, 0, true);

    return std::make_unique<host::PluginLibrary> (host::PluginLibrary::open (TOLVANE_CLAP_PATH, error));
}

std::unique_ptr<host::HostedPlugin> createTolvane (host::PluginLibrary& library, std::string& error)
{
    return host::HostedPlugin::create (library, "com.Marrowkind.Tolvane", {}, error);
}
} // namespace tolvane::test
