#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A caption that can act as a button: with a click function it shows the pointing hand and
    runs the function on every press, whichever mouse button. */
class HalvexLabel : public juce::Label
{
public:
    using juce::Label::Label;
    ~HalvexLabel() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexLabel)
};
