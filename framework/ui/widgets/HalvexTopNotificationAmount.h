#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The red badge with the number of unread notifications; it draws nothing while there are
    none. Clicks pass through to the notification button under it. */
class HalvexTopNotificationAmount : public juce::Component
{
public:
    HalvexTopNotificationAmount();
    ~HalvexTopNotificationAmount() override;

    void paint (juce::Graphics& g) override;

    int cornerSize = 1;
    /** Written by the owner, which then repaints. */
    int count = 0;
    juce::Colour badgeColour { 0xffe74f47 };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour textColour = juce::Colours::white.darker (0.05f);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexTopNotificationAmount)
};
} // namespace halvex
