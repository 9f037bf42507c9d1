#pragma once

#include "framework/convolution/Buffer.h"

namespace halvex
{
/** Direct-form convolution with a short response, sample by sample and with no latency. It
    covers the first samples of a long response, where a block transform would have to wait
    for its block to fill: with blocks of a few samples, the taps cost less than transforming
    a partly filled block again in every call. */
class DirectFir
{
public:
    DirectFir() = default;

    DirectFir (const DirectFir&) = delete;
    DirectFir& operator= (const DirectFir&) = delete;

    /** Takes ir[0 .. length) as the taps and builds an empty history; allocates. */
    void init (const float* ir, int length);

    /** Builds the same taps as `other` (already initialised), with a history of its own. */
    void initSharingResponse (const DirectFir& other);

    /** output[0 .. numSamples) = the input stream convolved with the taps, written, not added.
        Input and output may be the same array. Does nothing before init. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Clears the history; keeps the taps. */
    void reset() noexcept;

    void release();

    bool isReady() const noexcept { return tapCount > 0; }

private:
    void prepareHistory();

    int tapCount = 0;      // the response's length rounded up to whole lanes of the kernel
    int writePosition = 0; // where the next input sample goes in the history
    Buffer<float> reversedTaps;
    // The last tapCount - 1 input samples, then room for more; when it fills, the newest
    // tapCount - 1 move back to the start, so every output reads one contiguous window.
    Buffer<float> history;
};
} // namespace halvex
