#pragma once

#include "framework/convolution/ConvolverEngine.h"

/** A spring model's two responses made ready for the decay slots without touching them: the
    long one decoded and prepared, the short one cropped from it, each with its convolvers. A
    switch builds it while the old model fades out; installing it is then all that is left. */
struct TolvaneSpringStage
{
    int modelIndex = -1;
    double sampleRate = 0.0;
    int blockSize = 0;
    int tailBlockSizes[2] = { 0, 0 }; // the slots' requests it was built for
    halvex::ConvolverEngine::StagedResponse longResponse, shortResponse;

    // A switch to the long slot stages the short response after the long one plays: until then
    // only its cropped source is held here.
    bool shortDeferred = false;
    juce::AudioBuffer<float> shortSource;
};
