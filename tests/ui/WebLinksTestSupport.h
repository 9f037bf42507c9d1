#pragma once

#include "framework/ui/desktop/WebLinks.h"

namespace tolvane::test
{
/** Stands in for the desktop's browser: records every link it is asked to open. */
class RecordingWebLinkLauncher : public halvex::WebLinkLauncher
{
public:
    bool launch (const juce::String& link) override
    {
        opened.add (link);
        return ! refuse;
    }

    juce::StringArray opened;
    bool refuse = false;
};
} // namespace tolvane::test
