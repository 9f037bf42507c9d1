#pragma once

#include "framework/convolution/Buffer.h"

#include <cstddef>

namespace halvex
{
/** result += a * b bin by bin over result.size bins, in this order of float operations:
    re = (re + a.re * b.re) - a.im * b.im;  im = (im + a.re * b.im) + a.im * b.re.
    Never contracted into fused multiply-adds, so every build gives the same numbers.
    All six arrays must be 32-byte aligned. */
void complexMultiplyAccumulate (SplitComplexBuffer& result, const SplitComplexBuffer& a, const SplitComplexBuffer& b) noexcept;

/** Bins per run of the interleaved spectrum storage below. */
constexpr size_t spectrumChunk = 16;

/** Several spectra stored for the many-pair kernel: the bins are cut into runs of
    spectrumChunk, and for each run every spectrum holds spectrumChunk real values followed by
    spectrumChunk imaginary values, spectrum after spectrum. Walking the runs in order, the
    kernel then reads memory in order, which keeps it fast when the spectra are not in cache
    (as after the audio thread has slept between blocks). Aligned to 32 bytes. */
struct InterleavedSpectra
{
    const float* data;
    size_t count; // spectra in the storage

    static constexpr size_t floatsPerRun (size_t spectra) noexcept { return spectra * 2 * spectrumChunk; }
};

/** The same numbers as complexMultiplyAccumulate (result, a[aFirst + i], b[(bFirst + i) % b.count])
    for i = 0 .. pairs - 1 in turn, over runs * spectrumChunk bins; each run of the result stays
    in registers across all pairs. The result arrays are plain and 32-byte aligned. */
void complexMultiplyAccumulateInterleaved (float* resultRe, float* resultIm, size_t runs,
                                           InterleavedSpectra a, size_t aFirst,
                                           InterleavedSpectra b, size_t bFirst, size_t pairs) noexcept;

/** One result of the two-result kernel below: plain arrays, and the interleaved ring its pairs
    take from (starting at `first`). */
struct AccumulationTarget
{
    float* re;
    float* im;
    InterleavedSpectra b;
    size_t first;
};

/** Two complexMultiplyAccumulateInterleaved calls that share `a` (two channels against one
    response), with exactly their numbers, reading each run of `a` once for both. */
void complexMultiplyAccumulateInterleavedTwice (AccumulationTarget one, AccumulationTarget two, size_t runs,
                                                InterleavedSpectra a, size_t aFirst, size_t pairs) noexcept;

/** Copies a spectrum held as plain arrays of runs * spectrumChunk bins into one slot of
    interleaved storage of `spectra` spectra. */
void storeInterleaved (float* storage, size_t spectra, size_t slot, const float* re, const float* im, size_t runs) noexcept;

/** Partial sums of dotProduct: its lengths are whole multiples of this. */
constexpr size_t dotProductLanes = 16;

/** The sum of a[i] * b[i] for i < n, where n is a multiple of dotProductLanes. Lane l adds the
    products of i = l, l + dotProductLanes, ... in turn, and the lanes are then added pairwise
    in one fixed order, so every build gives the same number. Any alignment. */
float dotProduct (const float* a, const float* b, size_t n) noexcept;

/** out[i] = a[i] + b[i]; does nothing when a or b is null. Any alignment. */
void sumBuffers (float* out, const float* a, const float* b, size_t n) noexcept;
} // namespace halvex
