#include "clap/PluginIdentity.h"

const halvex::PluginIdentity& halvex::getPluginIdentity()
{
    static const PluginIdentity identity {
        "com.Marrowkind.Tolvane",
        "Tolvane",
        "Marrowkind",
        TOLVANE_VERSION,
        { "audio-effect" },
        "",
        "",
        "",
        "Spring reverb built from 23 recorded spring units",
    };
    return identity;
}
