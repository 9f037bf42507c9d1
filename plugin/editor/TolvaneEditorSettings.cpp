#include "plugin/editor/TolvaneEditorSettings.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

namespace
{
void storeSetting (TolvaneAudioProcessor& processor, EditorSetting setting)
{
    auto& settings = processor.settings;
    const auto asInt = [] (bool value) { return value ? 1 : 0; };

    switch (setting)
    {
        case EditorSetting::windowSize:
            settings.setPluginDouble ("WindowSize", juce::jlimit (0.5, 2.0, processor.windowSize), false);
            break;
        case EditorSetting::brightness:
            settings.setPluginDouble ("Brightness", (double) processor.brightness, false);
            break;
        case EditorSetting::contrast:
            settings.setPluginDouble ("Contrast", (double) processor.contrast, false);
            break;
        case EditorSetting::caseSound:
            settings.setPluginInt ("CaseSound", asInt (processor.caseSoundEnabled.load()), false);
            break;
        case EditorSetting::tailBlockSize:
            settings.setPluginInt ("TailBlockSize", processor.tailBlockSizeSetting, false);
            break;
        case EditorSetting::loadIRinAudioThread:
            settings.setPluginInt ("LoadIRinAudioThread", asInt (processor.loadIRinAudioThread.load()), false);
            break;
        case EditorSetting::reduceCPUload:
            settings.setPluginInt ("ReduceCPUload", asInt (processor.reduceCPUload.load()), false);
            break;
    }
}
} // namespace

void saveEditorSettings (TolvaneAudioProcessor& processor, std::initializer_list<EditorSetting> changed)
{
    processor.settings.loadPluginSettings (true);

    for (const auto setting : changed)
        storeSetting (processor, setting);

    processor.settings.savePluginSettings();
}
