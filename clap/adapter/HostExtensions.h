#pragma once

#include "../abi/ClapCore.h"

namespace halvex::clap
{
/** A host extension, or null when the host does not offer it. */
template <typename Extension>
const Extension* hostExtension (const clap_host& host, const char* id)
{
    if (host.get_extension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host.get_extension (&host, id));
}
} // namespace halvex::clap
