#include "plugin/editor/TolvaneEditorSettings.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

void saveEditorSettings (TolvaneAudioProcessor& processor)
{
    auto& settings = processor.settings;

    settings.loadPluginSettings (true);
    settings.setPluginDouble ("WindowSize", juce::jlimit (0.5, 2.0, processor.windowSize), false);
    settings.setPluginDouble ("Brightness", (double) processor.brightness, false);
    settings.setPluginDouble ("Contrast", (double) processor.contrast, false);
    settings.setPluginInt ("CaseSound", processor.caseSoundEnabled.load() ? 1 : 0, false);
    settings.setPluginInt ("TailBlockSize", processor.tailBlockSizeSetting, false);
    settings.setPluginInt ("LoadIRinAudioThread", processor.loadIRinAudioThread.load() ? 1 : 0, false);
    settings.setPluginInt ("ReduceCPUload", processor.reduceCPUload.load() ? 1 : 0, false);
    settings.savePluginSettings();
}
