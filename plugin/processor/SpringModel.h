#pragma once

#include <juce_core/juce_core.h>

/** One emulated spring unit: its texts, its tone and level, its embedded recordings and
    picture, and how its short-decay response is cut from the full one. A row read from
    beyond the table keeps these defaults, which every reader treats as "no unit". */
struct SpringModel
{
    juce::String name;
    juce::String springCountText;
    juce::String description;

    float toneFrequency = 0.0f;   // Hz, centre of the emphasis filter
    float outputGain = 1.0f;      // linear, after the convolution

    const char* impulseData = nullptr;   // embedded WAV
    juce::int64 impulseSize = 0;
    const char* noiseData = nullptr;     // embedded FLAC
    juce::int64 noiseSize = 0;
    const char* pictureData = nullptr;   // embedded PNG
    juce::int64 pictureSize = 0;

    double waveformDisplayGain = 1.0;

    float shortDecayLength = 0.5f;          // fraction of the full response
    float shortDecayFadeOutLength = 0.9f;   // fraction of the short window, counted back from its end
    float shortDecayFadeOutCurve = 0.7f;
};
