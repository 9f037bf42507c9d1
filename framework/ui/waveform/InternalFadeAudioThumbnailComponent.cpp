#include "framework/ui/waveform/InternalFadeAudioThumbnailComponent.h"

#include "framework/ui/waveform/FadeCurvePath.h"

#include <algorithm>

namespace halvex
{
InternalFadeAudioThumbnailComponent::InternalFadeAudioThumbnailComponent (int thumbSampleSize)
    : samplesPerThumbSample (std::max (1, thumbSampleSize)),
      thumbnail (samplesPerThumbSample, formatManager, thumbnailCache)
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

    thumbnailRate = bufferSampleRate;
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

    const int numChannels = thumbnail.getNumChannels();
    // Thumbnail samples per column, and where the area's first column starts among them.
    const double thumbSamplesPerColumn = (double) bufferCopy.getNumSamples() / samplesPerThumbSample / area.getWidth();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The channel's strip, divided as the thumbnail divides an area among its channels.
        const auto top = (float) (area.getY() + juce::roundToInt ((channel * area.getHeight()) / numChannels));
        const auto bottom = (float) (area.getY() + juce::roundToInt (((channel + 1) * area.getHeight()) / numChannels));
        const auto middle = (top + bottom) * 0.5f;
        const auto halfHeight = (bottom - top) * 0.5f;

        // Silence must still show as a line, and the thumbnail keeps no level for a column
        // that falls past its data: the zero line goes under the waveform.
        g.fillRect (juce::Rectangle<float> ((float) visible.getStart(), middle - 0.5f, (float) visible.getLength(), 1.0f));

        // One bar per visible column from the thumbnail's levels, with the thumbnail's own
        // choice of levels and geometry. Not through AudioThumbnail::drawChannels: it works
        // through every column of the area it is given (most of a million at the deepest
        // zoom) and fills its bars as one edge table, several milliseconds per paint alone.
        for (int x = visible.getStart(); x < visible.getEnd(); ++x)
        {
            const double columnStart = (x - area.getX()) * thumbSamplesPerColumn;
            float low = 0.0f, high = 0.0f;
            thumbnailLevels (channel, juce::roundToInt (columnStart), juce::roundToInt (columnStart + thumbSamplesPerColumn), low, high);

            if (high > low)
            {
                const auto barTop = std::max (middle - high * halfHeight - 0.3f, top);
                const auto barBottom = std::min (middle - low * halfHeight + 0.3f, bottom);
                g.fillRect (juce::Rectangle<float> ((float) x, barTop, 1.0f, barBottom - barTop));
            }
        }
    }
}

void InternalFadeAudioThumbnailComponent::thumbnailLevels (int channel, int first, int last, float& low, float& high)
{
    // The thumbnail answers for a time range, rounding its start down and its end up to
    // thumbnail samples: these times land half a sample inside the wanted ones.
    const double samplesPerThumb = samplesPerThumbSample;
    thumbnail.getApproximateMinMax ((first * samplesPerThumb + 0.5) / thumbnailRate,
                                    ((last - 1) * samplesPerThumb + 1.5) / thumbnailRate, channel, low, high);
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
