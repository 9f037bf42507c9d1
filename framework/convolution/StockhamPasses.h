#pragma once

// The single-precision transform's loops, shared by the per-instruction-set translation units.
// Everything here has internal linkage and is written as plain loops over split real and
// imaginary arrays, which the compiler turns into vector code of whatever width its unit is
// built for; every element goes through the same float operations in the same order at any
// width, so every build gives the same numbers.

#include "framework/convolution/StockhamPlan.h"

#include <cstddef>
#include <utility>

namespace halvex::details
{
namespace
{
/** One radix-2 decimation-in-frequency pass of the self-sorting (Stockham) transform, for a
    run length known at compile time: the loop over the butterflies is the one the compiler
    vectorises, each taking `run` neighbouring points. */
template <size_t run>
inline void shortRunPass (size_t half, const float* twRe, const float* twIm,
                          const float* __restrict xr, const float* __restrict xi,
                          float* __restrict yr, float* __restrict yi) noexcept
{
    for (size_t p = 0; p < half; ++p)
    {
        const float wr = twRe[p];
        const float wi = twIm[p];

        for (size_t q = 0; q < run; ++q)
        {
            const float ar = xr[run * p + q], ai = xi[run * p + q];
            const float br = xr[run * (p + half) + q], bi = xi[run * (p + half) + q];
            const float dr = ar - br, di = ai - bi;
            yr[2 * run * p + q] = ar + br;
            yi[2 * run * p + q] = ai + bi;
            yr[2 * run * p + run + q] = dr * wr - di * wi;
            yi[2 * run * p + run + q] = dr * wi + di * wr;
        }
    }
}

/** The same pass once runs are long: the loop along a run is the vector loop. */
inline void longRunPass (size_t run, size_t half, const float* twRe, const float* twIm,
                         const float* __restrict xr, const float* __restrict xi,
                         float* __restrict yr, float* __restrict yi) noexcept
{
    for (size_t p = 0; p < half; ++p)
    {
        const float wr = twRe[p];
        const float wi = twIm[p];
        const float* ar = xr + run * p;
        const float* ai = xi + run * p;
        const float* br = xr + run * (p + half);
        const float* bi = xi + run * (p + half);
        float* sumR = yr + 2 * run * p;
        float* sumI = yi + 2 * run * p;
        float* difR = sumR + run;
        float* difI = sumI + run;

        for (size_t q = 0; q < run; ++q)
        {
            const float dr = ar[q] - br[q], di = ai[q] - bi[q];
            sumR[q] = ar[q] + br[q];
            sumI[q] = ai[q] + bi[q];
            difR[q] = dr * wr - di * wi;
            difI[q] = dr * wi + di * wr;
        }
    }
}

/** The forward complex transform of plan.points values held in plan.aRe/aIm; returns which
    pair of work arrays holds the result, in natural order. */
inline std::pair<float*, float*> complexForward (const StockhamPlan& plan) noexcept
{
    float* xr = plan.aRe;
    float* xi = plan.aIm;
    float* yr = plan.bRe;
    float* yi = plan.bIm;
    const float* twRe = plan.twiddleRe;
    const float* twIm = plan.twiddleIm;

    for (size_t run = 1, half = plan.points / 2; half >= 1; run *= 2, half /= 2)
    {
        switch (run)
        {
            case 1: shortRunPass<1> (half, twRe, twIm, xr, xi, yr, yi); break;
            case 2: shortRunPass<2> (half, twRe, twIm, xr, xi, yr, yi); break;
            case 4: shortRunPass<4> (half, twRe, twIm, xr, xi, yr, yi); break;
            default: longRunPass (run, half, twRe, twIm, xr, xi, yr, yi); break;
        }

        twRe += half;
        twIm += half;
        std::swap (xr, yr);
        std::swap (xi, yi);
    }

    return { xr, xi };
}

inline void realForward (const StockhamPlan& plan, const float* __restrict data, float* __restrict re, float* __restrict im) noexcept
{
    const size_t n = plan.points;
    float* __restrict evenR = plan.aRe;
    float* __restrict oddI = plan.aIm;

    // The even samples as real parts and the odd ones as imaginary parts: one complex
    // transform of half the length does the work of the real one.
    for (size_t j = 0; j < n; ++j)
    {
        evenR[j] = data[2 * j];
        oddI[j] = data[2 * j + 1];
    }

    const auto [zr, zi] = complexForward (plan);
    const float* __restrict wr = plan.postRe;
    const float* __restrict wi = plan.postIm;

    // X[k] = E[k] + W^k O[k], with E and O, the even and odd samples' spectra, taken apart
    // from Z[k] and conj(Z[n - k]).
    for (size_t k = 1; k < n; ++k)
    {
        const float ar = zr[k], ai = zi[k];
        const float br = zr[n - k], bi = zi[n - k];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float orr = 0.5f * (ai + bi), oi = 0.5f * (br - ar);
        re[k] = er + (wr[k] * orr - wi[k] * oi);
        im[k] = ei + (wr[k] * oi + wi[k] * orr);
    }

    re[0] = zr[0] + zi[0];
    re[n] = zr[0] - zi[0];
    im[0] = 0.0f;
    im[n] = 0.0f;
}

inline void realInverse (const StockhamPlan& plan, float* __restrict data, const float* __restrict re, const float* __restrict im) noexcept
{
    const size_t n = plan.points;
    float* __restrict zr = plan.aRe;
    float* __restrict zi = plan.aIm;
    const float* __restrict wr = plan.postRe;
    const float* __restrict wi = plan.postIm;

    // Z[k] = E[k] + i O[k] back from X[k] and conj(X[n - k]); held conjugated, so that the
    // forward transform gives the conjugate of the inverse.
    zr[0] = 0.5f * (re[0] + re[n]);
    zi[0] = -0.5f * (re[0] - re[n]);

    for (size_t k = 1; k < n; ++k)
    {
        const float ar = re[k], ai = im[k];
        const float br = re[n - k], bi = im[n - k];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float dr = ar - br, di = ai + bi;
        const float orr = 0.5f * (dr * wr[k] + di * wi[k]);
        const float oi = 0.5f * (di * wr[k] - dr * wi[k]);
        zr[k] = er - oi;
        zi[k] = -(ei + orr);
    }

    const auto [xr, xi] = complexForward (plan);
    const float scale = plan.inverseScale;

    for (size_t j = 0; j < n; ++j)
    {
        data[2 * j] = xr[j] * scale;
        data[2 * j + 1] = -xi[j] * scale;
    }
}
} // namespace
} // namespace halvex::details
