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

template <typename Ops>
inline void accumulateRun (float* rr, float* ri, SpectrumList a, SpectrumList b,
                           size_t count, size_t from, size_t to) noexcept
{
    constexpr size_t width = Ops::width;
    const size_t vectorEnd = from + ((to - from) / width) * width;
    size_t k = from;

    for (; k + 2 * width <= vectorEnd; k += 2 * width)
    {
        auto re0 = Ops::load (rr + k);
        auto im0 = Ops::load (ri + k);
        auto re1 = Ops::load (rr + k + width);
        auto im1 = Ops::load (ri + k + width);

        for (size_t i = 0; i < count; ++i)
        {
            const float* aRe = a.re[i] + k;
            const float* aIm = a.im[i] + k;
            const float* bRe = b.re[i] + k;
            const float* bIm = b.im[i] + k;
            const auto ar0 = Ops::load (aRe), ar1 = Ops::load (aRe + width);
            const auto ai0 = Ops::load (aIm), ai1 = Ops::load (aIm + width);
            const auto br0 = Ops::load (bRe), br1 = Ops::load (bRe + width);
            const auto bi0 = Ops::load (bIm), bi1 = Ops::load (bIm + width);
            re0 = Ops::sub (Ops::add (re0, Ops::mul (ar0, br0)), Ops::mul (ai0, bi0));
            im0 = Ops::add (Ops::add (im0, Ops::mul (ar0, bi0)), Ops::mul (ai0, br0));
            re1 = Ops::sub (Ops::add (re1, Ops::mul (ar1, br1)), Ops::mul (ai1, bi1));
            im1 = Ops::add (Ops::add (im1, Ops::mul (ar1, bi1)), Ops::mul (ai1, br1));
        }

        Ops::store (rr + k, re0);
        Ops::store (ri + k, im0);
        Ops::store (rr + k + width, re1);
        Ops::store (ri + k + width, im1);
    }

    if (k < vectorEnd)
    {
        auto re = Ops::load (rr + k);
        auto im = Ops::load (ri + k);

        for (size_t i = 0; i < count; ++i)
        {
            const auto ar = Ops::load (a.re[i] + k);
            const auto ai = Ops::load (a.im[i] + k);
            const auto br = Ops::load (b.re[i] + k);
            const auto bi = Ops::load (b.im[i] + k);
            re = Ops::sub (Ops::add (re, Ops::mul (ar, br)), Ops::mul (ai, bi));
            im = Ops::add (Ops::add (im, Ops::mul (ar, bi)), Ops::mul (ai, br));
        }

        Ops::store (rr + k, re);
        Ops::store (ri + k, im);
    }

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
