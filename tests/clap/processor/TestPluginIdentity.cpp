// The test plug-in presents itself exactly as the product will, so the tests check the
// descriptor a host really sees.

#include "ClapTestProcessor.h"

std::atomic<int> tolvane::test::processResourceReleases { 0 };

const halvex::PluginIdentity& halvex::getPluginIdentity()
{
    static const PluginIdentity identity {
        "com.Marrowkind.Tolvane", "Tolvane", "Marrowkind", "1.3.5", { "audio-effect" }, "", "", "", "",
        [] { ++tolvane::test::processResourceReleases; },
    };
    return identity;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tolvane::test::ClapTestProcessor();
}
