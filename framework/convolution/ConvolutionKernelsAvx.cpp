// Compiled with AVX enabled (and never with FMA, so results match the baseline kernels bit
// for bit); only called after a run-time check of the CPU.

#include "framework/convolution/ConvolutionKernelsImpl.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>

namespace halvex
{
namespace
{
struct AvxOps
{
    static constexpr size_t width = 8;
    static __m256 load (const float* p) noexcept { return _mm256_load_ps (p); }
    static void store (float* p, __m256 v) noexcept { _mm256_store_ps (p, v); }
    static __m256 add (__m256 x, __m256 y) noexcept { return _mm256_add_ps (x, y); }
    static __m256 sub (__m256 x, __m256 y) noexcept { return _mm256_sub_ps (x, y); }
    static __m256 mul (__m256 x, __m256 y) noexcept { return _mm256_mul_ps (x, y); }
};
} // namespace

namespace details
{
void complexMultiplyAccumulateAllAvx (float* resultRe, float* resultIm, size_t bins,
                                      SpectrumList a, SpectrumList b, size_t count) noexcept
{
    accumulateAll<AvxOps> (resultRe, resultIm, bins, a, b, count);
}
} // namespace details
} // namespace halvex
#endif
