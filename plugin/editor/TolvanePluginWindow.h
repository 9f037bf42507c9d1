#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TolvaneAudioProcessor;
class TolvaneProcessorEditor;

/** The editor's one main component, laid out on the fixed 1030 x 500 canvas that the editor
    shell scales. It holds the whole interface; the shell only sizes and scales it. */
class TolvanePluginWindow : public juce::Component
{
public:
    static constexpr int canvasWidth = 1030;
    static constexpr int canvasHeight = 500;

    TolvanePluginWindow (TolvaneAudioProcessor& processor, TolvaneProcessorEditor& editor);
    ~TolvanePluginWindow() override;

private:
    TolvaneAudioProcessor* audioProcessor;
    TolvaneProcessorEditor* editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvanePluginWindow)
};
