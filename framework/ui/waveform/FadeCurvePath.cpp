#include "framework/ui/waveform/FadeCurvePath.h"

#include "framework/convolution/FadeSettings.h"

#include <algorithm>

namespace halvex
{
namespace
{
/** Columns painted beyond either end of the range: the stroke of a vertex just outside the
    range can still reach into it. */
constexpr int columnMargin = 2;

/** Builds the path from the start point through vertices (x (i), y (i)) for the indices in
    [first, last]; the start point belongs to the path only when vertex 0 does. */
template <typename VertexX>
juce::Path buildCurve (int n, float height, double base, juce::Point<float> startPoint, int first, int last, VertexX vertexX)
{
    juce::Path path;

    if (first > last)
        return path;

    const auto yOf = [&] (int i) { return (height + 2.0f) * (1.0f - (float) FadeCurvePath::vertexGain (i, n, base)); };

    if (first == 0)
        path.startNewSubPath (startPoint);
    else
        path.startNewSubPath (vertexX (first), yOf (first));

    for (int i = first; i <= last; ++i)
        path.lineTo (vertexX (i), yOf (i));

    return path;
}
} // namespace

int FadeCurvePath::vertexCount (int width, float fraction) noexcept
{
    return juce::roundToInt ((double) std::max (0, width) * (double) juce::jlimit (0.0f, 1.0f, fraction));
}

double FadeCurvePath::vertexGain (int i, int n, double base) noexcept
{
    return n > 0 ? FadeSettings::gainAt ((double) (i + 1) / (double) n, base) : 1.0;
}

juce::Path FadeCurvePath::fadeIn (int width, float height, float fadeIn, float curve, float rangeDb, juce::Range<int> columns)
{
    // NaN counts as no fade, like 0.
    if (! (fadeIn > 0.0f))
        return {};

    const int n = vertexCount (width, fadeIn);

    if (n <= 0)
    {
        juce::Path startOnly;
        startOnly.startNewSubPath (0.0f, height + 1.0f);
        return startOnly;
    }

    // Vertex i sits at x = i.
    const int first = std::max (0, columns.getStart() - columnMargin);
    const int last = std::min (n - 1, columns.getEnd() - 1 + columnMargin);

    return buildCurve (n, height, FadeSettings::curveBase (curve, rangeDb), { 0.0f, height + 1.0f }, first, last,
                       [] (int i) { return (float) i; });
}

juce::Path FadeCurvePath::fadeOut (int width, float height, float fadeOut, float curve, float rangeDb, juce::Range<int> columns)
{
    if (! (fadeOut < 1.0f))
        return {};

    const int n = vertexCount (width, 1.0f - fadeOut);
    const auto right = (float) width;

    if (n <= 0)
    {
        juce::Path startOnly;
        startOnly.startNewSubPath (right, height + 1.0f);
        return startOnly;
    }

    // Vertex i sits at x = width - i.
    const int first = std::max (0, width - (columns.getEnd() - 1) - columnMargin);
    const int last = std::min (n - 1, width - columns.getStart() + columnMargin);

    return buildCurve (n, height, FadeSettings::curveBase (curve, rangeDb), { right, height + 1.0f }, first, last,
                       [width] (int i) { return (float) (width - i); });
}
} // namespace halvex
