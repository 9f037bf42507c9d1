// Compiled with AVX enabled (and never with FMA, so results match the baseline kernels bit
// for bit); only called after a run-time check of the CPU.

#include "framework/convolution/ConvolutionKernelsImpl.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>

namespace halvex
{
namespace
{
// The operation set the shared kernel templates are built with here: eight floats per vector, with
// multiply and add kept as separate instructions so each lane rounds exactly as ScalarOps does.
struct AvxOps
{
    static constexpr size_t width = 8;
    // Requires 32-byte alignment; callers reach it only at offsets that are multiples of eight
    // floats from 32-byte-aligned arrays.
    static __m256 load (const float* p) noexcept { return _mm256_load_ps (p); }
    // Only dotProductInLanes uses this, since dotProduct accepts inputs of any alignment.
    static __m256 loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, __m256 v) noexcept { _mm256_store_ps (p, v); }
    static __m256 add (__m256 x, __m256 y) noexcept { return _mm256_add_ps (x, y); }
    static __m256 sub (__m256 x, __m256 y) noexcept { return _mm256_sub_ps (x, y); }
    static __m256 mul (__m256 x, __m256 y) noexcept { return _mm256_mul_ps (x, y); }
};
} // namespace

namespace details
{
void complexMultiplyAccumulateAvx (float* rr, float* ri, const float* ar, const float* ai,
                                   const float* br, const float* bi, size_t bins) noexcept
{
    // For 20 bins, two vectors cover bins 0 to 15 and bins 16 to 19 go through the scalar
    // remainder, with the same result as a fully scalar pass.
    accumulatePlain<AvxOps> (rr, ri, ar, ai, br, bi, bins);
}

void complexMultiplyAccumulateInterleavedAvx (float* resultRe, float* resultIm, size_t runs,
                                              InterleavedSpectra a, size_t aFirst,
                                              InterleavedSpectra b, size_t bFirst, size_t pairs) noexcept
{
    accumulateInterleaved<AvxOps> (resultRe, resultIm, runs, a, aFirst, b, bFirst, pairs);
}

void complexMultiplyAccumulateInterleavedTwiceAvx (AccumulationTarget one, AccumulationTarget two, size_t runs,
                                                   InterleavedSpectra a, size_t aFirst, size_t pairs) noexcept
{
    accumulateInterleavedTwice<AvxOps> (one, two, runs, a, aFirst, pairs);
}

float dotProductAvx (const float* a, const float* b, size_t n) noexcept
{
    return dotProductInLanes<AvxOps> (a, b, n);
}
} // namespace details
} // namespace halvex
#endif
