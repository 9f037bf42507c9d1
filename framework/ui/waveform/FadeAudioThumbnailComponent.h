#pragma once

#include "framework/ui/waveform/InternalFadeAudioThumbnailComponent.h"

#include <atomic>
#include <memory>

namespace halvex
{
/** The impulse-response waveform view: the waveform of a prepared impulse response with the
    fade curves of the impulse-response editor over it. Control or alt with the mouse wheel
    zooms in horizontally (1 to 2000 times) about the point under the mouse; the plain wheel
    and the scroll bar move along the zoomed waveform. Zoom and scroll position survive new
    buffers. Message thread only. */
class FadeAudioThumbnailComponent : public juce::Component,
                                    public juce::Timer
{
public:
    static constexpr float maximumZoom = 2000.0f;

    /** samplesPerThumbSample: response samples per thumbnail sample (10 in the editor). */
    explicit FadeAudioThumbnailComponent (int samplesPerThumbSample);
    ~FadeAudioThumbnailComponent() override;

    /** The fade values (fractions and curves 0..1, range in dB); the curves follow at once. */
    void setFades (float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve, float rangeDb);

    /** Shows a copy of the buffer, scaled by displayGain for display; repaints asynchronously
        with repaintNow. The buffer is only read during the call. */
    void setBuffer (const juce::AudioBuffer<float>& buffer, bool repaintNow, double bufferSampleRate, float displayGain);

    /** Shows silence: a flat line, with the fade curves still drawn over it. */
    void clearThumbnail();

    /** Draws the fade curves or not (the editor's enable switch); repaints when this changes. */
    void setShowFades (bool shouldShowFades) { inner->setShowFades (shouldShowFades); }
    bool getShowFades() const noexcept { return inner->getShowFades(); }

    float getZoom() const noexcept { return zoom.load(); }
    /** The left edge of the visible part, as a fraction of the zoomed width. */
    float getViewPosition() const noexcept { return viewPosition.load(); }

    InternalFadeAudioThumbnailComponent& getInner() noexcept { return *inner; }
    juce::Viewport& getViewport() noexcept { return *viewport; }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;
    /** Places the playhead marker at playheadSample. */
    void timerCallback() override;

    // The playhead: a thin line at playheadSample, hidden until an owner shows it and runs the
    // timer. The editor uses neither.
    juce::DrawableRectangle playheadMarker;
    double playheadSample = 1e-10;

    // The buffer last shown.
    double sampleRate = 44100.0;
    int numSamples = 1;

private:
    // inner is declared after the viewport that shows it, so it goes first.
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<InternalFadeAudioThumbnailComponent> inner;
    std::atomic<float> zoom { 1.0f };
    std::atomic<float> viewPosition { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeAudioThumbnailComponent)
};
} // namespace halvex
