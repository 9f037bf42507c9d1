#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvex
{
/** Every font of the maker's editors, built on the two embedded Open Sans faces.

    Build each font the interface draws with these functions: a plain juce::Font resolves its
    typeface through JUCE's typeface cache and the process's default look-and-feel, which on
    Linux gives the system's default face, not ours. The faces are created once per process,
    on first use, from any thread; each call builds a cheap font around the shared face. */
struct HalvexFonts
{
    /** The extra kerning factor the look-and-feel gives its menu, combo-box and name fonts. */
    static constexpr float extraKerning = 0.01f;

    static juce::Typeface::Ptr regularTypeface();
    static juce::Typeface::Ptr boldTypeface();

    /** Open Sans Regular or Bold with the given height in pixels. */
    static juce::Font regular (float height);
    static juce::Font bold (float height);

    /** The font with the look-and-feel's extra kerning on top. */
    static juce::Font kerned (const juce::Font& font);

    /** The face that stands in for any font: bold when the font's style is exactly bold (not
        italic, not underlined), regular for every other font, whatever its typeface name. */
    static juce::Typeface::Ptr typefaceFor (const juce::Font& font);
};
} // namespace halvex
