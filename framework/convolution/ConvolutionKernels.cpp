#include "framework/convolution/ConvolutionKernels.h"
#include "framework/convolution/ConvolutionKernelsImpl.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define HALVEX_X86_KERNELS 1
#else
 #define HALVEX_X86_KERNELS 0
#endif

namespace halvex
{
#if HALVEX_X86_KERNELS
namespace details
{
// Built with wider vectors in its own translation unit; chosen at run time.
void complexMultiplyAccumulateAllAvx (float* resultRe, float* resultIm, size_t bins,
                                      SpectrumList a, SpectrumList b, size_t count) noexcept;
} // namespace details

namespace
{
struct SseOps
{
    static constexpr size_t width = 4;
    static __m128 load (const float* p) noexcept { return _mm_load_ps (p); }
    static void store (float* p, __m128 v) noexcept { _mm_store_ps (p, v); }
    static __m128 add (__m128 x, __m128 y) noexcept { return _mm_add_ps (x, y); }
    static __m128 sub (__m128 x, __m128 y) noexcept { return _mm_sub_ps (x, y); }
    static __m128 mul (__m128 x, __m128 y) noexcept { return _mm_mul_ps (x, y); }
};

const bool cpuHasAvx = __builtin_cpu_supports ("avx");
} // namespace
#endif

void complexMultiplyAccumulateAll (float* resultRe, float* resultIm, size_t bins,
                                   SpectrumList a, SpectrumList b, size_t count) noexcept
{
    if (count == 0 || bins == 0)
        return;

#if HALVEX_X86_KERNELS
    if (cpuHasAvx)
        details::complexMultiplyAccumulateAllAvx (resultRe, resultIm, bins, a, b, count);
    else
        accumulateAll<SseOps> (resultRe, resultIm, bins, a, b, count);
#else
    for (size_t i = 0; i < count; ++i)
        scalarBins (resultRe, resultIm, a.re[i], a.im[i], b.re[i], b.im[i], 0, bins);
#endif
}

void complexMultiplyAccumulate (SplitComplexBuffer& result, const SplitComplexBuffer& a, const SplitComplexBuffer& b) noexcept
{
    const float* aRe[] = { a.re.get() };
    const float* aIm[] = { a.im.get() };
    const float* bRe[] = { b.re.get() };
    const float* bIm[] = { b.im.get() };
    complexMultiplyAccumulateAll (result.re.get(), result.im.get(), result.size, { aRe, aIm }, { bRe, bIm }, 1);
}

void sumBuffers (float* out, const float* a, const float* b, size_t n) noexcept
{
    if (a == nullptr || b == nullptr)
        return;

    for (size_t i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}
} // namespace halvex
