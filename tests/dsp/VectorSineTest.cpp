// The HQ stage's pitch wobble takes its sines without the library; rounded to single they must
// be the correctly rounded sine wherever its oscillator's phase can be.

#include "plugin/dsp/SineLfo.h"
#include "plugin/dsp/VectorSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST (VectorSine, RoundsToTheExactSineOverTheOscillatorsPhases)
{
    // The oscillator's phases lie in 0..2 pi; a phase set from outside may be anywhere near it.
    std::vector<float> xs;

    for (int k = -200000; k <= 600000; ++k)
        xs.push_back ((float) k * 3.0e-5f);

    for (float x : { 0.0f, -0.0f, 1.0e-30f, 1.5707964f, 3.1415927f, 4.712389f, 6.2831855f, 100.0f, -1000.0f })
        xs.push_back (x);

    std::vector<float> block (xs.size());
    vector_sine::sinBlock (xs.data(), block.data(), (int) xs.size());
    int notCorrectlyRounded = 0;

    for (size_t k = 0; k < xs.size(); ++k)
    {
        const float exact = (float) std::sin ((double) xs[k]);
        ASSERT_LE (std::abs (block[k] - exact), std::abs (exact) * 1.2e-7f + 1.0e-37f) << xs[k];
        notCorrectlyRounded += block[k] != exact ? 1 : 0;
        ASSERT_EQ (block[k], vector_sine::sin (xs[k])) << xs[k];
    }

    // A tie of the double result with a float midpoint is all that may round the other way.
    EXPECT_LE (notCorrectlyRounded, 2);
}

TEST (SineLfo, BlockValuesAreTheTicksValues)
{
    SineLfo ticking, stepping;

    for (auto* lfo : { &ticking, &stepping })
    {
        lfo->setup (48000.0f, 3.3f);
        lfo->setPhase (6.0f);
    }

    std::vector<float> phases (257);

    for (auto& phase : phases)
        phase = stepping.advance();

    std::vector<float> values (phases.size());
    SineLfo::valuesAt (phases.data(), values.data(), (int) phases.size());

    for (size_t k = 0; k < values.size(); ++k)
    {
        const float value = ticking.tick();
        ASSERT_EQ (values[k], value) << k;
        ASSERT_GE (value, 0.0f);
        ASSERT_LE (value, 1.0f);
    }

    EXPECT_EQ (stepping.getPhase(), ticking.getPhase());
}
} // namespace
