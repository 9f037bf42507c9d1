#pragma once

#include "HostedPlugin.h"
#include "PluginLibrary.h"

#include <memory>
#include <string>

namespace tolvane::test
{
/** Opens the built Tolvane.clap as a host does, after switching the notice fetch off so that no
    test reaches the network. The library is not open when it failed; error then says why. */
std::unique_ptr<host::PluginLibrary> openBuiltTolvane (std::string& error);

/** A new Tolvane instance from the opened library, or none and the reason in error. */
std::unique_ptr<host::HostedPlugin> createTolvane (host::PluginLibrary& library, std::string& error);
} // namespace tolvane::test
