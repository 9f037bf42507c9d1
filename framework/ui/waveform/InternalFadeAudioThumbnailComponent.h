#pragma once

#include "framework/convolution/FadeSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace halvex
{
/** The painted part of the waveform view: the waveform of its own copy of an impulse response,
    reduced to a thumbnail, with the fade curves over it. It is as wide as the view's zoom makes
    it; its owner shows it through a viewport and paints only the visible columns of it. */
class InternalFadeAudioThumbnailComponent : public juce::Component,
                                            private juce::AsyncUpdater
{
public:
    /** thumbSampleSize: how many samples of the response make one thumbnail sample. */
    explicit InternalFadeAudioThumbnailComponent (int thumbSampleSize);
    ~InternalFadeAudioThumbnailComponent() override;

    /** Takes a copy of the buffer times displayGain and rebuilds the thumbnail from it; with
        repaintNow, a repaint follows on the message thread. A buffer shorter than 2 samples
        empties the thumbnail and asks for no repaint. */
    void setBuffer (const juce::AudioBuffer<float>& buffer, bool repaintNow, double bufferSampleRate, float displayGain);

    /** Stores the five fade values in this order (fade-in, its curve, fade-out, its curve,
        range in dB) and repaints. */
    void setFades (float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve, float rangeDb);

    /** Whether the fade curves are drawn; repaints only when this changes. */
    void setShowFades (bool shouldShowFades);
    bool getShowFades() const noexcept { return showFades; }

    const FadeSettings& getFades() const noexcept { return fades; }
    const juce::AudioThumbnail& getThumbnail() const noexcept { return thumbnail; }
    const juce::AudioBuffer<float>& getBufferCopy() const noexcept { return bufferCopy; }

    void paint (juce::Graphics& g) override;

    static juce::Colour waveformColour() noexcept { return juce::Colour (0xff828486); }
    static juce::Colour fadeCurveColour() noexcept { return juce::Colour (0xffbe5a22).darker (0.2f); }
    static constexpr float fadeCurveThickness = 1.5f;

private:
    void handleAsyncUpdate() override;

    /** The waveform in `area` (the view less a 1 px border), for the columns in `columns`. */
    void drawWaveform (juce::Graphics& g, juce::Rectangle<int> area, juce::Range<int> columns);
    /** The lowest and highest level of thumbnail samples first .. last (both included). */
    void thumbnailLevels (int channel, int first, int last, float& low, float& high);

    const int samplesPerThumbSample;
    double thumbnailRate = 44100.0;
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioFormatManager formatManager; // the thumbnail wants one; nothing is ever read through it
    juce::AudioThumbnail thumbnail;
    juce::AudioBuffer<float> bufferCopy;
    FadeSettings fades;
    bool showFades = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalFadeAudioThumbnailComponent)
};
} // namespace halvex
