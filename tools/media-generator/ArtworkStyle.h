#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace media
{
constexpr int filmstripFrames = 129;

/** The typeface that letters the artwork (read once, before any job runs). */
bool loadArtworkTypeface (const juce::File& fontFile);
void releaseArtworkTypeface();

/** Draws text in the artwork typeface. Glyph outlines come from one shared font face, so
    text is drawn by one thread at a time. */
void drawArtworkText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      float height, juce::Colour colour, juce::Justification justification = juce::Justification::centred);

using FramePainter = std::function<void (juce::Graphics&, juce::Rectangle<float> frame, float value)>;
using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float> area)>;

/** An image of the given size; ARGB with a transparent start unless opaque is asked for. */
juce::Image renderImage (int width, int height, const Painter& paint, bool opaque = false);

/** filmstripFrames frames stacked vertically; frame k shows the value k / (filmstripFrames - 1). */
juce::Image renderFilmstrip (int width, int frameHeight, const FramePainter& paintFrame);

void writePng (const juce::File& file, const juce::Image& image);

/** A tiny deterministic grain over an area: brushed-metal and paint texture. */
void addGrain (juce::Graphics& g, juce::Rectangle<int> area, juce::Random& random, float strength);

namespace palette
{
    const juce::Colour panel (0xff2b2d2e);
    const juce::Colour panelLight (0xff3a3d3f);
    const juce::Colour panelDark (0xff18191a);
    const juce::Colour recess (0xff121313);
    const juce::Colour track (0xff5a5e62);     // switch and knob tracks: lighter than every ground they lie on
    const juce::Colour text (0xffd2d2d2);
    const juce::Colour dimText (0xff8a8c8e);
    const juce::Colour green (0xff5fd38d);
    const juce::Colour orange (0xffe9903a);
    const juce::Colour red (0xffe74f47);
    const juce::Colour cream (0xfff1e6c8);
}
} // namespace media
