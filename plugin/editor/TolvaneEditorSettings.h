#pragma once

class TolvaneAudioProcessor;

/** Writes the interface scale, the picture settings and the product options that are not
    parameters to the product settings file in one batch. The file is read again first, so keys
    this batch does not write survive; a failed write is ignored and repeated by the next batch. */
void saveEditorSettings (TolvaneAudioProcessor& processor);
