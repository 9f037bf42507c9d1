/*
 * Dispatches the convolver's inner loops: a split-complex multiply-accumulate, its forms over
 * interleaved spectrum storage, and a dot product. On x86 builds each checks a CPU flag that is
 * evaluated once, then calls the AVX version from its own translation unit, or else the shared
 * template kernel built with SSE operations. Other targets build the template kernel with
 * ScalarOps. storeInterleaved and sumBuffers are plain loops, the same on every target.
 */
#include "framework/convolution/ConvolutionKernels.h"
#include "framework/convolution/ConvolutionKernelsImpl.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 // x86 builds compile the SSE operation set and the AVX dispatch; every other target gets the
 // scalar kernels only.
 #define HALVEX_X86_KERNELS 1
#else
 #define HALVEX_X86_KERNELS 0
#endif

namespace halvex
{
#if HALVEX_X86_KERNELS
namespace details
{
// Built with wider vectors in their own translation unit; chosen at run time.
void complexMultiplyAccumulateAvx (float* rr, float* ri, const float* ar, const float* ai,
                                   const float* br, const float* bi, size_t bins) noexcept;
void complexMultiplyAccumulateInterleavedAvx (float* resultRe, float* resultIm, size_t runs,
                                              InterleavedSpectra a, size_t aFirst,
                                              InterleavedSpectra b, size_t bFirst, size_t pairs) noexcept;
void complexMultiplyAccumulateInterleavedTwiceAvx (AccumulationTarget one, AccumulationTarget two, size_t runs,
                                                   InterleavedSpectra a, size_t aFirst, size_t pairs) noexcept;
float dotProductAvx (const float* a, const float* b, size_t n) noexcept;
} // namespace details

namespace
{
// The operation set the kernel templates are built with: four floats per vector. load and store
// need 16-byte-aligned addresses, which Buffer's 64-byte alignment gives.
struct SseOps
{
    static constexpr size_t width = 4;
    static __m128 load (const float* p) noexcept { return _mm_load_ps (p); }
    static __m128 loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, __m128 v) noexcept { _mm_store_ps (p, v); }
    static __m128 add (__m128 x, __m128 y) noexcept { return _mm_add_ps (x, y); }
    static __m128 sub (__m128 x, __m128 y) noexcept { return _mm_sub_ps (x, y); }
    static __m128 mul (__m128 x, __m128 y) noexcept { return _mm_mul_ps (x, y); }
};

// Evaluated once during static initialisation, so each kernel call's choice is a branch on a fixed
// value.
const bool cpuHasAvx = __builtin_cpu_supports ("avx");
} // namespace
using BaselineOps = SseOps;
#else
using BaselineOps = ScalarOps;
#endif

void complexMultiplyAccumulate (SplitComplexBuffer& result, const SplitComplexBuffer& a, const SplitComplexBuffer& b) noexcept
{
    float* rr = result.re.get();
    float* ri = result.im.get();
    const float* ar = a.re.get();
    const float* ai = a.im.get();
    const float* br = b.re.get();
    const float* bi = b.im.get();

#if HALVEX_X86_KERNELS
    if (cpuHasAvx)
    {
        // result.size sets the bin count, so a and b must hold at least that many bins.
        details::complexMultiplyAccumulateAvx (rr, ri, ar, ai, br, bi, result.size);
        return;
    }
#endif

    accumulatePlain<BaselineOps> (rr, ri, ar, ai, br, bi, result.size);
}

void complexMultiplyAccumulateInterleaved (float* resultRe, float* resultIm, size_t runs,
                                           InterleavedSpectra a, size_t aFirst,
                                           InterleavedSpectra b, size_t bFirst, size_t pairs) noexcept
{
    // Empty work returns before the dispatch, so neither path ever sees a zero count.
    if (pairs == 0 || runs == 0)
        return;

#if HALVEX_X86_KERNELS
    if (cpuHasAvx)
    {
        details::complexMultiplyAccumulateInterleavedAvx (resultRe, resultIm, runs, a, aFirst, b, bFirst, pairs);
        return;
    }
#endif

    accumulateInterleaved<BaselineOps> (resultRe, resultIm, runs, a, aFirst, b, bFirst, pairs);
}

void complexMultiplyAccumulateInterleavedTwice (AccumulationTarget one, AccumulationTarget two, size_t runs,
                                                InterleavedSpectra a, size_t aFirst, size_t pairs) noexcept
{
    if (pairs == 0 || runs == 0)
        return;

#if HALVEX_X86_KERNELS
    if (cpuHasAvx)
    {
        details::complexMultiplyAccumulateInterleavedTwiceAvx (one, two, runs, a, aFirst, pairs);
        return;
    }
#endif

    accumulateInterleavedTwice<BaselineOps> (one, two, runs, a, aFirst, pairs);
}

void storeInterleaved (float* storage, size_t spectra, size_t slot, const float* re, const float* im, size_t runs) noexcept
{
    // In a run, each spectrum takes spectrumChunk real floats followed by spectrumChunk imaginary
    // floats. slot picks the spectrum, so writing starts at slot * 2 * spectrumChunk and moves on
    // by a whole run each time. For a chunk of 8, slot 2 writes floats 32 to 47 of each run.
    const size_t runFloats = InterleavedSpectra::floatsPerRun (spectra);
    float* destination = storage + slot * 2 * spectrumChunk;

    for (size_t r = 0; r < runs; ++r, destination += runFloats)
    {
        // re and im each hold runs * spectrumChunk floats, read one chunk per run.
        std::memcpy (destination, re + r * spectrumChunk, spectrumChunk * sizeof (float));
        std::memcpy (destination + spectrumChunk, im + r * spectrumChunk, spectrumChunk * sizeof (float));
    }
}

float dotProduct (const float* a, const float* b, size_t n) noexcept
{
#if HALVEX_X86_KERNELS
    if (cpuHasAvx)
        return details::dotProductAvx (a, b, n);
#endif

    return dotProductInLanes<BaselineOps> (a, b, n);
}

void sumBuffers (float* out, const float* a, const float* b, size_t n) noexcept
{
    // A null input leaves out untouched; n is not checked.
    if (a == nullptr || b == nullptr)
        return;

    for (size_t i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}
} // namespace halvex
