#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Ring buffer whose first three samples are mirrored behind its end, so a four-point read
    starting anywhere in the ring stays inside the array. */
class DelayRingBuffer
{
public:
    static constexpr int32_t guardSamples = 3;

    /** Allocates; call outside the audio thread. */
    void setSize (int32_t newSize)
    {
        size = newSize;
        samples.resize ((std::size_t) (newSize + guardSamples), 0.0f);
        writeIndex = 0;
    }

    void clear() noexcept { std::fill (samples.begin(), samples.end(), 0.0f); }

    void push (float x) noexcept
    {
        samples[(std::size_t) writeIndex] = x;
        if (writeIndex < guardSamples)
            samples[(std::size_t) (writeIndex + size)] = x;
        advance();
    }

    void pushPlain (float x) noexcept
    {
        samples[(std::size_t) writeIndex] = x;
        advance();
    }

    /** The sample written `delay` pushes before the next write position. */
    float read (int32_t delay) const noexcept
    {
        int32_t index = writeIndex - delay;
        if (index < 0)
            index += size;
        return samples[(std::size_t) index];
    }

    /** Raw access for interpolating reads; index may run up to size + 2. */
    float at (int32_t index) const noexcept { return samples[(std::size_t) index]; }

    int32_t getSize() const noexcept { return size; }
    int32_t getWriteIndex() const noexcept { return writeIndex; }

private:
    void advance() noexcept
    {
        if (++writeIndex >= size)
            writeIndex = 0;
    }

    std::vector<float> samples;
    int32_t writeIndex = 0;
    int32_t size = 0;
};
