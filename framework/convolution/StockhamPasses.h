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
struct SplitArrays
{
    float* re;
    float* im;
};

/** One radix-4 decimation-in-frequency butterfly: a, b, c and d are the points a quarter of the
    span apart; y0 to y3 their transform's four outputs, each but the first turned by its
    twiddle. */
struct Radix4
{
    float y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;

    Radix4 (float ar, float ai, float br, float bi, float cr, float ci, float dr, float di,
            float w1r, float w1i, float w2r, float w2i, float w3r, float w3i) noexcept
    {
        const float sacR = ar + cr, sacI = ai + ci, dacR = ar - cr, dacI = ai - ci;
        const float sbdR = br + dr, sbdI = bi + di, dbdR = br - dr, dbdI = bi - di;
        y0r = sacR + sbdR;
        y0i = sacI + sbdI;
        const float u2r = sacR - sbdR, u2i = sacI - sbdI;
        const float u1r = dacR + dbdI, u1i = dacI - dbdR; // a - c - i (b - d)
        const float u3r = dacR - dbdI, u3i = dacI + dbdR; // a - c + i (b - d)
        y1r = u1r * w1r - u1i * w1i;
        y1i = u1r * w1i + u1i * w1r;
        y2r = u2r * w2r - u2i * w2i;
        y2i = u2r * w2i + u2i * w2r;
        y3r = u3r * w3r - u3i * w3i;
        y3i = u3r * w3i + u3i * w3r;
    }
};

/** The first radix-4 pass of the self-sorting (Stockham) transform, where runs are single
    points: the loop over the butterflies is the one the compiler vectorises, storing the four
    outputs of neighbouring butterflies interleaved. The pass's twiddles are w, w^2 and w^3,
    quarter entries each. With an input stride of 2, it reads interleaved values (samples as
    complex points). */
template <size_t inputStride>
inline void firstPass (size_t quarter, const float* __restrict twRe, const float* __restrict twIm,
                       const float* __restrict xr, const float* __restrict xi,
                       float* __restrict yr, float* __restrict yi) noexcept
{
    const size_t gap = inputStride * quarter;

    for (size_t p = 0; p < quarter; ++p)
    {
        const size_t in = inputStride * p;
        const Radix4 b (xr[in], xi[in], xr[in + gap], xi[in + gap], xr[in + 2 * gap], xi[in + 2 * gap],
                        xr[in + 3 * gap], xi[in + 3 * gap], twRe[p], twIm[p], twRe[quarter + p], twIm[quarter + p],
                        twRe[2 * quarter + p], twIm[2 * quarter + p]);
        yr[4 * p] = b.y0r;
        yi[4 * p] = b.y0i;
        yr[4 * p + 1] = b.y1r;
        yi[4 * p + 1] = b.y1i;
        yr[4 * p + 2] = b.y2r;
        yi[4 * p + 2] = b.y2i;
        yr[4 * p + 3] = b.y3r;
        yi[4 * p + 3] = b.y3i;
    }
}

/** The radix-4 pass of runs of four. Runs of four fill a vector of four but only half of one of
    eight, so two butterflies' runs are worked out together as one run of eight, each lane with
    its butterfly's twiddles, and then stored as the two runs of four they are. */
inline void runOfFourPass (size_t quarter, const float* __restrict twRe, const float* __restrict twIm,
                           const float* __restrict xr, const float* __restrict xi,
                           float* __restrict yr, float* __restrict yi) noexcept
{
    constexpr size_t run = 4;
    constexpr size_t lanes = 2 * run;
    const size_t gap = run * quarter;

    for (size_t p = 0; p < quarter; p += 2)
    {
        float w[6][lanes];

        for (size_t l = 0; l < lanes; ++l)
        {
            const size_t t = p + l / run;
            w[0][l] = twRe[t];
            w[1][l] = twIm[t];
            w[2][l] = twRe[quarter + t];
            w[3][l] = twIm[quarter + t];
            w[4][l] = twRe[2 * quarter + t];
            w[5][l] = twIm[2 * quarter + t];
        }

        float y[8][lanes];

        for (size_t l = 0; l < lanes; ++l)
        {
            const size_t in = run * p + l;
            const Radix4 b (xr[in], xi[in], xr[in + gap], xi[in + gap], xr[in + 2 * gap], xi[in + 2 * gap],
                            xr[in + 3 * gap], xi[in + 3 * gap], w[0][l], w[1][l], w[2][l], w[3][l], w[4][l], w[5][l]);
            y[0][l] = b.y0r;
            y[1][l] = b.y0i;
            y[2][l] = b.y1r;
            y[3][l] = b.y1i;
            y[4][l] = b.y2r;
            y[5][l] = b.y2i;
            y[6][l] = b.y3r;
            y[7][l] = b.y3i;
        }

        for (size_t half = 0; half < 2; ++half)
            for (size_t j = 0; j < 4; ++j)
                for (size_t q = 0; q < run; ++q)
                {
                    const size_t out = 4 * run * (p + half) + run * j + q;
                    yr[out] = y[2 * j][run * half + q];
                    yi[out] = y[2 * j + 1][run * half + q];
                }
    }
}

/** A radix-4 pass for a run length known at compile time, for runs too short for the loop along
    a run to pay for itself: with every distance a constant, the compiler vectorises the whole
    butterfly over its run without setting up a loop for each. */
template <size_t run>
inline void shortRunPass (size_t quarter, const float* __restrict twRe, const float* __restrict twIm,
                          const float* __restrict xr, const float* __restrict xi,
                          float* __restrict yr, float* __restrict yi) noexcept
{
    const size_t gap = run * quarter;

    for (size_t p = 0; p < quarter; ++p)
    {
        const float w1r = twRe[p], w2r = twRe[quarter + p], w3r = twRe[2 * quarter + p];
        const float w1i = twIm[p], w2i = twIm[quarter + p], w3i = twIm[2 * quarter + p];

        for (size_t q = 0; q < run; ++q)
        {
            const size_t in = run * p + q;
            const size_t out = 4 * run * p + q;
            const Radix4 b (xr[in], xi[in], xr[in + gap], xi[in + gap], xr[in + 2 * gap], xi[in + 2 * gap],
                            xr[in + 3 * gap], xi[in + 3 * gap], w1r, w1i, w2r, w2i, w3r, w3i);
            yr[out] = b.y0r;
            yi[out] = b.y0i;
            yr[out + run] = b.y1r;
            yi[out + run] = b.y1i;
            yr[out + 2 * run] = b.y2r;
            yi[out + 2 * run] = b.y2i;
            yr[out + 3 * run] = b.y3r;
            yi[out + 3 * run] = b.y3i;
        }
    }
}

/** Radix-4 butterflies along runs of `count` points: four input runs a quarter of the span
    apart, four output runs. Every run has a pointer of its own, so that the compiler need not
    prove that runs a variable distance apart never overlap. Without twiddles, every one is 1. */
template <bool twiddled>
inline void radix4Runs (size_t count, const float* __restrict ar, const float* __restrict ai,
                        const float* __restrict br, const float* __restrict bi,
                        const float* __restrict cr, const float* __restrict ci,
                        const float* __restrict dr, const float* __restrict di,
                        float* __restrict y0r, float* __restrict y0i, float* __restrict y1r, float* __restrict y1i,
                        float* __restrict y2r, float* __restrict y2i, float* __restrict y3r, float* __restrict y3i,
                        float w1r, float w1i, float w2r, float w2i, float w3r, float w3i) noexcept
{
    for (size_t q = 0; q < count; ++q)
    {
        if constexpr (twiddled)
        {
            const Radix4 b (ar[q], ai[q], br[q], bi[q], cr[q], ci[q], dr[q], di[q], w1r, w1i, w2r, w2i, w3r, w3i);
            y0r[q] = b.y0r;
            y0i[q] = b.y0i;
            y1r[q] = b.y1r;
            y1i[q] = b.y1i;
            y2r[q] = b.y2r;
            y2i[q] = b.y2i;
            y3r[q] = b.y3r;
            y3i[q] = b.y3i;
        }
        else
        {
            const float sacR = ar[q] + cr[q], sacI = ai[q] + ci[q], dacR = ar[q] - cr[q], dacI = ai[q] - ci[q];
            const float sbdR = br[q] + dr[q], sbdI = bi[q] + di[q], dbdR = br[q] - dr[q], dbdI = bi[q] - di[q];
            y0r[q] = sacR + sbdR;
            y0i[q] = sacI + sbdI;
            y1r[q] = dacR + dbdI;
            y1i[q] = dacI - dbdR;
            y2r[q] = sacR - sbdR;
            y2i[q] = sacI - sbdI;
            y3r[q] = dacR - dbdI;
            y3i[q] = dacI + dbdR;
        }
    }
}

/** The same pass once runs are long: the loop along a run is the vector loop. */
inline void longRunPass (size_t run, size_t quarter, const float* __restrict twRe, const float* __restrict twIm,
                         const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    const size_t gap = run * quarter;

    for (size_t p = 0; p < quarter; ++p)
    {
        const float* ar = xr + run * p;
        const float* ai = xi + run * p;
        float* outR = yr + 4 * run * p;
        float* outI = yi + 4 * run * p;
        radix4Runs<true> (run, ar, ai, ar + gap, ai + gap, ar + 2 * gap, ai + 2 * gap, ar + 3 * gap, ai + 3 * gap,
                          outR, outI, outR + run, outI + run, outR + 2 * run, outI + 2 * run, outR + 3 * run, outI + 3 * run,
                          twRe[p], twIm[p], twRe[quarter + p], twIm[quarter + p], twRe[2 * quarter + p], twIm[2 * quarter + p]);
    }
}

/** The last radix-4 pass, where every twiddle is 1: four runs of a quarter of the points. */
inline void lastRadix4Pass (size_t run, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    radix4Runs<false> (run, xr, xi, xr + run, xi + run, xr + 2 * run, xi + 2 * run, xr + 3 * run, xi + 3 * run,
                       yr, yi, yr + run, yi + run, yr + 2 * run, yi + 2 * run, yr + 3 * run, yi + 3 * run,
                       1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
}

/** Radix-2 butterflies without twiddles along runs of `count` points. */
inline void radix2Runs (size_t count, const float* __restrict ar, const float* __restrict ai,
                        const float* __restrict br, const float* __restrict bi,
                        float* __restrict sumR, float* __restrict sumI, float* __restrict difR, float* __restrict difI) noexcept
{
    for (size_t q = 0; q < count; ++q)
    {
        sumR[q] = ar[q] + br[q];
        sumI[q] = ai[q] + bi[q];
        difR[q] = ar[q] - br[q];
        difI[q] = ai[q] - bi[q];
    }
}

/** The radix-2 pass that ends a transform of an odd power of two: its twiddles are all 1. */
inline void lastRadix2Pass (size_t run, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    radix2Runs (run, xr, xi, xr + run, xi + run, yr, yi, yr + run, yi + run);
}

/** The last radix-4 pass of the inverse, written straight out as interleaved samples: the
    conjugate of each point, scaled. */
inline void radix4RunsToSamples (size_t count, const float* __restrict ar, const float* __restrict ai,
                                 const float* __restrict br, const float* __restrict bi,
                                 const float* __restrict cr, const float* __restrict ci,
                                 const float* __restrict dr, const float* __restrict di,
                                 float* __restrict y0, float* __restrict y1, float* __restrict y2, float* __restrict y3,
                                 float scale) noexcept
{
    for (size_t q = 0; q < count; ++q)
    {
        const float sacR = ar[q] + cr[q], sacI = ai[q] + ci[q], dacR = ar[q] - cr[q], dacI = ai[q] - ci[q];
        const float sbdR = br[q] + dr[q], sbdI = bi[q] + di[q], dbdR = br[q] - dr[q], dbdI = bi[q] - di[q];
        y0[2 * q] = (sacR + sbdR) * scale;
        y0[2 * q + 1] = -(sacI + sbdI) * scale;
        y1[2 * q] = (dacR + dbdI) * scale;
        y1[2 * q + 1] = -(dacI - dbdR) * scale;
        y2[2 * q] = (sacR - sbdR) * scale;
        y2[2 * q + 1] = -(sacI - sbdI) * scale;
        y3[2 * q] = (dacR - dbdI) * scale;
        y3[2 * q + 1] = -(dacI + dbdR) * scale;
    }
}

/** The same for a last radix-2 pass. */
inline void radix2RunsToSamples (size_t count, const float* __restrict ar, const float* __restrict ai,
                                 const float* __restrict br, const float* __restrict bi,
                                 float* __restrict sum, float* __restrict dif, float scale) noexcept
{
    for (size_t q = 0; q < count; ++q)
    {
        sum[2 * q] = (ar[q] + br[q]) * scale;
        sum[2 * q + 1] = -(ai[q] + bi[q]) * scale;
        dif[2 * q] = (ar[q] - br[q]) * scale;
        dif[2 * q + 1] = -(ai[q] - bi[q]) * scale;
    }
}

/** Passes [first, end) of the forward complex transform of plan.points values held in x, with y
    as the other array of the ping-pong; returns the one that holds the result (x after an even
    number of passes, y after an odd one). Radix-4 passes come first, each four times the run of
    the one before; a transform of an odd power of two ends with a radix-2 pass. */
inline SplitArrays complexPasses (const StockhamPlan& plan, size_t first, size_t end, SplitArrays x, SplitArrays y) noexcept
{
    const size_t n = plan.points;
    const float* twRe = plan.twiddleRe;
    const float* twIm = plan.twiddleIm;
    size_t run = 1;

    for (size_t pass = 0; pass < end; ++pass)
    {
        const bool radix2 = 4 * run > n;
        const size_t quarter = radix2 ? 0 : n / (4 * run);

        if (pass >= first)
        {
            if (radix2)
                lastRadix2Pass (run, x.re, x.im, y.re, y.im);
            else if (quarter == 1)
                lastRadix4Pass (run, x.re, x.im, y.re, y.im);
            else if (run == 1)
                firstPass<1> (quarter, twRe, twIm, x.re, x.im, y.re, y.im);
            else if (run == 4)
                runOfFourPass (quarter, twRe, twIm, x.re, x.im, y.re, y.im);
            else if (run == 16)
                shortRunPass<16> (quarter, twRe, twIm, x.re, x.im, y.re, y.im);
            else
                longRunPass (run, quarter, twRe, twIm, x.re, x.im, y.re, y.im);

            std::swap (x, y);
        }

        twRe += 3 * quarter;
        twIm += 3 * quarter;
        run *= 4;
    }

    return x;
}

/** The inverse's last pass, from x to interleaved samples. */
inline void lastPassToSamples (const StockhamPlan& plan, SplitArrays x, float* data) noexcept
{
    const size_t n = plan.points;
    const float scale = plan.inverseScale;

    if (plan.endsWithRadix2)
    {
        const size_t run = n / 2;
        radix2RunsToSamples (run, x.re, x.im, x.re + run, x.im + run, data, data + 2 * run, scale);
    }
    else
    {
        const size_t run = n / 4;
        radix4RunsToSamples (run, x.re, x.im, x.re + run, x.im + run, x.re + 2 * run, x.im + 2 * run,
                             x.re + 3 * run, x.im + 3 * run, data, data + 2 * run, data + 4 * run, data + 6 * run, scale);
    }
}

/** The even samples as real parts and the odd ones as imaginary parts: one complex transform
    of half the length does the work of the real one. */
inline void splitEvenOdd (size_t n, const float* __restrict data, float* __restrict evenR, float* __restrict oddI) noexcept
{
    for (size_t j = 0; j < n; ++j)
    {
        evenR[j] = data[2 * j];
        oddI[j] = data[2 * j + 1];
    }
}

/** X[k] = E[k] + W^k O[k], with E and O, the even and odd samples' spectra, taken apart from
    Z[k] and conj(Z[n - k]). Bins k and n - k come from the same two points, and W^(n - k) is
    -conj(W^k): each pair is worked out at once, from the first half of the post table. The
    pointers ending in "Top" index down from n. */
inline void realSpectrumPairs (size_t n, const float* __restrict wr, const float* __restrict wi,
                               const float* __restrict zr, const float* __restrict zi,
                               const float* __restrict zrTop, const float* __restrict ziTop,
                               float* __restrict re, float* __restrict im, float* __restrict reTop, float* __restrict imTop) noexcept
{
    for (size_t k = 1; k < n / 2; ++k)
    {
        const float ar = zr[k], ai = zi[k];
        const float br = zrTop[-k], bi = ziTop[-k];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float orr = 0.5f * (ai + bi), oi = 0.5f * (br - ar);
        const float tr = wr[k] * orr - wi[k] * oi;
        const float ti = wr[k] * oi + wi[k] * orr;
        re[k] = er + tr;
        im[k] = ei + ti;
        reTop[-k] = er - tr;
        imTop[-k] = ti - ei;
    }
}

inline void realSpectrumFromHalf (const StockhamPlan& plan, const float* zr, const float* zi, float* re, float* im) noexcept
{
    const size_t n = plan.points;
    const float* wr = plan.postRe;
    const float* wi = plan.postIm;
    realSpectrumPairs (n, wr, wi, zr, zi, zr + n, zi + n, re, im, re + n, im + n);

    if (n >= 2)
    {
        const size_t k = n / 2;
        const float ar = zr[k], ai = zi[k];
        re[k] = ar + (wr[k] * ai);
        im[k] = wi[k] * ai;
    }

    re[0] = zr[0] + zi[0];
    re[n] = zr[0] - zi[0];
    im[0] = 0.0f;
    im[n] = 0.0f;
}

/** Z[k] = E[k] + i O[k] back from X[k] and conj(X[n - k]); held conjugated, so that the forward
    transform gives the conjugate of the inverse. Pairs as for the forward. */
inline void halfSpectrumPairs (size_t n, const float* __restrict wr, const float* __restrict wi,
                               const float* __restrict re, const float* __restrict im,
                               const float* __restrict reTop, const float* __restrict imTop,
                               float* __restrict zr, float* __restrict zi, float* __restrict zrTop, float* __restrict ziTop) noexcept
{
    for (size_t k = 1; k < n / 2; ++k)
    {
        const float ar = re[k], ai = im[k];
        const float br = reTop[-k], bi = imTop[-k];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float dr = ar - br, di = ai + bi;
        const float orr = 0.5f * (dr * wr[k] + di * wi[k]);
        const float oi = 0.5f * (di * wr[k] - dr * wi[k]);
        zr[k] = er - oi;
        zi[k] = -(ei + orr);
        zrTop[-k] = er + oi;
        ziTop[-k] = ei - orr;
    }
}

inline void halfSpectrumFromReal (const StockhamPlan& plan, const float* re, const float* im, float* zr, float* zi) noexcept
{
    const size_t n = plan.points;
    const float* wr = plan.postRe;
    const float* wi = plan.postIm;
    zr[0] = 0.5f * (re[0] + re[n]);
    zi[0] = -0.5f * (re[0] - re[n]);
    halfSpectrumPairs (n, wr, wi, re, im, re + n, im + n, zr, zi, zr + n, zi + n);

    if (n >= 2)
    {
        const size_t k = n / 2;
        const float ar = re[k], ai = im[k];
        const float di = ai + ai;
        zr[k] = ar - 0.5f * (di * wr[k]);
        zi[k] = -(0.5f * (di * wi[k]));
    }
}

/** The conjugated transform's points as interleaved samples, scaled for the inverse. */
inline void interleaveConjugated (size_t n, float scale, const float* __restrict xr, const float* __restrict xi, float* __restrict data) noexcept
{
    for (size_t j = 0; j < n; ++j)
    {
        data[2 * j] = xr[j] * scale;
        data[2 * j + 1] = -xi[j] * scale;
    }
}

// Both directions use the caller's arrays (the spectrum forward, the samples inverse) as the
// other half of the ping-pong, starting in whichever makes the pass count land the complex
// result in the work arrays, where the step after it reads: no more memory than one array pair.
// From four points up, the forward's first pass reads the samples and the inverse's last pass
// writes them, which spares a pass over memory each way.

inline void realForward (const StockhamPlan& plan, const float* data, float* re, float* im) noexcept
{
    const SplitArrays work { plan.aRe, plan.aIm };
    const SplitArrays spectrum { re, im };
    const size_t passes = plan.passCount;

    if (plan.points < 4)
    {
        const bool odd = passes % 2 != 0;
        const SplitArrays start = odd ? spectrum : work;
        splitEvenOdd (plan.points, data, start.re, start.im);
        complexPasses (plan, 0, passes, start, odd ? work : spectrum);
    }
    else
    {
        const bool odd = (passes - 1) % 2 != 0;
        const SplitArrays start = odd ? spectrum : work;
        firstPass<2> (plan.points / 4, plan.twiddleRe, plan.twiddleIm, data, data + 1, start.re, start.im);
        complexPasses (plan, 1, passes, start, odd ? work : spectrum);
    }

    realSpectrumFromHalf (plan, work.re, work.im, re, im);
}

inline void realInverse (const StockhamPlan& plan, float* data, const float* re, const float* im) noexcept
{
    const SplitArrays work { plan.aRe, plan.aIm };
    const SplitArrays samples { data, data + plan.points };
    const size_t passes = plan.passCount;

    if (plan.points < 4)
    {
        const bool odd = passes % 2 != 0;
        const SplitArrays start = odd ? samples : work;
        halfSpectrumFromReal (plan, re, im, start.re, start.im);
        complexPasses (plan, 0, passes, start, odd ? work : samples);
        interleaveConjugated (plan.points, plan.inverseScale, work.re, work.im, data);
    }
    else
    {
        const bool odd = (passes - 1) % 2 != 0;
        const SplitArrays start = odd ? samples : work;
        halfSpectrumFromReal (plan, re, im, start.re, start.im);
        complexPasses (plan, 0, passes - 1, start, odd ? work : samples);
        lastPassToSamples (plan, work, data);
    }
}
} // namespace
} // namespace halvex::details
