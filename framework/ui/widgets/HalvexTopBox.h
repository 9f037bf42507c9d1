#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The dark rounded panel behind a group of top-bar buttons, with a slightly lighter line under
    its bottom edge. Clicks pass through to what lies below. */
class HalvexTopBox : public juce::Component
{
public:
    HalvexTopBox();
    ~HalvexTopBox() override;

    void paint (juce::Graphics& g) override;

    int cornerSize = 3;
    juce::Colour fillColour { 0xff1f2020 };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour bottomEdgeColour = juce::Colour (0xff232526).darker (0.1f);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexTopBox)
};
} // namespace halvex
