#include "plugin/editor/TolvaneEditableProcessor.h"

void saveEditorSettings (TolvaneEditableProcessor& processor)
{
    auto& base = processor.getHalvexProcessor();
    auto& settings = base.settings;
    const auto options = processor.getEditorOptions();

    settings.loadPluginSettings (true);
    settings.setPluginDouble ("WindowSize", juce::jlimit (0.5, 2.0, base.windowSize), false);
    settings.setPluginDouble ("Brightness", (double) base.brightness, false);
    settings.setPluginDouble ("Contrast", (double) base.contrast, false);
    settings.setPluginInt ("CaseSound", options.caseSoundEnabled ? 1 : 0, false);
    settings.setPluginInt ("TailBlockSize", options.tailBlockSize, false);
    settings.setPluginInt ("LoadIRinAudioThread", options.loadIRinAudioThread ? 1 : 0, false);
    settings.setPluginInt ("ReduceCPUload", options.reduceCPUload ? 1 : 0, false);
    settings.savePluginSettings();
}
