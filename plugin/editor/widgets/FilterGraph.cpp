#include "plugin/editor/widgets/FilterGraph.h"

#include <cmath>

namespace
{
// Far outside the ±20 dB the graph shows, yet finite, so a silent band (-inf dB) or a broken
// response never reaches the path as a non-finite coordinate.
constexpr float drawableDecibelLimit = 200.0f;

float drawableDecibels (float decibels) noexcept
{
    if (std::isnan (decibels))
        return -drawableDecibelLimit;

    return juce::jlimit (-drawableDecibelLimit, drawableDecibelLimit, decibels);
}
} // namespace

FilterGraph::FilterGraph()
    : glow (std::make_unique<juce::GlowEffect>())
{
    setGlow (1.0f);
    setComponentEffect (glow.get());
}

FilterGraph::~FilterGraph()
{
    setComponentEffect (nullptr);
}

void FilterGraph::setGlow (float radius)
{
    glow->setGlowProperties (radius, currentColour.brighter (0.2f).withAlpha (0.55f), { 0, 0 });
}

void FilterGraph::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    currentColour = active ? activeColour : inactiveColour;
    setGlow (2.0f);
    repaint();
}

void FilterGraph::setCurve (std::vector<float> newCurve)
{
    curve = std::move (newCurve);
}

float FilterGraph::yForDecibels (float decibels, float height) noexcept
{
    return height + ((0.0f - height) / 40.0f) * (20.0f + decibels);
}

void FilterGraph::resized()
{
    scale = (float) getHeight();
    repaint();
}

void FilterGraph::paint (juce::Graphics& g)
{
    path.clear();

    // Nothing to draw until the window has handed over a response.
    if (curve.empty())
        return;

    const auto s = scale;
    const auto n = curve.size();

    path.startNewSubPath (0.0f, yForDecibels (drawableDecibels (curve[0]), s));

    for (size_t i = 1; i < n; ++i)
        path.lineTo ((float) i, yForDecibels (drawableDecibels (curve[i]), s));

    g.setColour (currentColour);
    g.strokePath (path, juce::PathStrokeType (1.25f));

    const auto zeroLine = (float) (getHeight() / 2);
    auto fill = path;
    fill.lineTo ((float) (n - 1), zeroLine);
    fill.lineTo (0.0f, zeroLine);
    fill.closeSubPath();

    g.setColour (currentColour.withAlpha (0.12f));
    g.fillPath (fill);
}
