#pragma once

#include <initializer_list>

class TolvaneAudioProcessor;

/** The product settings that the editor keeps in the processor and writes to the product
    settings file: the interface scale, the picture settings and the options that are not
    parameters. */
enum class EditorSetting
{
    windowSize,
    brightness,
    contrast,
    caseSound,
    tailBlockSize,
    loadIRinAudioThread,
    reduceCPUload
};

/** Writes the given settings, with the processor's current values, to the product settings
    file, and only those: the file is read again first, so every other key keeps what is on
    disk, including a value that another instance stored since this one started. A failed
    write is ignored; the value is written again by the next change of that setting. */
void saveEditorSettings (TolvaneAudioProcessor& processor, std::initializer_list<EditorSetting> changed);
