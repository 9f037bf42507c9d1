/*
 * Checks the stereo biquad's peak and shelf responses, its setting limits, its parameter glide,
 * and that block processing matches frame processing. Each test sets the filter up through its
 * setters, prepares it with a rate and a ramp time, then drives it through processFrame or
 * processBlock. Magnitudes are measured on the left channel only, through magnitudeDbAt.
 */
#include "FilterResponse.h"

#include "framework/dsp/BiquadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using halvex::BiquadFilter;
using tolvane::test::magnitudeDbAt;

// Every peak test uses a Q of 2.5. At 48 kHz, the 0.01 passed to prepare gives the 480-frame glide
// that FrequencyChangeGlidesOverOneRamp counts.
BiquadFilter preparedPeak (double rate, double frequency, double gainDb)
{
    BiquadFilter filter;
    filter.setType (BiquadFilter::peak);
    filter.setFrequency (frequency);
    filter.setQSetting (2.5);
    filter.setGainDbSetting (gainDb);
    filter.prepare (rate, 0.01f);
    return filter;
}

double frameMagnitudeDb (BiquadFilter& filter, double frequency, double rate)
{
    return magnitudeDbAt ([&filter] (float x)
                          {
                              // The right channel is a zeroed scratch sample that processFrame
                              // also updates; x comes back filtered in place and is what gets
                              // measured.
                              float right = 0.0f;
                              filter.processFrame (x, right);
                              return x;
                          },
                          frequency, rate);
}

TEST (BiquadFilter, PeakAtZeroDecibelsIsAnIdentity)
{
    auto filter = preparedPeak (48000.0, 1500.0, 0.0);
    const float input[] = { 0.3f, -0.7f, 0.1f, 0.9f, -0.2f };

    for (float x : input)
    {
        float left = x, right = -x;
        filter.processFrame (left, right);
        EXPECT_NEAR (left, x, 1e-7f);
        EXPECT_NEAR (right, -x, 1e-7f);
    }
}

TEST (BiquadFilter, PeakBoostsTheCentreAndLeavesFarFrequencies)
{
    const double rate = 48000.0;

    for (double gain : { 6.0, -6.0 })
    {
        auto filter = preparedPeak (rate, 1500.0, gain);
        EXPECT_NEAR (frameMagnitudeDb (filter, 1500.0, rate), gain, 0.01);
        filter.clear();
        // Rebuilt so the far-frequency measurement starts from a freshly prepared filter, not one
        // carrying the centre tone's history.
        filter = preparedPeak (rate, 1500.0, gain);
        EXPECT_NEAR (frameMagnitudeDb (filter, 20.0, rate), 0.0, 0.05);
    }
}

TEST (BiquadFilter, ShelvesReachTheirGainAtTheFarEnd)
{
    const double rate = 48000.0;

    for (int type : { BiquadFilter::lowShelf, BiquadFilter::highShelf })
    {
        BiquadFilter filter;
        filter.setType (type);
        filter.setFrequency (1000.0);
        filter.setGainDbSetting (-9.0);
        filter.prepare (rate, 0.01f);

        const bool low = type == BiquadFilter::lowShelf;
        EXPECT_NEAR (frameMagnitudeDb (filter, low ? 10.0 : 20000.0, rate), -9.0, 0.2);
        // Prepared again so the far-end measurement starts the same way as the first one.
        filter.prepare (rate, 0.01f);
        EXPECT_NEAR (frameMagnitudeDb (filter, low ? 20000.0 : 10.0, rate), 0.0, 0.2);
    }
}

TEST (BiquadFilter, SettingsKeepToTheirLimits)
{
    BiquadFilter filter;
    filter.prepare (48000.0, 0.01f);
    filter.setFrequency (0.3);
    // Frequency is held between 1 Hz and the rate's maximum: 22000 at 48 kHz, and 15998 at 32 kHz,
    // just under that rate's 16000 Nyquist.
    EXPECT_EQ (filter.getFrequencyHz(), 1.0);
    filter.setFrequency (40000.0);
    EXPECT_EQ (filter.getFrequencyHz(), filter.getMaxFrequency());
    EXPECT_EQ (filter.getMaxFrequency(), 22000.0);

    filter.setQ (20.0);
    EXPECT_EQ (filter.getQ(), 10.0);
    filter.setFc (0.7);
    // The normalised frequency stops just below one half.
    EXPECT_EQ (filter.getFc(), 0.49999999);

    BiquadFilter lowRate;
    lowRate.prepare (32000.0, 0.01f);
    EXPECT_EQ (lowRate.getMaxFrequency(), 15998.0);
}

TEST (BiquadFilter, FrequencyChangeGlidesOverOneRamp)
{
    auto filter = preparedPeak (48000.0, 1000.0, 6.0);
    filter.setFrequency (2000.0);

    float l = 0.0f, r = 0.0f;

    // 479 frames of the 480-frame glide leave Fc short of 2000/48000; the 480th frame lands on it
    // exactly.
    for (int i = 0; i < 479; ++i)
        filter.processFrame (l, r);

    EXPECT_LT (filter.getFc(), 2000.0 / 48000.0);
    filter.processFrame (l, r);
    EXPECT_DOUBLE_EQ (filter.getFc(), 2000.0 / 48000.0);
}
// The block path keeps the coefficients and state in locals once the ramps rest; every frame
// must come out exactly as processFrame gives it, through a glide of frequency and gain.
TEST (BiquadFilter, BlockPathEqualsFrameByFrame)
{
    auto reference = preparedPeak (48000.0, 1500.0, 0.0);
    reference.setFrequency (3000.0);
    reference.setGainDbSetting (6.0);
    // Copied after the new settings, so both filters start the same glide.
    auto blockwise = reference;

    constexpr int numSamples = 1600;
    std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        left[(size_t) n] = std::sin (0.21f * (float) n) + 0.2f * std::sin (1.9f * (float) n);
        right[(size_t) n] = 0.5f * std::cos (0.05f * (float) n);
    }

    auto expectedLeft = left, expectedRight = right;
    for (int n = 0; n < numSamples; ++n)
        reference.processFrame (expectedLeft[(size_t) n], expectedRight[(size_t) n]);

    // Blocks of 300 (the last one 100) put the glide's end, frame 480, inside the second block, so
    // one call moves from ramping to resting. Exact vector equality allows no rounding difference.
    for (int start = 0; start < numSamples; start += 300)
        blockwise.processBlock (left.data() + start, right.data() + start, std::min (300, numSamples - start));

    EXPECT_EQ (left, expectedLeft);
    EXPECT_EQ (right, expectedRight);
}
} // namespace
