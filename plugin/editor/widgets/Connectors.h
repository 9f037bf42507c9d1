#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The thin lines that tie related controls together on the main panel. All are drawn in one
    grey with the same stroke. */
namespace connector
{
/** 0xff727a81 brightened by 0.16. */
juce::Colour colour();
juce::PathStrokeType stroke();
} // namespace connector

/** An elbow from a dot at the lower left, up and across to the right edge: from the Input knob
    to its bandwidth control. */
class InputBandwidthLink : public juce::Component
{
public:
    InputBandwidthLink();
    ~InputBandwidthLink() override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputBandwidthLink)
};

/** A horizontal line from a dot at the left to the right edge. */
class StraightLink : public juce::Component
{
public:
    StraightLink();
    ~StraightLink() override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StraightLink)
};

/** A vertical line without a dot. */
class StraightLine : public juce::Component
{
public:
    StraightLine();
    ~StraightLine() override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StraightLine)
};
