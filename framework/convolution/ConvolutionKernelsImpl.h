#pragma once

// Kernel bodies shared by the per-instruction-set translation units. Everything here has
// internal linkage and works on plain pointers, so nothing compiled for wider vectors can
// replace a baseline function at link time.

#include "framework/convolution/ConvolutionKernels.h"

#include <cstddef>

namespace halvex
{
namespace
{
inline void scalarBins (float* rr, float* ri, const float* ar, const float* ai,
                        const float* br, const float* bi, size_t from, size_t to) noexcept
{
    for (size_t k = from; k < to; ++k)
    {
        rr[k] = (rr[k] + ar[k] * br[k]) - ai[k] * bi[k];
        ri[k] = (ri[k] + ar[k] * bi[k]) + ai[k] * br[k];
    }
}

// Runs of bins small enough for the first-level cache: every pair is added into a run while
// the run stays in registers, so the result is read and written once instead of once per pair.
constexpr size_t binsPerRun = 512;

/** One step of the kernel for `lanes` vectors side by side. Each bin's chain of operations is
    the same as in scalarBins; the independent vectors only hide the latency of that chain. */
template <typename Ops, size_t lanes>
inline void accumulateVectors (float* rr, float* ri, SpectrumList a, SpectrumList b, size_t count, size_t k) noexcept
{
    constexpr size_t width = Ops::width;
    decltype (Ops::load (rr)) re[lanes], im[lanes];

    for (size_t v = 0; v < lanes; ++v)
    {
        re[v] = Ops::load (rr + k + v * width);
        im[v] = Ops::load (ri + k + v * width);
    }

    for (size_t i = 0; i < count; ++i)
    {
        const float* aRe = a.re[i] + k;
        const float* aIm = a.im[i] + k;
        const float* bRe = b.re[i] + k;
        const float* bIm = b.im[i] + k;

        for (size_t v = 0; v < lanes; ++v)
        {
            const auto ar = Ops::load (aRe + v * width);
            const auto ai = Ops::load (aIm + v * width);
            const auto br = Ops::load (bRe + v * width);
            const auto bi = Ops::load (bIm + v * width);
            re[v] = Ops::sub (Ops::add (re[v], Ops::mul (ar, br)), Ops::mul (ai, bi));
            im[v] = Ops::add (Ops::add (im[v], Ops::mul (ar, bi)), Ops::mul (ai, br));
        }
    }

    for (size_t v = 0; v < lanes; ++v)
    {
        Ops::store (rr + k + v * width, re[v]);
        Ops::store (ri + k + v * width, im[v]);
    }
}

template <typename Ops>
inline void accumulateRun (float* rr, float* ri, SpectrumList a, SpectrumList b,
                           size_t count, size_t from, size_t to) noexcept
{
    constexpr size_t width = Ops::width;
    constexpr size_t lanes = 2;
    const size_t vectorEnd = from + ((to - from) / width) * width;
    size_t k = from;

    for (; k + lanes * width <= vectorEnd; k += lanes * width)
        accumulateVectors<Ops, lanes> (rr, ri, a, b, count, k);

    for (; k < vectorEnd; k += width)
        accumulateVectors<Ops, 1> (rr, ri, a, b, count, k);

    for (size_t i = 0; i < count; ++i)
        scalarBins (rr, ri, a.re[i], a.im[i], b.re[i], b.im[i], vectorEnd, to);
}

template <typename Ops>
inline void accumulateAll (float* resultRe, float* resultIm, size_t bins,
                           SpectrumList a, SpectrumList b, size_t count) noexcept
{
    for (size_t from = 0; from < bins; from += binsPerRun)
        accumulateRun<Ops> (resultRe, resultIm, a, b, count, from, from + binsPerRun < bins ? from + binsPerRun : bins);
}
} // namespace
} // namespace halvex
