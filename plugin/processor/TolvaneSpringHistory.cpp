#include "plugin/processor/TolvaneSpringHistory.h"

#include <algorithm>
#include <cmath>

void TolvaneSpringHistory::prepare (double sampleRate, int maximumBlockSize)
{
    const int block = std::max (1, maximumBlockSize);
    primedLength = std::max (1, (int) std::ceil (primedSeconds * sampleRate));
    // A loader that primed from the snapshot installs within a block or two; the bound only
    // matters when it was held up, and then the oldest of what it missed is left out.
    longestCatchUp = std::max (512, 2 * block);
    capacity = primedLength + longestCatchUp + block;

    ring.setSize (2, capacity);
    snapshot.setSize (2, primedLength);
    catchUp.setSize (2, longestCatchUp);
    snapshot.clear();
    catchUp.clear();
    reset();
}

void TolvaneSpringHistory::reset() noexcept
{
    ring.clear();
    position = 0;
    generation.fetch_add (1);
}

void TolvaneSpringHistory::write (const float* left, const float* right, int numSamples) noexcept
{
    if (capacity <= 0 || numSamples <= 0)
        return;

    // Only the newest capacity samples can ever be read.
    const int skipped = std::max (0, numSamples - capacity);
    int done = skipped;
    int64_t at = position.load() + skipped;

    while (done < numSamples)
    {
        const int offset = (int) (at % capacity);
        const int count = std::min (numSamples - done, capacity - offset);
        ring.copyFrom (0, offset, left + done, count);
        ring.copyFrom (1, offset, right + done, count);
        done += count;
        at += count;
    }

    position = at;
}

void TolvaneSpringHistory::copyOut (int64_t end, int count, juce::AudioBuffer<float>& destination,
                                    bool sumToMid) const noexcept
{
    // Before position 0 there was silence; the ring still holds it there after a reset.
    const int64_t first = end - count;
    const int silent = (int) std::clamp<int64_t> (-first, 0, count);

    for (int ch = 0; ch < 2; ++ch)
        destination.clear (ch, 0, silent);

    for (int done = silent; done < count;)
    {
        const int offset = (int) ((first + done) % capacity);
        const int piece = std::min (count - done, capacity - offset);
        destination.copyFrom (0, done, ring, 0, offset, piece);
        destination.copyFrom (1, done, ring, 1, offset, piece);
        done += piece;
    }

    if (! sumToMid)
        return;

    float* left = destination.getWritePointer (0);
    float* right = destination.getWritePointer (1);

    for (int i = 0; i < count; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        right[i] = mid;
        left[i] = -mid;
    }
}

void TolvaneSpringHistory::takeSnapshot (bool sumToMid) noexcept
{
    if (capacity <= 0)
        return;

    snapshotEnd = position.load();
    snapshotGeneration = generation.load();
    copyOut (snapshotEnd, primedLength, snapshot, sumToMid);
}

int TolvaneSpringHistory::copySince (int64_t from, bool sumToMid) noexcept
{
    const int64_t end = position.load();
    const int count = (int) std::clamp<int64_t> (end - from, 0, longestCatchUp);

    if (count > 0)
        copyOut (end, count, catchUp, sumToMid);

    return count;
}
