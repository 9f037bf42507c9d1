/*
 * Returns one identity record, built on the first call and shared afterwards. Its last entry is a
 * callback that releases SampleMemory's kept blocks.
 */
#include "clap/PluginIdentity.h"
#include "framework/convolution/SampleMemory.h"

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
        [] { halvex::SampleMemory::releaseKeptBlocks(); },
    };
    return identity;
}
