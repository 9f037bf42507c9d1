#pragma once

#include "plugin/editor/TolvanePluginWindow.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The resizable shell that the host embeds. It owns the main window, which keeps its 1030 x 500
    canvas and is scaled to the shell's size; it keeps the scale in the processor and writes the
    product settings a short time after every size change. A double-click on the resize corner
    returns to the canvas size. */
class TolvaneProcessorEditor : public juce::AudioProcessorEditor,
                               public juce::Timer
{
public:
    static constexpr int minimumWidth = 515;
    static constexpr int minimumHeight = 250;
    static constexpr int maximumWidth = 2060;
    static constexpr int maximumHeight = 1000;
    static constexpr double aspectRatio = 2.06;
    static constexpr double minimumScale = 0.5;
    static constexpr double maximumScale = 2.0;
    static constexpr int settingsSaveDelayMs = 1500;
    static constexpr int sizeResetDelayMs = 100;

    explicit TolvaneProcessorEditor (TolvaneAudioProcessor& processor);
    ~TolvaneProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback() override;

    TolvanePluginWindow* getMainWindow() const noexcept { return window.get(); }

private:
    std::unique_ptr<TolvanePluginWindow> window;
    TolvaneAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneProcessorEditor)
};
