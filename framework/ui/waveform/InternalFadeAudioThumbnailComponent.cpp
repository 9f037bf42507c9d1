#include "framework/ui/waveform/InternalFadeAudioThumbnailComponent.h"

#include "framework/ui/waveform/FadeCurvePath.h"

namespace halvex
{
InternalFadeAudioThumbnailComponent::InternalFadeAudioThumbnailComponent (int samplesPerThumbSample)
    : thumbnail (samplesPerThumbSample, formatManager, thumbnailCache)
{
}

InternalFadeAudioThumbnailComponent::~InternalFadeAudioThumbnailComponent()
{
    cancelPendingUpdate();
}

void InternalFadeAudioThumbnailComponent::setBuffer (const juce::AudioBuffer<float>& buffer, bool repaintNow,
                                                     double bufferSampleRate, float displayGain)
{
    bufferCopy.makeCopyOf (buffer, true);
    bufferCopy.applyGain (displayGain);

    const int length = bufferCopy.getNumSamples();

    if (length < 2)
    {
        thumbnail.clear();
        return;
    }

    thumbnail.reset (bufferCopy.getNumChannels(), bufferSampleRate, length);
    thumbnail.addBlock (0, bufferCopy, 0, length);

    if (repaintNow)
        triggerAsyncUpdate();
}

void InternalFadeAudioThumbnailComponent::setFades (float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve,
                                                    float rangeDb)
{
    fades.set (fadeIn, fadeInCurve, fadeOut, fadeOutCurve, rangeDb);
    repaint();
}

void InternalFadeAudioThumbnailComponent::setShowFades (bool shouldShowFades)
{
    if (showFades != shouldShowFades)
    {
        showFades = shouldShowFades;
        repaint();
    }
}

void InternalFadeAudioThumbnailComponent::handleAsyncUpdate()
{
    repaint();
}

void InternalFadeAudioThumbnailComponent::drawWaveform (juce::Graphics& g, juce::Rectangle<int> area,
                                                        juce::Range<int> columns)
{
    const auto visible = area.getHorizontalRange().getIntersectionWith (columns);

    if (visible.isEmpty())
        return;

    g.setColour (waveformColour());

    // Silence must still show as a line. The thumbnail's own picture of it depends on its
    // 8-bit levels (a sliver above the centre, or nothing for a column that finds no level),
    // so each channel's zero line is drawn here first, and the waveform over it.
    const int numChannels = thumbnail.getNumChannels();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The channel's strip, as the thumbnail divides the area.
        const int top = area.getY() + juce::roundToInt ((channel * area.getHeight()) / numChannels);
        const int bottom = area.getY() + juce::roundToInt (((channel + 1) * area.getHeight()) / numChannels);
        const auto middle = (float) (top + bottom) * 0.5f;

        g.fillRect (juce::Rectangle<float> ((float) visible.getStart(), middle - 0.5f, (float) visible.getLength(), 1.0f));
    }

    // Only the visible columns: the thumbnail works through every column of the area it is
    // given, which at the deepest zoom is most of a million.
    const double secondsPerColumn = thumbnail.getTotalLength() / area.getWidth();
    const double startTime = (visible.getStart() - area.getX()) * secondsPerColumn;
    const double endTime = (visible.getEnd() - area.getX()) * secondsPerColumn;

    thumbnail.drawChannels (g, area.withLeft (visible.getStart()).withRight (visible.getEnd()), startTime, endTime, 1.0f);
}

void InternalFadeAudioThumbnailComponent::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const auto clip = g.getClipBounds();
    const auto columns = clip.getHorizontalRange();

    if (thumbnail.getTotalLength() > 0.0)
        drawWaveform (g, { 1, 1, std::max (0, width - 2), std::max (0, height - 2) }, columns);

    if (! showFades)
        return;

    const float in = fades.fadeIn.load();
    const float inCurve = fades.fadeInCurve.load();
    const float out = fades.fadeOut.load();
    const float outCurve = fades.fadeOutCurve.load();
    const float range = fades.rangeDb.load();
    const auto curveHeight = (float) (height - 2);

    const juce::PathStrokeType stroke (fadeCurveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setColour (fadeCurveColour());
    g.strokePath (FadeCurvePath::fadeIn (width, curveHeight, in, inCurve, range, columns), stroke);
    g.strokePath (FadeCurvePath::fadeOut (width, curveHeight, out, outCurve, range, columns), stroke);
}
} // namespace halvex
