/*
 * Kernel bodies written once over an Ops type that supplies a vector width and load, store, add,
 * sub and mul. Each instruction-set unit instantiates them with its own Ops. multiplyAccumulate
 * fixes the order of float operations for every kernel. The interleaved kernels keep one 16-bin
 * run of each result in registers while they loop over all pairs, splitting the loop where a ring
 * of b wraps. dotProductInLanes keeps sixteen partial sums and adds them in a fixed tree. Every
 * lane performs the same scalar steps in the same order, so all widths give identical numbers.
 */
#pragma once

// Kernel bodies shared by the per-instruction-set translation units. Everything here has
// internal linkage and works on plain pointers, so nothing compiled for wider vectors can
// replace a baseline function at link time.

#include "framework/convolution/ConvolutionKernels.h"

#include <algorithm>
#include <cstddef>

namespace halvex
{
namespace
{
/** One bin's step, in the one order of float operations every kernel keeps. */
template <typename Ops, typename Vector>
inline void multiplyAccumulate (Vector& re, Vector& im, Vector ar, Vector ai, Vector br, Vector bi) noexcept
{
    // The product is added to the running sum before the second product is subtracted; computing
    // ar*br - ai*bi first would round differently and break the match between builds.
    re = Ops::sub (Ops::add (re, Ops::mul (ar, br)), Ops::mul (ai, bi));
    im = Ops::add (Ops::add (im, Ops::mul (ar, bi)), Ops::mul (ai, br));
}

/** Plain single-precision lanes: the remainder of the plain kernel and targets without vectors. */
struct ScalarOps
{
    // With width 1, every template also serves as the scalar reference; an interleaved run then
    // becomes sixteen single-float vectors.
    static constexpr size_t width = 1;
    static float load (const float* p) noexcept { return *p; }
    static float loadUnaligned (const float* p) noexcept { return *p; }
    static void store (float* p, float v) noexcept { *p = v; }
    static float add (float x, float y) noexcept { return x + y; }
    static float sub (float x, float y) noexcept { return x - y; }
    static float mul (float x, float y) noexcept { return x * y; }
};

template <typename Ops>
inline void accumulatePlain (float* rr, float* ri, const float* ar, const float* ai,
                             const float* br, const float* bi, size_t bins) noexcept
{
    constexpr size_t width = Ops::width;
    size_t k = 0;

    // Stops once fewer than width bins remain; because k is always a multiple of width, aligned
    // loads stay valid for 32-byte-aligned arrays.
    for (; k + width <= bins; k += width)
    {
        auto re = Ops::load (rr + k);
        auto im = Ops::load (ri + k);
        multiplyAccumulate<Ops> (re, im, Ops::load (ar + k), Ops::load (ai + k), Ops::load (br + k), Ops::load (bi + k));
        Ops::store (rr + k, re);
        Ops::store (ri + k, im);
    }

    for (; k < bins; ++k)
        multiplyAccumulate<ScalarOps> (rr[k], ri[k], ar[k], ai[k], br[k], bi[k]);
}

/** Adds `pairs` products into one run held in registers; a and b point at the first pair's
    run in interleaved storage, and consecutive spectra follow each other there. */
template <typename Ops, typename Vector, size_t vectors>
inline void accumulateRunPairs (Vector (&re)[vectors], Vector (&im)[vectors], const float* a, const float* b, size_t pairs) noexcept
{
    // Floats one spectrum occupies within a run: 16 real values followed by 16 imaginary values.
    constexpr size_t width = Ops::width;
    constexpr size_t step = 2 * spectrumChunk;

    // Each pair moves both a and b on by one spectrum's slot; with zero pairs the registers are
    // left as they were.
    for (size_t i = 0; i < pairs; ++i, a += step, b += step)
        for (size_t v = 0; v < vectors; ++v)
            multiplyAccumulate<Ops> (re[v], im[v],
                                     Ops::load (a + v * width), Ops::load (a + spectrumChunk + v * width),
                                     Ops::load (b + v * width), Ops::load (b + spectrumChunk + v * width));
}

template <typename Ops>
inline void accumulateInterleaved (float* resultRe, float* resultIm, size_t runs, InterleavedSpectra a, size_t aFirst,
                                   InterleavedSpectra b, size_t bFirst, size_t pairs) noexcept
{
    constexpr size_t width = Ops::width;
    constexpr size_t vectors = spectrumChunk / width;
    static_assert (vectors * width == spectrumChunk, "a run must be whole vectors");
    using Vector = decltype (Ops::load (resultRe));

    // A run holds every spectrum of the storage, so run r starts at r * count * 32 floats; with
    // count 4, each run is 128 floats long.
    const size_t aRun = InterleavedSpectra::floatsPerRun (a.count);
    const size_t bRun = InterleavedSpectra::floatsPerRun (b.count);
    const size_t step = 2 * spectrumChunk;
    // b is a ring: its pairs run to the end of the storage and go on from its start.
    const size_t beforeWrap = std::min (pairs, b.count - bFirst);

    for (size_t r = 0; r < runs; ++r)
    {
        float* rr = resultRe + r * spectrumChunk;
        float* ri = resultIm + r * spectrumChunk;
        // a is not a ring: its pairs occupy the consecutive slots from aFirst on.
        const float* aRunStart = a.data + r * aRun + aFirst * step;
        const float* bRunStart = b.data + r * bRun;
        // One run of the result, loaded before the pairs and stored after them, so each result
        // float is read and written once per call.
        Vector re[vectors], im[vectors];

        for (size_t v = 0; v < vectors; ++v)
        {
            re[v] = Ops::load (rr + v * width);
            im[v] = Ops::load (ri + v * width);
        }

        accumulateRunPairs<Ops> (re, im, aRunStart, bRunStart + bFirst * step, beforeWrap);
        // a moves on by beforeWrap slots, so pair i still multiplies a[aFirst + i] with b[(bFirst
        // + i) % b.count].
        accumulateRunPairs<Ops> (re, im, aRunStart + beforeWrap * step, bRunStart, pairs - beforeWrap);

        for (size_t v = 0; v < vectors; ++v)
        {
            Ops::store (rr + v * width, re[v]);
            Ops::store (ri + v * width, im[v]);
        }
    }
}
/** accumulateRunPairs for two results that share a: the same steps for each result. */
template <typename Ops, typename Vector, size_t vectors>
inline void accumulateRunPairsTwice (Vector (&re1)[vectors], Vector (&im1)[vectors], Vector (&re2)[vectors], Vector (&im2)[vectors],
                                     const float* a, const float* b1, const float* b2, size_t pairs) noexcept
{
    constexpr size_t width = Ops::width;
    constexpr size_t step = 2 * spectrumChunk;

    for (size_t i = 0; i < pairs; ++i, a += step, b1 += step, b2 += step)
    {
        for (size_t v = 0; v < vectors; ++v)
        {
            // Each vector of a is loaded once and used for both results.
            const auto ar = Ops::load (a + v * width);
            const auto ai = Ops::load (a + spectrumChunk + v * width);
            multiplyAccumulate<Ops> (re1[v], im1[v], ar, ai, Ops::load (b1 + v * width), Ops::load (b1 + spectrumChunk + v * width));
            multiplyAccumulate<Ops> (re2[v], im2[v], ar, ai, Ops::load (b2 + v * width), Ops::load (b2 + spectrumChunk + v * width));
        }
    }
}

template <typename Ops>
inline void accumulateInterleavedTwice (AccumulationTarget one, AccumulationTarget two, size_t runs,
                                        InterleavedSpectra a, size_t aFirst, size_t pairs) noexcept
{
    constexpr size_t width = Ops::width;
    constexpr size_t vectors = spectrumChunk / width;
    static_assert (vectors * width == spectrumChunk, "a run must be whole vectors");
    using Vector = decltype (Ops::load (one.re));

    const size_t aRun = InterleavedSpectra::floatsPerRun (a.count);
    const size_t oneRun = InterleavedSpectra::floatsPerRun (one.b.count);
    const size_t twoRun = InterleavedSpectra::floatsPerRun (two.b.count);
    const size_t step = 2 * spectrumChunk;

    for (size_t r = 0; r < runs; ++r)
    {
        float* rr1 = one.re + r * spectrumChunk;
        float* ri1 = one.im + r * spectrumChunk;
        float* rr2 = two.re + r * spectrumChunk;
        float* ri2 = two.im + r * spectrumChunk;
        Vector re1[vectors], im1[vectors], re2[vectors], im2[vectors];

        for (size_t v = 0; v < vectors; ++v)
        {
            re1[v] = Ops::load (rr1 + v * width);
            im1[v] = Ops::load (ri1 + v * width);
            re2[v] = Ops::load (rr2 + v * width);
            im2[v] = Ops::load (ri2 + v * width);
        }

        // Both rings wrap, each at its own pair: go in stretches where neither does.
        const float* aRunStart = a.data + r * aRun + aFirst * step;
        size_t slot1 = one.first, slot2 = two.first;

        for (size_t done = 0; done < pairs;)
        {
            // Example: 6 pairs, ring one with count 8 starting at 5, ring two with count 4
            // starting at 1. The first stretch is min(6, 3, 3) = 3, after which both slots return
            // to 0. The second stretch is min(3, 8, 4) = 3. A ring may wrap more than once.
            const size_t stretch = std::min ({ pairs - done, one.b.count - slot1, two.b.count - slot2 });
            accumulateRunPairsTwice<Ops> (re1, im1, re2, im2, aRunStart + done * step,
                                          one.b.data + r * oneRun + slot1 * step,
                                          two.b.data + r * twoRun + slot2 * step, stretch);
            done += stretch;
            // A slot that reaches its ring's end returns to 0.
            slot1 = (slot1 + stretch) % one.b.count;
            slot2 = (slot2 + stretch) % two.b.count;
        }

        for (size_t v = 0; v < vectors; ++v)
        {
            Ops::store (rr1 + v * width, re1[v]);
            Ops::store (ri1 + v * width, im1[v]);
            Ops::store (rr2 + v * width, re2[v]);
            Ops::store (ri2 + v * width, im2[v]);
        }
    }
}

template <typename Ops>
inline float dotProductInLanes (const float* a, const float* b, size_t n) noexcept
{
    constexpr size_t width = Ops::width;
    constexpr size_t vectors = dotProductLanes / width;
    static_assert (vectors * width == dotProductLanes, "the lanes must be whole vectors");
    using Vector = decltype (Ops::load (a));

    // The lanes start at zero. They are read back through Ops::load, which can need 32-byte
    // alignment, hence alignas.
    alignas (32) float lanes[dotProductLanes] {};
    Vector sums[vectors];

    for (size_t v = 0; v < vectors; ++v)
        sums[v] = Ops::load (lanes + v * width);

    // n must be a multiple of 16. Lane l adds the products at l, l + 16 and so on in index order,
    // whatever the vector width.
    for (size_t i = 0; i < n; i += dotProductLanes)
        for (size_t v = 0; v < vectors; ++v)
            sums[v] = Ops::add (sums[v], Ops::mul (Ops::loadUnaligned (a + i + v * width), Ops::loadUnaligned (b + i + v * width)));

    for (size_t v = 0; v < vectors; ++v)
        Ops::store (lanes + v * width, sums[v]);

    // The lanes are halved as 8, 4, 2, 1: first lanes[l] += lanes[l + 8] for l < 8, and so on.
    // This runs in scalar code after the store, so its order does not depend on Ops.
    for (size_t half = dotProductLanes / 2; half > 0; half /= 2)
        for (size_t l = 0; l < half; ++l)
            lanes[l] += lanes[l + half];

    return lanes[0];
}
} // namespace
} // namespace halvex
