#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The grid behind the equaliser graph: six faint level lines, the 0 dB line, and vertical lines
    at 30..100 Hz, 200 Hz..1 kHz and 2..10 kHz that grow more opaque towards each decade's end. */
class FilterGraphLines : public juce::Component
{
public:
    static constexpr juce::uint32 gridArgb = 0xff515358;

    FilterGraphLines();
    ~FilterGraphLines() override;

    void paint (juce::Graphics& g) override;

    /** Pixel columns of the frequency lines on the response's logarithmic axis. */
    static constexpr std::array<int, 26> lineX { 16, 27, 36, 43, 49, 55, 59, 63,
                                                 90, 105, 117, 125, 132, 138, 144, 148, 152,
                                                 179, 195, 206, 215, 222, 228, 234, 238, 242 };

    /** The alpha of the frequency line at the given index of lineX. */
    static float alphaOfFrequencyLine (int index) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraphLines)
};
