#include "plugin/editor/widgets/LoadingProgress.h"

LoadingProgress::LoadingProgress()
{
    setInterceptsMouseClicks (false, false);
}

LoadingProgress::~LoadingProgress() = default;

void LoadingProgress::paint (juce::Graphics& g)
{
    if (progress >= 1.0)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The engines report a fraction; anything below 0 (or not a number) shows an empty bar.
    const auto done = progress > 0.0 ? (float) progress : 0.0f;

    g.setColour (juce::Colour (0xff905230));
    g.fillRoundedRectangle (1.0f, 1.0f, (w - 2.0f) * done, h - 2.0f, 4.0f);

    g.setColour (juce::Colour (0xff88898b));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.0f);
}
