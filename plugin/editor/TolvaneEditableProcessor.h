#pragma once

#include "framework/processor/HalvexProcessor.h"
#include "framework/ui/HalvexLookAndFeel.h"

/** The product options that are not parameters and that the editor stores in the product
    settings file together with the interface scale. */
struct TolvaneEditorOptions
{
    bool caseSoundEnabled = true;
    int tailBlockSize = 0; // as stored: 0 and below mean automatic
    bool loadIRinAudioThread = false;
    bool reduceCPUload = false;
};

/** What the editor needs of the product's processor: its framework base (the host-facing
    processor, the interface scale and picture settings, the settings store), the look-and-feel
    it owns and the options the editor stores. The product's processor implements it. */
class TolvaneEditableProcessor
{
public:
    virtual ~TolvaneEditableProcessor() = default;

    virtual halvex::HalvexProcessor& getHalvexProcessor() = 0;
    virtual halvex::HalvexLookAndFeel& getLookAndFeel() = 0;
    virtual TolvaneEditorOptions getEditorOptions() const = 0;
};

/** Writes the interface scale, the picture settings and the editor options to the product
    settings file in one batch. The file is read again first, so keys this batch does not
    write survive; a failed write is ignored and repeated by the next batch. */
void saveEditorSettings (TolvaneEditableProcessor& processor);
