#pragma once

#include "framework/convolution/Buffer.h"

#include <cstddef>

namespace halvex
{
/** result += a * b bin by bin over result.size bins, in this order of float operations:
    re = (re + a.re * b.re) - a.im * b.im;  im = (im + a.re * b.im) + a.im * b.re.
    Never contracted into fused multiply-adds, so every build gives the same numbers.
    All six arrays must be 16-byte aligned. */
void complexMultiplyAccumulate (SplitComplexBuffer& result, const SplitComplexBuffer& a, const SplitComplexBuffer& b) noexcept;

/** Parallel tables of the real and imaginary arrays of several spectra. */
struct SpectrumList
{
    const float* const* re;
    const float* const* im;
};

/** The same numbers as complexMultiplyAccumulate (result, a[i], b[i]) for i = 0 .. count - 1
    in turn, but each run of bins stays in registers across all pairs. Arrays aligned to 32 bytes. */
void complexMultiplyAccumulateAll (float* resultRe, float* resultIm, size_t bins,
                                   SpectrumList a, SpectrumList b, size_t count) noexcept;

/** out[i] = a[i] + b[i]; does nothing when a or b is null. Any alignment. */
void sumBuffers (float* out, const float* a, const float* b, size_t n) noexcept;
} // namespace halvex
