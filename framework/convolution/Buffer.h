#pragma once

#include "framework/convolution/SampleMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace halvex
{
/** A zero-initialised sample array whose storage is aligned for the vector kernels (64 bytes,
    which also satisfies every 16- and 32-byte vector load). Resizing always clears. */
template <typename SampleType>
class Buffer
{
public:
    static constexpr size_t alignment = SampleMemory::alignment;

    Buffer() = default;
    explicit Buffer (size_t numElements) { resize (numElements); }
    virtual ~Buffer() { release(); }

    Buffer (const Buffer&) = delete;
    Buffer& operator= (const Buffer&) = delete;

    /** Throws std::bad_alloc when the memory cannot be had, leaving the buffer empty; a size
        whose byte count does not even fit a size_t is refused before anything changes. */
    void resize (size_t numElements)
    {
        resizeUncleared (numElements);
        clear();
    }

    /** As resize, but leaves the contents as they are (undefined in fresh storage): for a caller
        that clears it before it is read, possibly on another thread (the first touch of fresh
        storage costs a page fault per page, and two threads take them at once). */
    void resizeUncleared (size_t numElements)
    {
        if (numElements != size)
        {
            if (numElements > (std::numeric_limits<size_t>::max() - alignment) / sizeof (SampleType))
                throw std::bad_alloc();

            release();

            if (numElements > 0)
            {
                data = static_cast<SampleType*> (SampleMemory::allocate (numElements * sizeof (SampleType)));

                if (data == nullptr)
                    throw std::bad_alloc();

                size = numElements;
            }
        }
    }

    void release() noexcept
    {
        SampleMemory::free (data, size * sizeof (SampleType));
        data = nullptr;
        size = 0;
    }

    void clear() noexcept
    {
        if (size > 0)
            std::memset (data, 0, size * sizeof (SampleType));
    }

    /** Exchanges storage, not contents: the hand-over between a buffer being filled and one
        being read costs nothing. */
    void swapWith (Buffer& other) noexcept
    {
        std::swap (data, other.data);
        std::swap (size, other.size);
    }

    SampleType* get() noexcept { return data; }
    const SampleType* get() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }
    bool hasStorage() const noexcept { return size > 0; }

    SampleType& operator[] (size_t i) noexcept { return data[i]; }
    const SampleType& operator[] (size_t i) const noexcept { return data[i]; }

private:
    SampleType* data = nullptr;
    size_t size = 0;
};

/** A spectrum held as separate real and imaginary arrays of `size` bins. */
struct SplitComplexBuffer
{
    SplitComplexBuffer() = default;
    explicit SplitComplexBuffer (size_t numBins) { resize (numBins); }

    void resize (size_t numBins)
    {
        re.resize (numBins);
        im.resize (numBins);
        size = numBins;
    }

    void clear() noexcept
    {
        re.clear();
        im.clear();
    }

    void release() noexcept
    {
        re.release();
        im.release();
        size = 0;
    }

    void copyFrom (const SplitComplexBuffer& other) noexcept
    {
        if (size > 0)
        {
            std::memcpy (re.get(), other.re.get(), size * sizeof (float));
            std::memcpy (im.get(), other.im.get(), size * sizeof (float));
        }
    }

    size_t size = 0;
    Buffer<float> re;
    Buffer<float> im;
};
} // namespace halvex
