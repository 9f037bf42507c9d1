#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Stateless arithmetic on the first two channels of stereo buffers. Every operation marks the
    buffers it is given as not clear, even for zero samples. */
struct StereoBufferOps
{
    using Buffer = juce::AudioBuffer<float>;

    static void add (Buffer& dst, Buffer& src, int n) noexcept
    {
        markNotClear (dst, src);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::add (dst.getWritePointer (ch), src.getReadPointer (ch), n);
    }

    static void mix (Buffer& dst, Buffer& src, int n, float dstGain, float srcGain) noexcept
    {
        markNotClear (dst, src);
        for (int ch = 0; ch < 2; ++ch)
            mixChannel (dst, src, ch, n, dstGain, srcGain);
    }

    static void sum (Buffer& dst, Buffer& a, Buffer& b, int n) noexcept
    {
        markNotClear (dst, a);
        b.setNotClear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::add (dst.getWritePointer (ch), a.getReadPointer (ch), b.getReadPointer (ch), n);
    }

    static void copy (Buffer& dst, Buffer& src, int n) noexcept
    {
        markNotClear (dst, src);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (dst.getWritePointer (ch), src.getReadPointer (ch), n);
    }

    static void mixFirstChannel (Buffer& dst, Buffer& src, int n, float dstGain, float srcGain) noexcept
    {
        markNotClear (dst, src);
        mixChannel (dst, src, 0, n, dstGain, srcGain);
    }

    static void copyFirstChannel (Buffer& dst, Buffer& src, int n) noexcept
    {
        markNotClear (dst, src);
        juce::FloatVectorOperations::copy (dst.getWritePointer (0), src.getReadPointer (0), n);
    }

private:
    // A buffer that takes part in arithmetic is treated as holding signal from then on, so no
    // later stage skips it on the strength of a stale "clear" flag.
    static void markNotClear (Buffer& dst, Buffer& src) noexcept
    {
        dst.setNotClear();
        src.setNotClear();
    }

    static void mixChannel (Buffer& dst, const Buffer& src, int ch, int n, float dstGain, float srcGain) noexcept
    {
        auto* d = dst.getWritePointer (ch);
        const auto* s = src.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            d[i] = d[i] * dstGain + s[i] * srcGain;
    }
};
