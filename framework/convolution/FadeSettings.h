#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace halvex
{
/** The fades an engine applies to its prepared response, and the fade law that the editor's
    waveform view draws with. Written by whichever thread edits them, read by the preparation:
    every field is atomic, so a preparation sees at worst a mix of old and new values. */
struct FadeSettings
{
    std::atomic<float> fadeIn { 0.0f };       // fade-in length as a fraction of the response
    std::atomic<float> fadeInCurve { 0.5f };  // 0..1; 0.5 is close to linear
    std::atomic<float> fadeOut { 1.0f };      // where the fade-out starts, as a fraction (1: none)
    std::atomic<float> fadeOutCurve { 0.5f };
    std::atomic<float> rangeDb { 80.0f };     // dynamic range of the law

    void set (float newFadeIn, float newFadeInCurve, float newFadeOut, float newFadeOutCurve, float newRangeDb) noexcept;

    /** Fades the first and last parts of every channel in place. */
    void apply (juce::AudioBuffer<float>& buffer, int numSamples) const;

    /** The base of the exponential law for a curve value: the fade's gain at position x
        (0 at the silent end, 1 where the fade ends) is (base^(2x) - 1) / (base^2 - 1). */
    static double curveBase (float curve, float rangeDb) noexcept;

    /** The gain of the law at position x in 0..1; never above 1, and linear where the base
        is 1 (where the exponential form degenerates). */
    static double gainAt (double x, double base) noexcept;
};
} // namespace halvex
