#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvex
{
/** The fade-in and fade-out curves that the waveform view strokes over the waveform, with the
    convolution engine's own fade law (FadeSettings), so the picture shows the gains that are
    heard: one vertex per pixel column, gain 0 at the bottom edge and gain 1 at the top.

    A zoomed view can be millions of pixels wide, so a path is built only for the columns that
    are to be painted (plus a vertex either side, so the stroke reaches across the edges of the
    range exactly as the whole curve's would). */
struct FadeCurvePath
{
    /** The fade-in over the first fadeIn of a view `width` wide and `height` + 2 high: from
        (0, height + 1) through (i, (height + 2) (1 - g(i))) for i = 0 .. n - 1, where
        n = round (width x fadeIn). Empty when fadeIn is 0 (no fade) or no vertex is near
        `columns`. */
    static juce::Path fadeIn (int width, float height, float fadeIn, float curve, float rangeDb,
                              juce::Range<int> columns);

    /** The mirror image from the right edge over the last (1 - fadeOut) of the width: from
        (width, height + 1) through (width - i, (height + 2) (1 - g(i))). Empty when fadeOut is 1. */
    static juce::Path fadeOut (int width, float height, float fadeOut, float curve, float rangeDb,
                               juce::Range<int> columns);

    /** g(i) of a fade n columns long: the engine's gain at (i + 1) / n of the fade, between 0
        and 1; the last vertex (i = n - 1) reaches 1. */
    static double vertexGain (int i, int n, double base) noexcept;

    /** The number of vertices of a fade that covers `fraction` of `width` columns. */
    static int vertexCount (int width, float fraction) noexcept;
};
} // namespace halvex
