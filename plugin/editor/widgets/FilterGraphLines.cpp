#include "plugin/editor/widgets/FilterGraphLines.h"

namespace
{
constexpr int tensGroupSize = 8; // 30..100 Hz; then 200 Hz..1 kHz and 2..10 kHz, 9 lines each
constexpr int decadeGroupSize = 9;
} // namespace

FilterGraphLines::FilterGraphLines() = default;
FilterGraphLines::~FilterGraphLines() = default;

float FilterGraphLines::alphaOfFrequencyLine (int index) noexcept
{
    const bool inFirstGroup = index < tensGroupSize;
    const auto start = inFirstGroup ? 0.48f : 0.36f;
    const auto position = inFirstGroup ? index : (index - tensGroupSize) % decadeGroupSize;
    return 0.75f * (start + 0.06f * (float) position);
}

void FilterGraphLines::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const int m = getHeight() / 2;
    const int doubleM = 2 * m;
    const juce::Colour grid (gridArgb);

    g.setColour (grid.withAlpha (0.32f));

    for (const auto y : { 13, 31, 49, doubleM - 49, doubleM - 13, doubleM - 31 })
        g.drawLine (0.0f, (float) y, w, (float) y);

    g.setColour (grid.withAlpha (0.95f));
    g.drawLine (0.0f, (float) m, w, (float) m);

    for (int i = 0; i < (int) lineX.size(); ++i)
    {
        const auto x = (float) lineX[(size_t) i];
        g.setColour (grid.withAlpha (alphaOfFrequencyLine (i)));
        g.drawLine (x, 0.0f, x, h);
    }
}
