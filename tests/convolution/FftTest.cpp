#include "framework/convolution/AudioFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using halvex::FftFrontEnd;

struct Spectrum
{
    std::vector<float> re, im;
};

Spectrum forward (FftFrontEnd& fft, const std::vector<float>& x)
{
    const auto bins = FftFrontEnd::complexSize (x.size());
    Spectrum s { std::vector<float> (bins), std::vector<float> (bins) };
    fft.fft (x.data(), s.re.data(), s.im.data());
    return s;
}

std::vector<std::complex<double>> naiveDft (const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> result (n / 2 + 1);

    for (size_t k = 0; k <= n / 2; ++k)
        for (size_t j = 0; j < n; ++j)
            result[k] += static_cast<double> (x[j]) * std::polar (1.0, -2.0 * M_PI * static_cast<double> ((j * k) % n) / static_cast<double> (n));

    return result;
}

std::vector<float> randomSignal (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (n);

    for (auto& v : x)
        v = dist (rng);

    return x;
}

class FftSizes : public testing::TestWithParam<size_t> {};

// Every size from 2 up through each branch of the transform (n = 4 without bit reversal,
// n = 8 with a last radix-4 stage, middle stages, radix-2 endings) against a plain DFT.
TEST_P (FftSizes, MatchesDirectDftAndRoundTrips)
{
    const size_t n = GetParam();
    FftFrontEnd fft;
    fft.init (n);

    const auto x = randomSignal (n, static_cast<unsigned> (n));
    const auto s = forward (fft, x);
    const auto expected = naiveDft (x);
    const double tolerance = 1e-5 * std::sqrt (static_cast<double> (n));

    for (size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR (s.re[k], expected[k].real(), tolerance) << "bin " << k;
        EXPECT_NEAR (s.im[k], expected[k].imag(), tolerance) << "bin " << k;
    }

    EXPECT_EQ (s.im[0], 0.0f);
    EXPECT_EQ (s.im[n / 2], 0.0f);

    std::vector<float> back (n);
    fft.ifft (back.data(), s.re.data(), s.im.data());

    for (size_t j = 0; j < n; ++j)
        EXPECT_NEAR (back[j], x[j], 1e-5f) << "sample " << j;
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, FftSizes, testing::Values (2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096));

TEST (Fft, TwoPointTransform)
{
    FftFrontEnd fft;
    fft.init (2);
    const auto s = forward (fft, { 3.0f, 1.0f });
    EXPECT_EQ (s.re, (std::vector<float> { 4.0f, 2.0f }));
    EXPECT_EQ (s.im, (std::vector<float> { 0.0f, 0.0f }));

    std::vector<float> back (2);
    fft.ifft (back.data(), s.re.data(), s.im.data());
    EXPECT_EQ (back, (std::vector<float> { 3.0f, 1.0f }));
}

TEST (Fft, ImpulseLayoutAndSign)
{
    const size_t n = 64;
    FftFrontEnd fft;
    fft.init (n);

    std::vector<float> atZero (n, 0.0f), atOne (n, 0.0f);
    atZero[0] = 1.0f;
    atOne[1] = 1.0f;

    const auto s0 = forward (fft, atZero);
    const auto s1 = forward (fft, atOne);

    for (size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR (s0.re[k], 1.0f, 1e-6f);
        EXPECT_NEAR (s0.im[k], 0.0f, 1e-6f);
        const double angle = 2.0 * M_PI * static_cast<double> (k) / static_cast<double> (n);
        EXPECT_NEAR (s1.re[k], std::cos (angle), 1e-6);
        EXPECT_NEAR (s1.im[k], -std::sin (angle), 1e-6) << "negative exponent convention, bin " << k;
    }
}

TEST (Fft, ConstantAndAlternatingSequencesLandInDcAndNyquist)
{
    const size_t n = 32;
    const float c = 0.25f;
    FftFrontEnd fft;
    fft.init (n);

    std::vector<float> constant (n, c), alternating (n);

    for (size_t j = 0; j < n; ++j)
        alternating[j] = j % 2 == 0 ? c : -c;

    const auto sc = forward (fft, constant);
    const auto sa = forward (fft, alternating);

    for (size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR (sc.re[k], k == 0 ? n * c : 0.0f, 1e-6f);
        EXPECT_NEAR (sa.re[k], k == n / 2 ? n * c : 0.0f, 1e-6f);
        EXPECT_NEAR (sc.im[k], 0.0f, 1e-6f);
        EXPECT_NEAR (sa.im[k], 0.0f, 1e-6f);
    }
}

TEST (Fft, InverseIgnoresImaginaryPartsOfDcAndNyquist)
{
    const size_t n = 16;
    FftFrontEnd fft;
    fft.init (n);
    const auto x = randomSignal (n, 7);
    auto s = forward (fft, x);
    s.im[0] = 123.0f;
    s.im[n / 2] = -55.0f;

    std::vector<float> back (n);
    fft.ifft (back.data(), s.re.data(), s.im.data());

    for (size_t j = 0; j < n; ++j)
        EXPECT_NEAR (back[j], x[j], 1e-6f);
}

TEST (Fft, ProductOfSpectraIsCircularConvolution)
{
    const size_t n = 32;
    FftFrontEnd fft;
    fft.init (n);
    const auto a = randomSignal (n, 1);
    const auto b = randomSignal (n, 2);
    const auto sa = forward (fft, a);
    const auto sb = forward (fft, b);

    std::vector<float> re (n / 2 + 1), im (n / 2 + 1), result (n);

    for (size_t k = 0; k <= n / 2; ++k)
    {
        re[k] = sa.re[k] * sb.re[k] - sa.im[k] * sb.im[k];
        im[k] = sa.re[k] * sb.im[k] + sa.im[k] * sb.re[k];
    }

    fft.ifft (result.data(), re.data(), im.data());

    for (size_t j = 0; j < n; ++j)
    {
        double expected = 0.0;

        for (size_t i = 0; i < n; ++i)
            expected += static_cast<double> (a[i]) * b[(j + n - i) % n];

        EXPECT_NEAR (result[j], expected, 1e-5);
    }
}

TEST (Fft, LengthsThatAreNotPowersOfTwoWriteNothing)
{
    for (uint64_t n : { 0u, 1u, 12u })
    {
        FftFrontEnd fft;
        fft.init (n);
        std::vector<float> data (16, 1.0f), re (9, 5.0f), im (9, 5.0f);
        fft.fft (data.data(), re.data(), im.data());
        fft.ifft (data.data(), re.data(), im.data());
        EXPECT_EQ (re, std::vector<float> (9, 5.0f)) << n;
        EXPECT_EQ (data, std::vector<float> (16, 1.0f)) << n;
    }
}

TEST (Fft, ReinitialisingWithAnotherSizeTransformsAtTheNewSize)
{
    FftFrontEnd fft;
    fft.init (128);
    fft.init (128);
    fft.init (16);

    const auto x = randomSignal (16, 3);
    const auto s = forward (fft, x);
    const auto expected = naiveDft (x);

    for (size_t k = 0; k <= 8; ++k)
        EXPECT_NEAR (s.re[k], expected[k].real(), 1e-5);

    EXPECT_EQ (FftFrontEnd::complexSize (16), 9u);
    EXPECT_EQ (FftFrontEnd::complexSize (2), 2u);
}
} // namespace

namespace
{
// The convolvers transform in single precision; the double-precision transform is the
// reference. Up to the rest tail's length, every bin must agree within float rounding of the
// spectrum's size, and so must the round trip of either.
TEST (Fft, SinglePrecisionAgreesWithTheDoublePrecisionTransform)
{
    for (size_t n : { 2u, 8u, 64u, 1024u, 16384u })
    {
        halvex::details::OouraFFT reference;
        halvex::details::SinglePrecisionFFT single;
        reference.init (n);
        single.init (n);
        const auto x = randomSignal (n, static_cast<unsigned> (n) + 5);
        const auto bins = n / 2 + 1;
        std::vector<float> re1 (bins), im1 (bins), re2 (bins), im2 (bins), back (n);
        reference.fft (x.data(), re1.data(), im1.data());
        single.fft (x.data(), re2.data(), im2.data());
        const double tolerance = 2e-7 * static_cast<double> (n);

        for (size_t k = 0; k < bins; ++k)
        {
            ASSERT_NEAR (re2[k], re1[k], tolerance) << "n " << n << " bin " << k;
            ASSERT_NEAR (im2[k], im1[k], tolerance) << "n " << n << " bin " << k;
        }

        single.ifft (back.data(), re1.data(), im1.data());

        for (size_t j = 0; j < n; ++j)
            ASSERT_NEAR (back[j], x[j], 1e-5f) << "n " << n << " sample " << j;
    }
}
} // namespace

namespace
{
std::vector<std::complex<double>> doubleFft (const std::vector<float>& x)
{
    // Radix-2 in double precision: a reference whose own rounding is far below float's.
    const size_t n = x.size();
    std::vector<std::complex<double>> a (x.begin(), x.end());

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t span = 2; span <= n; span *= 2)
        for (size_t start = 0; start < n; start += span)
            for (size_t k = 0; k < span / 2; ++k)
            {
                const auto w = std::polar (1.0, -2.0 * M_PI * static_cast<double> (k) / static_cast<double> (span));
                const auto u = a[start + k];
                const auto v = a[start + k + span / 2] * w;
                a[start + k] = u + v;
                a[start + k + span / 2] = u - v;
            }

    return a;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

class SinglePrecisionSizes : public testing::TestWithParam<size_t> {};

// The transform's rounding, as the root of the mean square error over the root of the mean
// square value: every length the engine uses stays near float's own precision, forward and
// back. The transform works through the caller's arrays, so they start out as NaN: a value read
// before it is written shows.
TEST_P (SinglePrecisionSizes, StaysWithinFloatRoundingOfADoublePrecisionTransform)
{
    const size_t n = GetParam();
    halvex::details::SinglePrecisionFFT fft;
    fft.init (n);
    const auto x = randomSignal (n, static_cast<unsigned> (n) + 11);
    const auto expected = doubleFft (x);
    std::vector<float> re (n / 2 + 1, notANumber), im (n / 2 + 1, notANumber), back (n, notANumber);
    fft.fft (x.data(), re.data(), im.data());

    double error = 0.0, energy = 0.0;

    for (size_t k = 0; k <= n / 2; ++k)
    {
        error += std::norm (std::complex<double> (re[k], im[k]) - expected[k]);
        energy += std::norm (expected[k]);
    }

    EXPECT_LT (std::sqrt (error / energy), 2e-7) << "forward, n " << n;

    fft.ifft (back.data(), re.data(), im.data());
    error = 0.0;
    energy = 0.0;

    for (size_t j = 0; j < n; ++j)
    {
        error += (static_cast<double> (back[j]) - x[j]) * (static_cast<double> (back[j]) - x[j]);
        energy += static_cast<double> (x[j]) * x[j];
    }

    EXPECT_LT (std::sqrt (error / energy), 3e-7) << "round trip, n " << n;
}

// The baseline and the AVX code give the same numbers bit for bit, so a render does not depend
// on the machine it runs on.
TEST_P (SinglePrecisionSizes, BaselineAndAvxCodeGiveIdenticalResults)
{
    const size_t n = GetParam();
    halvex::details::SinglePrecisionFFT widest, baseline;
    baseline.allowAvx (false);
    widest.init (n);
    baseline.init (n);
    ASSERT_FALSE (baseline.isUsingAvx());

    if (! widest.isUsingAvx())
        GTEST_SKIP() << "this CPU has no AVX";

    const auto x = randomSignal (n, static_cast<unsigned> (n) + 23);
    std::vector<float> re1 (n / 2 + 1), im1 (n / 2 + 1), re2 (n / 2 + 1), im2 (n / 2 + 1), back1 (n), back2 (n);
    widest.fft (x.data(), re1.data(), im1.data());
    baseline.fft (x.data(), re2.data(), im2.data());
    widest.ifft (back1.data(), re1.data(), im1.data());
    baseline.ifft (back2.data(), re1.data(), im1.data());

    EXPECT_EQ (0, std::memcmp (re1.data(), re2.data(), re1.size() * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (im1.data(), im2.data(), im1.size() * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (back1.data(), back2.data(), back1.size() * sizeof (float)));
}

// Every pass arrangement (none, radix-2 alone, radix-4 alone, both, an odd and an even number
// of passes) and the lengths the engine uses.
INSTANTIATE_TEST_SUITE_P (PowersOfTwo, SinglePrecisionSizes,
                          testing::Values (2, 4, 8, 16, 32, 64, 128, 512, 2048, 4096, 16384, 32768, 65536));
} // namespace
