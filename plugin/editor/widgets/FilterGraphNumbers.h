#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The frequency labels across the middle of the equaliser graph, each centred on its grid
    column; grey-blue while the equaliser is audible, darker otherwise. */
class FilterGraphNumbers : public juce::Component
{
public:
    struct FrequencyLabel
    {
        const char* text;
        int x; // left edge of its 20-pixel box
    };

    static constexpr int labelWidth = 20;
    static constexpr int labelHeight = 12;
    static constexpr std::array<FrequencyLabel, 8> labels { { { "50", 26 }, { "100", 53 }, { "200", 80 },
                                                              { "500", 115 }, { "1k", 142 }, { "2k", 169 },
                                                              { "5k", 205 }, { "10k", 232 } } };

    FilterGraphNumbers();
    ~FilterGraphNumbers() override;

    /** Switches between the active and the inactive colour; repaints only on a change. */
    void setActive (bool shouldBeActive);

    void paint (juce::Graphics& g) override;

    bool active = true;
    const juce::Colour activeColour = juce::Colour (0xff515358).brighter (0.7f);
    const juce::Colour inactiveColour = juce::Colour (0xff515358).brighter (0.2f);
    juce::Colour currentColour = activeColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraphNumbers)
};
