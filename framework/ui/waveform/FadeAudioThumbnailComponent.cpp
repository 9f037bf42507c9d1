#include "framework/ui/waveform/FadeAudioThumbnailComponent.h"

#include <cmath>

namespace halvex
{
FadeAudioThumbnailComponent::FadeAudioThumbnailComponent (int samplesPerThumbSample)
    : viewport (std::make_unique<juce::Viewport> (juce::String())),
      inner (std::make_unique<InternalFadeAudioThumbnailComponent> (samplesPerThumbSample))
{
    addAndMakeVisible (*viewport);
    viewport->setViewedComponent (inner.get(), false);
    viewport->setScrollBarsShown (false, true, false, false);
    viewport->setScrollBarThickness (8);
    viewport->setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x59abb9c4));

    playheadMarker.setFill (juce::FillType (juce::Colour (0xa6ffffff)));
    addChildComponent (playheadMarker);
}

FadeAudioThumbnailComponent::~FadeAudioThumbnailComponent()
{
    stopTimer();
}

void FadeAudioThumbnailComponent::setFades (float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve, float rangeDb)
{
    inner->setFades (fadeIn, fadeInCurve, fadeOut, fadeOutCurve, rangeDb);
}

void FadeAudioThumbnailComponent::setBuffer (const juce::AudioBuffer<float>& buffer, bool repaintNow, double bufferSampleRate,
                                             float displayGain)
{
    inner->setBuffer (buffer, repaintNow, bufferSampleRate, displayGain);
    sampleRate = bufferSampleRate;
    numSamples = buffer.getNumSamples();
}

void FadeAudioThumbnailComponent::clearThumbnail()
{
    juce::AudioBuffer<float> silence (1, 500);
    silence.clear();
    setBuffer (silence, true, 44100.0, 1.0f);
}

void FadeAudioThumbnailComponent::resized()
{
    inner->setBounds (0, 0, std::max (0, juce::roundToInt (zoom.load() * (float) getWidth())), getHeight());
    viewport->setBounds (getLocalBounds());
    viewport->setViewPosition (juce::roundToInt (viewPosition.load() * (float) inner->getWidth()), 0);
}

void FadeAudioThumbnailComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The viewport scrolls with a plain turn itself and hands turns with control or alt on.
    if (! (e.mods.isCtrlDown() || e.mods.isAltDown()))
        return;

    auto z = zoom.load() * std::pow (10.0f, 0.1f * wheel.deltaY);

    if (z < 1.0f)
    {
        zoom = 1.0f;
        viewPosition = 0.0f;
        resized();
        return;
    }

    z = std::min (z, maximumZoom);
    zoom = z;

    const auto oldWidth = (float) inner->getWidth();
    const auto visibleWidth = (float) viewport->getWidth();

    if (z == 1.0f || oldWidth <= 0.0f || visibleWidth <= 0.0f)
    {
        viewPosition = 0.0f;
        resized();
        return;
    }

    // Keep the point under the mouse where it is: its fraction of the old width becomes the
    // fraction of the new width at the same distance from the left edge of the view.
    const float m = e.position.x;
    const auto x = (float) viewport->getViewPositionX();
    viewPosition = (x + m) / oldWidth - m / (z * visibleWidth);
    resized();
}

void FadeAudioThumbnailComponent::timerCallback()
{
    if (! (playheadSample > 0.0))
        return;

    const double p = numSamples > 0 ? inner->getX() + inner->getWidth() * playheadSample / numSamples : 0.0;
    playheadMarker.setRectangle (juce::Rectangle<float>::leftTopRightBottom ((float) p - 0.75f, 1.0f, (float) p + 0.75f,
                                                                             (float) getHeight() - 2.0f));
}
} // namespace halvex
