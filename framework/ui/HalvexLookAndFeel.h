#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The one look-and-feel of the maker's editors: dark text on light-grey panels.
    The processor owns one instance; editors, windows and menus borrow it. Construction
    only fills the colour table: no file, typeface or thread is touched. */
class HalvexLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The two colours the whole scheme is built from. */
    static constexpr juce::uint32 darkArgb = 0xff202020;
    static constexpr juce::uint32 lightArgb = 0xffd2d2d2;

    HalvexLookAndFeel();
    ~HalvexLookAndFeel() override = default;

private:
    void setColourTable();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexLookAndFeel)
};
} // namespace halvex
