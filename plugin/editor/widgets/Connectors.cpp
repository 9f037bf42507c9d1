#include "plugin/editor/widgets/Connectors.h"

namespace connector
{
juce::Colour colour()
{
    return juce::Colour (0xff727a81).brighter (0.16f);
}

juce::PathStrokeType stroke()
{
    return juce::PathStrokeType (1.25f);
}
} // namespace connector

namespace
{
void strokeConnector (juce::Graphics& g, const juce::Path& path)
{
    g.setColour (connector::colour());
    g.strokePath (path, connector::stroke());
}
} // namespace

InputBandwidthLink::InputBandwidthLink() = default;
InputBandwidthLink::~InputBandwidthLink() = default;

void InputBandwidthLink::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path path;
    path.startNewSubPath (4.0f, h - 5.0f);
    path.lineTo (4.0f, 2.0f);
    path.lineTo (w - 2.0f, 2.0f);
    strokeConnector (g, path);

    g.fillEllipse (2.0f, h - 5.0f, 4.0f, 4.0f);
}

StraightLink::StraightLink() = default;
StraightLink::~StraightLink() = default;

void StraightLink::paint (juce::Graphics& g)
{
    juce::Path path;
    path.startNewSubPath ((float) getWidth() - 2.0f, 4.0f);
    path.lineTo (4.0f, 4.0f);
    strokeConnector (g, path);

    g.fillEllipse (2.0f, 2.0f, 4.0f, 4.0f);
}

StraightLine::StraightLine() = default;
StraightLine::~StraightLine() = default;

void StraightLine::paint (juce::Graphics& g)
{
    juce::Path path;
    path.startNewSubPath (3.0f, 3.0f);
    path.lineTo (3.0f, (float) getHeight() - 3.0f);
    strokeConnector (g, path);
}
