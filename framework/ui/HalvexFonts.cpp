#include "framework/ui/HalvexFonts.h"

#include "resources/EmbeddedData.h"

namespace halvex
{
juce::Typeface::Ptr HalvexFonts::regularTypeface()
{
    static const juce::Typeface::Ptr face =
        juce::Typeface::createSystemTypefaceFor (EmbeddedData::OpenSansRegular_ttf, (size_t) EmbeddedData::OpenSansRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr HalvexFonts::boldTypeface()
{
    static const juce::Typeface::Ptr face =
        juce::Typeface::createSystemTypefaceFor (EmbeddedData::OpenSansBold_ttf, (size_t) EmbeddedData::OpenSansBold_ttfSize);
    return face;
}

juce::Font HalvexFonts::regular (float height)
{
    return juce::Font (regularTypeface()).withHeight (height);
}

juce::Font HalvexFonts::bold (float height)
{
    return juce::Font (boldTypeface()).withHeight (height);
}

juce::Font HalvexFonts::kerned (const juce::Font& font)
{
    return font.withExtraKerningFactor (extraKerning);
}

juce::Typeface::Ptr HalvexFonts::typefaceFor (const juce::Font& font)
{
    return font.getStyleFlags() == juce::Font::bold ? boldTypeface() : regularTypeface();
}
} // namespace halvex
