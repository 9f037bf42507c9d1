#include "framework/convolution/DirectFir.h"

#include "framework/convolution/ConvolutionKernels.h"

#include <algorithm>
#include <cstring>

namespace halvex
{
namespace
{
// Room for this many new samples past the history window: the window moves back to the start
// once per this many samples.
constexpr int samplesBetweenMoves = 512;
} // namespace

void DirectFir::init (const float* ir, int length)
{
    release();

    if (ir == nullptr || length <= 0)
        return;

    constexpr int lanes = static_cast<int> (dotProductLanes);
    tapCount = (length + lanes - 1) / lanes * lanes;

    // Reversed so that each output is one dot product with the window of the last tapCount
    // inputs, oldest first; taps past the response's end are zero.
    reversedTaps.resize (static_cast<size_t> (tapCount));

    for (int k = 0; k < length; ++k)
        reversedTaps[static_cast<size_t> (tapCount - 1 - k)] = ir[k];

    prepareHistory();
}

void DirectFir::initSharingResponse (const DirectFir& other)
{
    release();

    if (! other.isReady())
        return;

    tapCount = other.tapCount;
    reversedTaps.resize (static_cast<size_t> (tapCount));
    std::memcpy (reversedTaps.get(), other.reversedTaps.get(), reversedTaps.getSize() * sizeof (float));
    prepareHistory();
}

void DirectFir::prepareHistory()
{
    history.resize (static_cast<size_t> (tapCount - 1 + samplesBetweenMoves));
    writePosition = tapCount - 1;
}

void DirectFir::process (const float* input, float* output, int numSamples) noexcept
{
    if (tapCount == 0)
        return;

    const int end = static_cast<int> (history.getSize());
    const auto taps = static_cast<size_t> (tapCount);
    int done = 0;

    while (done < numSamples)
    {
        if (writePosition == end)
        {
            std::memmove (history.get(), history.get() + end - (tapCount - 1), static_cast<size_t> (tapCount - 1) * sizeof (float));
            writePosition = tapCount - 1;
        }

        const int piece = std::min (numSamples - done, end - writePosition);
        std::memcpy (history.get() + writePosition, input + done, static_cast<size_t> (piece) * sizeof (float));

        const float* window = history.get() + writePosition - (tapCount - 1);

        for (int i = 0; i < piece; ++i)
            output[done + i] = dotProduct (reversedTaps.get(), window + i, taps);

        writePosition += piece;
        done += piece;
    }
}

void DirectFir::reset() noexcept
{
    history.clear();
    writePosition = tapCount > 0 ? tapCount - 1 : 0;
}

void DirectFir::release()
{
    tapCount = writePosition = 0;
    reversedTaps.release();
    history.release();
}
} // namespace halvex
