// The HQ saturation's tanh runs four values at a time without the library; it must stay within
// float rounding of the exact value wherever a signal can take it.

#include "plugin/dsp/VectorTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
/** Distance in units of the last place of the correctly rounded value. */
double ulpsFromExact (float x, float value)
{
    const double exact = std::tanh ((double) x);
    const float rounded = (float) exact;
    const double ulp = (double) std::nextafter (std::abs (rounded), std::numeric_limits<float>::infinity()) - std::abs (rounded);
    return std::abs ((double) value - exact) / ulp;
}

struct Range
{
    const char* name;
    float from, to;
    int steps;
    bool geometric;
};

TEST (VectorTanh, StaysWithinTwoUlpsOfTheExactValue)
{
    const Range ranges[] = {
        { "tiny, where tanh (x) rounds to x", 1.0e-30f, 1.0e-3f, 20000, true },
        { "the polynomial's side", -0.625f, 0.625f, 200000, false },
        { "where the two forms meet", 0.6f, 0.65f, 20000, false },
        { "the exponential's side", -9.0f, 9.0f, 400000, false },
        { "beyond, where tanh rounds to 1", 9.0f, 1.0e30f, 2000, true },
    };

    for (const auto& range : ranges)
    {
        std::vector<float> xs;

        for (int k = 0; k <= range.steps; ++k)
        {
            const double t = (double) k / range.steps;
            xs.push_back (range.geometric ? (float) (range.from * std::pow ((double) range.to / range.from, t))
                                          : (float) (range.from + (range.to - range.from) * t));
        }

        std::vector<float> block (xs.size());
        vector_tanh::tanhBlock (xs.data(), block.data(), (int) xs.size());
        double worst = 0.0;

        for (size_t k = 0; k < xs.size(); ++k)
        {
            worst = std::max (worst, ulpsFromExact (xs[k], block[k]));
            worst = std::max (worst, ulpsFromExact (-xs[k], vector_tanh::tanh (-xs[k])));
            ASSERT_EQ (block[k], vector_tanh::tanh (xs[k])) << range.name << " at " << xs[k];
        }

        EXPECT_LE (worst, 2.0) << range.name;
    }
}

TEST (VectorTanh, KeepsSignsLimitsAndNaN)
{
    EXPECT_EQ (vector_tanh::tanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (vector_tanh::tanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::signbit (vector_tanh::tanh (-0.0f)));
    EXPECT_EQ (vector_tanh::tanh (0.0f), 0.0f);
    EXPECT_TRUE (std::isnan (vector_tanh::tanh (std::numeric_limits<float>::quiet_NaN())));

    // A block whose length is no multiple of four ends with the same values as single calls.
    const float xs[] = { 0.1f, -2.0f, 3.5f, 0.7f, -0.01f, 12.0f, -0.63f };
    float out[7] = {};
    vector_tanh::tanhBlock (xs, out, 7);

    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (out[k], vector_tanh::tanh (xs[k])) << xs[k];
}
} // namespace
