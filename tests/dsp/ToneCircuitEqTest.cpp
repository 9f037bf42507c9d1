/*
 * Checks a stereo three-band tone circuit: ToneCircuitModel turns bass, mid and treble gains and
 * frequencies plus a mid Q into ten coefficients, five numerator then five denominator terms of a
 * fourth-order transfer function. ToneCircuitEq has an audio side, whose setters only store
 * targets that smoothers approach while processSample recomputes coefficients, and a display side,
 * whose setters take a flag saying whether to recompute and which feeds computeResponseCurve over
 * a fixed 270-point grid and the one-shot displayChanged. Its processBlock, driven by an enable
 * RampedFloat, must match processWithSwitchCrossfade wrapped around processSample frame for frame.
 */
#include "plugin/dsp/ToneCircuitEq.h"
#include "plugin/dsp/SwitchCrossfade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
struct EqSettings
{
    // The seven controls, applied in this order by setAudio and modelWith; gains are in dB,
    // frequencies in Hz.
    float bassGain, bassFrequency, midGain, midFrequency, midQ, trebleGain, trebleFrequency;
};

void setAudio (ToneCircuitEq& eq, const EqSettings& s)
{
    // Audio-side setters only; nothing reaches the filters until processSample runs.
    eq.setBassGain (s.bassGain);
    eq.setBassFrequency (s.bassFrequency);
    eq.setMidGain (s.midGain);
    eq.setMidFrequency (s.midFrequency);
    eq.setMidQ (s.midQ);
    eq.setTrebleGain (s.trebleGain);
    eq.setTrebleFrequency (s.trebleFrequency);
}

/** The editor's order: everything without recomputation, treble gain last with it. */
void setDisplay (ToneCircuitEq& eq, const EqSettings& s)
{
    eq.setDisplayBassFrequency (false, s.bassFrequency);
    eq.setDisplayBassGain (false, s.bassGain);
    eq.setDisplayMidQ (false, s.midQ);
    eq.setDisplayMidFrequency (false, s.midFrequency);
    eq.setDisplayMidGain (false, s.midGain);
    eq.setDisplayTrebleFrequency (false, s.trebleFrequency);
    // Only this last call recomputes, so the display coefficients are built once from the complete
    // set.
    eq.setDisplayTrebleGain (true, s.trebleGain);
}

/** Lets the control smoothers glide to their targets on silence, then clears the memory. */
void settle (ToneCircuitEq& eq)
{
    // At 48 kHz 20000 frames is about 0.42 s of silent gliding; reset then clears the filter
    // memory so a later impulse starts from zero state.
    for (int i = 0; i < 20000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        eq.processSample (l, r);
    }
    eq.reset();
}

// Evaluates H = Σ c[k]·e^(−jωk) / Σ c[k+5]·e^(−jωk) for k = 0..4; at ω = 0 (DC) every exponential
// is 1, at ω = π (Nyquist) they alternate ±1.
double gainDbAt (const ToneCircuitModel::Coefficients& c, double omega)
{
    std::complex<double> num, den;
    for (int k = 0; k <= 4; ++k)
    {
        const auto z = std::polar (1.0, -omega * k);
        num += c[(size_t) k] * z;
        den += c[(size_t) k + 5] * z;
    }
    return 20.0 * std::log10 (std::abs (num / den));
}

ToneCircuitModel::Coefficients modelWith (double sampleRate, const EqSettings& s)
{
    // A bare model has no smoothing: the setters take effect at once, but only through
    // updateCoefficients.
    ToneCircuitModel model;
    model.setSampleRate (sampleRate);
    model.setBassGain (s.bassGain);
    model.setBassFrequency (s.bassFrequency);
    model.setMidGain (s.midGain);
    model.setMidFrequency (s.midFrequency);
    model.setMidQ (s.midQ);
    model.setTrebleGain (s.trebleGain);
    model.setTrebleFrequency (s.trebleFrequency);
    model.updateCoefficients();
    return model.getCoefficients();
}

constexpr double pi = 3.141592653589793;
// The DC gain a full bass boost must reach; a full cut gives its negative.
const double flatDcGain = 20.0 * std::log10 (110950.0 / 11050.0); // about +20.04 dB
} // namespace

TEST (ToneCircuitEq, AllGainsAtZeroDecibelsPassTheSignalUnchanged)
{
    // Three spreads of frequency and Q at each rate: with every gain centred the output must be
    // bit-identical whatever the other controls.
    const EqSettings variants[] = { { 0, 141, 0, 1200, 1.3f, 0, 4000 },
                                    { 0, 20, 0, 500, 0.5f, 0, 20000 },
                                    { 0, 1000, 0, 5000, 2.0f, 0, 1000 } };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& s : variants)
        {
            ToneCircuitEq eq;
            eq.prepare (rate);
            setAudio (eq, s);
            // Fixed seed, so a failing frame index reproduces.
            juce::Random random (7);

            for (int i = 0; i < 2000; ++i)
            {
                const float inL = random.nextFloat() * 2.0f - 1.0f, inR = random.nextFloat() * 2.0f - 1.0f;
                float l = inL, r = inR;
                eq.processSample (l, r);
                ASSERT_EQ (l, inL) << rate << " " << i;
                ASSERT_EQ (r, inR);
            }

            setDisplay (eq, s);
            // The display curve of the same settings must be flat within 1e-6 dB at every grid
            // point.
            for (float point : eq.computeResponseCurve())
                ASSERT_NEAR (point, 0.0f, 1e-6f);
        }
}

TEST (ToneCircuitEq, BassGainSetsTheGainAtDc)
{
    for (double rate : { 44100.0, 96000.0 })
        for (float bassFrequency : { 20.0f, 141.0f, 1000.0f })
        {
            const auto boost = modelWith (rate, { 20, bassFrequency, 0, 1000, 1, 0, 5000 });
            const auto cut = modelWith (rate, { -20, bassFrequency, 0, 1000, 1, 0, 5000 });
            // The boost lands on the same DC gain at every bass frequency and rate, and the cut
            // mirrors it exactly.
            EXPECT_NEAR (gainDbAt (boost, 0.0), flatDcGain, 1e-6);
            EXPECT_NEAR (gainDbAt (cut, 0.0), -flatDcGain, 1e-6);
        }
}

TEST (ToneCircuitEq, TrebleGainSetsTheGainAtNyquistWhateverTheOtherControls)
{
    const EqSettings others[] = { { 0, 141, 0, 1000, 1, 20, 5000 }, { 0, 20, 0, 500, 0.5f, 20, 1000 },
                                  { 0, 1000, 0, 5000, 2, 20, 20000 } };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (auto s : others)
        {
            // ±20 dB of treble reaches ±17.58 dB at Nyquist across three very different sets of
            // other controls.
            EXPECT_NEAR (gainDbAt (modelWith (rate, s), pi), 17.58, 0.01) << rate;
            // s is a copy, so flipping the sign here leaves the table unchanged.
            s.trebleGain = -20;
            EXPECT_NEAR (gainDbAt (modelWith (rate, s), pi), -17.58, 0.01) << rate;
        }
}

TEST (ToneCircuitEq, AudioSideGlidesToTheSameDcAndNyquistGains)
{
    // The glide stops within 0.01 dB of each target, just short of it.
    ToneCircuitEq bass;
    bass.prepare (48000.0);
    setAudio (bass, { 20, 141, 0, 1000, 1, 0, 5000 });
    // settle glides the audio side's smoothers, then the left model's coefficients are read
    // directly.
    settle (bass);
    EXPECT_NEAR (gainDbAt (bass.getLeftModel().getCoefficients(), 0.0), flatDcGain, 0.05);

    ToneCircuitEq treble;
    treble.prepare (48000.0);
    setAudio (treble, { 0, 141, 0, 1000, 1, -20, 5000 });
    settle (treble);
    EXPECT_NEAR (gainDbAt (treble.getLeftModel().getCoefficients(), pi), -17.58, 0.05);
}

TEST (ToneCircuitEq, MidPeakSitsBelowTheMidFrequencyAndNarrowsWithQ)
{
    struct Case { float q; float peakDb; float peakHz; };
    // A lower Q raises and lowers the peak: Q 0.5 reaches 17.63 dB near 631 Hz, Q 2 only 14.27 dB
    // near 877 Hz, all for a 1000 Hz mid at +20 dB.
    const Case cases[] = { { 1.0f, 16.45f, 785.0f }, { 2.0f, 14.27f, 877.0f }, { 0.5f, 17.63f, 631.0f } };

    for (const auto& c : cases)
    {
        ToneCircuitEq eq;
        eq.prepare (48000.0);
        setDisplay (eq, { 0, 141, 20, 1000, c.q, 0, 5000 });
        const auto curve = eq.computeResponseCurve();
        const auto peak = std::max_element (curve.begin(), curve.end());
        // Curve and grid share indices, so the maximum's offset names its frequency.
        const float peakHz = eq.getFrequencyGrid()[(int) (peak - curve.begin())];

        EXPECT_NEAR (*peak, c.peakDb, 0.3f) << c.q;
        EXPECT_NEAR (peakHz / c.peakHz, 1.0f, 0.05f) << c.q; // grid steps are 2.6 % apart
        EXPECT_LT (peakHz, 1000.0f);
    }
}

TEST (ToneCircuitEq, ResponseCurveMatchesTheFiltersMeasuredResponse)
{
    const EqSettings s { 6.0f, 200.0f, -9.0f, 2200.0f, 1.4f, 12.0f, 6000.0f };
    const double rate = 48000.0;

    ToneCircuitEq eq;
    eq.prepare (rate);
    setAudio (eq, s);
    // Settling first means the impulse meets the final coefficients and zeroed memory.
    settle (eq);

    // Impulse response of the audio path, long enough to decay below the float noise.
    std::vector<float> impulseResponse (1 << 15);
    for (size_t i = 0; i < impulseResponse.size(); ++i)
    {
        // Both channels get the impulse; only the left response is kept.
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        eq.processSample (l, r);
        impulseResponse[i] = l;
    }

    setDisplay (eq, s);
    const auto curve = eq.computeResponseCurve();
    const auto& grid = eq.getFrequencyGrid();
    ASSERT_EQ (curve.size(), grid.size());

    // Every seventh grid point, 39 frequencies in all, is checked against the impulse response's
    // discrete-time Fourier transform.
    for (int k = 0; k < grid.size(); k += 7)
    {
        // Hz to radians per sample: 1000 Hz at 48 kHz is 2π/48 ≈ 0.131.
        const double omega = 2.0 * pi * grid[k] / rate;
        std::complex<double> sum;
        for (size_t n = 0; n < impulseResponse.size(); ++n)
            sum += (double) impulseResponse[n] * std::polar (1.0, -omega * (double) n);

        EXPECT_NEAR (curve[k], 20.0 * std::log10 (std::abs (sum)), 0.05) << grid[k] << " Hz";
    }
}

TEST (ToneCircuitEq, FrequencyGridIsLogarithmicFromTwentyHertzToTwentyKilohertz)
{
    ToneCircuitEq eq;
    const auto& grid = eq.getFrequencyGrid();
    ASSERT_EQ (grid.size(), 270);
    EXPECT_FLOAT_EQ (grid.getFirst(), 20.0f);
    EXPECT_NEAR (grid.getLast(), 20000.0f, 0.01f);
    // A constant ratio between neighbours makes the grid logarithmic: 1000^(1/269) ≈ 1.0260, the
    // 2.6 % step the peak test allows for.
    EXPECT_NEAR (grid[135] / grid[134], grid[1] / grid[0], 1e-5f);
    EXPECT_EQ (eq.computeResponseCurve().size(), 270);
}

TEST (ToneCircuitEq, DisplayChangedReportsEachNewSetOnce)
{
    ToneCircuitEq eq;
    // A fresh instance reports once, then the flag stays clear until new coefficients appear.
    EXPECT_TRUE (eq.displayChanged());
    EXPECT_FALSE (eq.displayChanged());

    eq.setDisplayBassGain (false, 10.0f); // not recomputed: coefficients still the previous ones
    EXPECT_TRUE (eq.displayChanged());   // the flat model's coefficients replace the initial record
    eq.setDisplayTrebleGain (false, 3.0f);
    // Without recomputation the coefficients stay as they were, so nothing new is reported.
    EXPECT_FALSE (eq.displayChanged());

    eq.setDisplayTrebleGain (true, 3.0f);
    EXPECT_TRUE (eq.displayChanged());
    EXPECT_FALSE (eq.displayChanged());
}

TEST (ToneCircuitEq, SettersAloneDoNotTouchTheFilters)
{
    ToneCircuitEq eq;
    const auto before = eq.getLeftModel().getCoefficients();
    setAudio (eq, { 12, 300, -6, 1500, 1.5f, 9, 8000 });
    // Storing targets leaves the coefficients alone; the first processSample below recomputes
    // them.
    EXPECT_EQ (eq.getLeftModel().getCoefficients(), before);

    float l = 0.0f, r = 0.0f;
    eq.processSample (l, r);
    EXPECT_NE (eq.getLeftModel().getCoefficients(), before);
}

TEST (ToneCircuitEq, NonFiniteInputDoesNotBreakTheFilterAndResetClearsIt)
{
    ToneCircuitEq eq;
    eq.prepare (48000.0);
    setAudio (eq, { 15, 150, 6, 900, 1, 10, 5000 });
    settle (eq);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // With infinity the right channel gets −inf, so both signs are exercised.
        float l = bad, r = -bad;
        eq.processSample (l, r);
        EXPECT_TRUE (std::isfinite (l));
        EXPECT_TRUE (std::isfinite (r));

        // The filter must keep producing finite output after the bad frame.
        for (int i = 0; i < 100; ++i)
        {
            l = r = 0.25f;
            eq.processSample (l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        }
    }

    eq.setBassGain (std::numeric_limits<float>::quiet_NaN()); // ignored
    float l = 0.5f, r = 0.5f;
    eq.processSample (l, r);
    ASSERT_TRUE (std::isfinite (l));

    eq.reset();
    l = r = 0.0f;
    eq.processSample (l, r);
    // After reset, zero in must give exactly zero out, so no filter state is left behind.
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST (ToneCircuitEq, GainsBeyondTheTrackKeepTheWipersAtItsEnds)
{
    // -100 dB (a zero parameter value) would push the bass wiper past its track and turn a
    // resistance negative; the wiper stops at the end instead.
    const auto floored = modelWith (48000.0, { -100, 141, -100, 1000, 1, -100, 5000 });
    EXPECT_NEAR (gainDbAt (floored, 0.0), 20.0 * std::log10 (11000.0 / 111000.0), 1e-6);
    // Every coefficient stays finite with all three wipers held at their ends.
    for (double c : floored)
        EXPECT_TRUE (std::isfinite (c));
}

// The block path passes the circuit by while it rests centred; what it gives must still be what
// the circuit gives sample by sample: through a boost and back, the enable fade, and
// non-finite input.
TEST (ToneCircuitEq, BlockPathEqualsTheSamplePath)
{
    struct Case
    {
        const char* name;
        EqSettings before, after;
    };

    const Case cases[] = {
        { "centred throughout", { 0, 100, 0, 1000, 1, 0, 5000 }, { 0, 100, 0, 1000, 1, 0, 5000 } },
        { "centred, then a boost", { 0, 100, 0, 1000, 1, 0, 5000 }, { 6, 150, -3, 900, 1.5f, 4, 4000 } },
        { "a boost, then centred", { 6, 150, -3, 900, 1.5f, 4, 4000 }, { 0, 100, 0, 1000, 1, 0, 5000 } },
    };

    constexpr int blockSize = 256;
    // 188 blocks of 256 is 48128 frames, about one second at 48 kHz.
    constexpr int length = 188 * blockSize;
    juce::Random random (3);
    std::vector<float> inputLeft (length), inputRight (length);

    for (int i = 0; i < length; ++i)
    {
        inputLeft[(size_t) i] = random.nextFloat() - 0.5f;
        // An infinity on the right every 5000 frames from frame 17, plus one NaN on the left at
        // frame 30001, between the fade-out at 24064 and the fade-in at 36096.
        inputRight[(size_t) i] = i % 5000 == 17 ? std::numeric_limits<float>::infinity() : random.nextFloat() - 0.5f;
    }

    inputLeft[30001] = std::numeric_limits<float>::quiet_NaN();

    for (const auto& c : cases)
    {
        ToneCircuitEq block, reference;
        // Each path gets its own enable ramp, so both see the same gain values.
        halvex::RampedFloat blockEnable, referenceEnable;

        for (auto* eq : { &block, &reference })
        {
            eq->prepare (48000.0);
            setAudio (*eq, c.before);
        }

        for (auto* enable : { &blockEnable, &referenceEnable })
        {
            enable->prepare (48000.0, 0.05);
            // Both ramps start fully on, so only the later target changes move them.
            enable->setCurrentAndTarget (1.0f);
        }

        auto left = inputLeft;
        auto right = inputRight;
        auto expectedLeft = inputLeft;
        auto expectedRight = inputRight;

        for (int start = 0; start < length; start += blockSize)
        {
            // 12032 is block 47, a quarter second in; the settings switch here on both paths.
            if (start == 12032)
            {
                // Centred, the circuit has come to rest as a pass-through by now.
                EXPECT_EQ (block.getLeftModel().passesUnchanged(), c.before.bassGain == 0.0f) << c.name;
                setAudio (block, c.after);
                setAudio (reference, c.after);
            }

            // Fade out at block 94 and back in at block 141, so each case covers a disable and a
            // re-enable.
            if (start == 24064 || start == 36096)
            {
                blockEnable.setTarget (start == 24064 ? 0.0f : 1.0f);
                referenceEnable.setTarget (start == 24064 ? 0.0f : 1.0f);
            }

            const auto at = (size_t) start;
            // processBlock receives the enable ramp itself, while the reference wraps per-frame
            // processSample in the crossfade helper with its own ramp.
            block.processBlock (left.data() + at, right.data() + at, blockSize, blockEnable);
            processWithSwitchCrossfade (expectedLeft.data() + at, expectedRight.data() + at, blockSize, referenceEnable,
                                        [&reference] (float& l, float& r) { reference.processSample (l, r); });
        }

        // A NaN that the fade mixes back in from the input is a NaN on both paths.
        const auto same = [] (float a, float b) { return a == b || (std::isnan (a) && std::isnan (b)); };

        for (int i = 0; i < length; ++i)
        {
            // Comparison is exact, except that NaN must meet NaN.
            ASSERT_TRUE (same (left[(size_t) i], expectedLeft[(size_t) i])) << c.name << ", frame " << i;
            ASSERT_TRUE (same (right[(size_t) i], expectedRight[(size_t) i])) << c.name << ", frame " << i;
        }
    }
}
