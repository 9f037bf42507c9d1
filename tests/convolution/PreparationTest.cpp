/*
 * Tests how ConvolverEngine prepares an impulse response: loudness normalisation, partition sizes,
 * resampling, return of response memory to the system, cropping, pitch, reversal, polarity,
 * filtering and fade laws. Most tests load a buffer through the load helper with LoadSettings,
 * then read the engine's raw or prepared response. Edits go through prepareWith, which sets an
 * Edit, applies it and runs applyParameters on the calling thread before copying the result out.
 * Fade and crop tests call FadeSettings and the static cropWithFades directly on all-ones buffers,
 * so the samples that come back are the gains themselves.
 */
#include "ConvolutionTestSupport.h"
#include "EngineTestSupport.h"
#include "MappedMemory.h"

#include "framework/convolution/SampleMemory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tolvane::test;
using halvex::ConvolverEngine;
using halvex::FadeSettings;

// Each sample is distinct and none is zero, so a crop or reversal that picks the wrong index shows
// up; for n = 1000, v[0] is 0.001 and v[500] is 0.501.
std::vector<float> ramp (size_t n)
{
    std::vector<float> v (n);

    for (size_t i = 0; i < n; ++i)
        v[i] = 0.001f + static_cast<float> (i) / static_cast<float> (n);

    return v;
}

// A fade applied to a buffer of ones leaves exactly its gain curve in the samples.
juce::AudioBuffer<float> ones (int channels, int n)
{
    juce::AudioBuffer<float> buffer (channels, n);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, n);

    return buffer;
}

//==============================================================================
TEST (ImpulseResponseGain, NormalisesByTheLouderChannelAndKeepsItsLimits)
{
    // Worked norms: four samples of 0.5 have norm 1, giving gain 1; 0.001 would need 1000 and is
    // held at 2; channel norms 0.6 and 1.0 give 1, from the louder channel; 0.3 would need about
    // 3.33 and is held at 2, and the silent channel's norm of 0 is ignored.
    struct Case { std::vector<std::vector<float>> channels; float expectedGain; };

    const Case cases[] = {
        { { { 0.5f, 0.5f, 0.5f, 0.5f } }, 1.0f },               // norm 1
        { { { 0.001f } }, 2.0f },                               // 1000, limited
        { { { 0.6f, 0.0f }, { 0.0f, 0.8f, 0.6f } }, 1.0f },    // both channels: the louder one rules
        { { { 0.3f }, { 0.0f } }, 2.0f },                       // a silent channel does not rule
    };

    for (const auto& c : cases)
    {
        auto channels = c.channels;
        // The longest channel sets the length, and shorter ones are padded with zeros so the
        // buffer is rectangular and every expected sample has an index.
        const size_t length = std::max_element (channels.begin(), channels.end(), [] (auto& a, auto& b) { return a.size() < b.size(); })->size();

        for (auto& ch : channels)
            ch.resize (length, 0.0f);

        ConvolverEngine engine;
        LoadSettings settings;
        settings.irGain = -1.0f;
        load (engine, toBuffer (channels), settings);

        // Each sample of the buffer getRawImpulseResponse returns must equal the source sample
        // times the expected gain.
        const auto& raw = engine.getRawImpulseResponse();

        for (int ch = 0; ch < raw.getNumChannels(); ++ch)
            for (int i = 0; i < raw.getNumSamples(); ++i)
                EXPECT_FLOAT_EQ (raw.getSample (ch, i), channels[(size_t) ch][(size_t) i] * c.expectedGain);
    }
}

TEST (ImpulseResponseGain, SilentResponseStaysSilentAndItsWetSignalIsSilence)
{
    ConvolverEngine engine;
    LoadSettings settings;
    settings.irGain = -1.0f;
    load (engine, toBuffer ({ std::vector<float> (300, 0.0f) }), settings);
    // An all-zero response still leaves the engine active, so the wet path below is really
    // exercised.
    EXPECT_TRUE (engine.isActive.load());

    // The input is all ones, so any dry signal leaking to the output would show as a nonzero
    // sample.
    auto buffer = ones (2, 256);
    engine.process (buffer, 256);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "the unconvolved input must not reach the wet output";
}

TEST (ImpulseResponsePreparation, PartitionSizesFollowTheHostBlock)
{
    struct Case { double block; int tailBlock; int head; int tail; };
    // By this table the head rounds a positive block up (300 becomes 512), treats 0 as 1 and a
    // negative block as 128, and the tail is never less than twice the head: 100 becomes 256 with
    // a head of 128, and 256 becomes 1024 with a head of 512.
    const Case cases[] = {
        { 512, 8192, 512, 8192 }, { 300, 8192, 512, 8192 }, { 1, 8192, 1, 8192 }, { 0, 8192, 1, 8192 },
        { -5, 8192, 128, 8192 }, { -5, 100, 128, 256 }, { 1, 1, 1, 2 }, { 512, 256, 512, 1024 },
    };

    for (const auto& c : cases)
    {
        ConvolverEngine engine;
        engine.tailBlockSize = c.tailBlock;
        LoadSettings settings;
        settings.hostBlockSize = c.block;
        load (engine, toBuffer ({ ramp (100) }), settings);
        EXPECT_EQ (engine.getHeadSize(), c.head) << "block " << c.block;
        EXPECT_EQ (engine.getTailSize(), c.tail) << "block " << c.block;
    }
}

TEST (ImpulseResponsePreparation, ResamplingGivesTheRatesLengthAndGain)
{
    ConvolverEngine engine;
    LoadSettings settings;
    settings.irRate = 48000.0;
    settings.hostRate = 44100.0;
    // One second at 48 kHz becomes 44100 samples at 44.1 kHz, and each sample is scaled by
    // 48000/44100, so 0.01 becomes about 0.010884.
    load (engine, toBuffer ({ std::vector<float> (48000, 0.01f) }), settings);

    const auto& prepared = engine.preparedImpulseResponse;
    ASSERT_EQ (prepared.getNumSamples(), 44100);
    EXPECT_NEAR (prepared.getSample (0, 20000), 0.01f * 48000.0f / 44100.0f, 1e-6f);

    ConvolverEngine same;
    // A host rate 1e-7 Hz away counts as the same rate: the length stays 1000 and samples are
    // bit-exact, so no resampling happened.
    settings.hostRate = 48000.0000001;
    load (same, toBuffer ({ ramp (1000) }), settings);
    ASSERT_EQ (same.preparedImpulseResponse.getNumSamples(), 1000);
    EXPECT_EQ (same.preparedImpulseResponse.getSample (0, 500), ramp (1000)[500]);
}

/** Loads a ramp, applies edit values through the full preparation on this thread. */
juce::AudioBuffer<float> prepareWith (const std::vector<float>& response, const Edit& edit)
{
    ConvolverEngine engine;
    load (engine, toBuffer ({ response }));
    auto forced = edit;
    forced.force = true;
    forced.applyTo (engine);
    // Preparation runs here on the calling thread; the checks below expect it finished, idle and
    // active once this call returns.
    engine.applyParameters();
    EXPECT_EQ (engine.progress.load(), 10.0);
    EXPECT_FALSE (engine.isBusy.load());
    EXPECT_TRUE (engine.isActive.load());
    // A copy of its own: the engine's response is a view of samples that go with the engine.
    return copyOfPrepared (engine);
}

#if defined(__linux__)
TEST (ImpulseResponsePreparation, ResponsesGoBackToTheSystemOnceReplaced)
{
    // Loads and edits run on threads that come and go, each response megabytes: kept in the
    // allocator's arenas once freed, they would add up over a long session to several times
    // what a fresh one holds. The raw, resampled and edited responses of an engine must leave
    // no mapping behind once replaced and pushed out of what is kept for reuse.
    if (! halvex::SampleMemory::mapsLargeBlocks())
        GTEST_SKIP() << "every block comes from the ordinary allocator here (a sanitised build)";

    // As inside a processor, which keeps freed blocks for reuse while it lives.
    const halvex::SampleMemory::ReuseScope reuse;
    // Done first, so that any response block drawn from the ordinary allocator's arenas would stay
    // mapped after being freed, which the checks at the end would catch.
    imitateALongSessionsAllocator();
    // The range covers only the first channel's samples, by its address and byte size.
    const auto rangeOf = [] (const juce::AudioBuffer<float>& buffer)
    { return std::make_pair (buffer.getReadPointer (0), (size_t) buffer.getNumSamples() * sizeof (float)); };
    const auto stillMapped = [] (std::pair<const float*, size_t> range) { return anyMappingCovers (range.first, range.second); };

    auto engine = std::make_unique<ConvolverEngine>();
    LoadSettings settings;
    settings.irRate = 44100.0;
    // Two channels of 100000 samples, each 400000 bytes.
    const auto response = decayingResponse (100000, 7);
    load (*engine, toBuffer ({ response, response }), settings);

    const auto raw = rangeOf (engine->getRawImpulseResponse());
    const auto resampled = rangeOf (engine->preparedImpulseResponse);
    // Both must be mapped now, or the negative checks at the end would prove nothing.
    ASSERT_TRUE (stillMapped (raw));
    ASSERT_TRUE (stillMapped (resampled));

    Edit edit;
    edit.pitch = 0.7f;
    edit.applyTo (*engine);
    engine->applyParameters();
    ASSERT_TRUE (engine->isActive.load());
    const auto edited = rangeOf (engine->preparedImpulseResponse);
    // The edit must have produced a new buffer, so the resampled one was really replaced rather
    // than edited in place.
    ASSERT_NE (edited.first, resampled.first);

    // Freed blocks are kept for reuse up to a bound; past it they must have gone.
    engine.reset();
    // Frees more than SampleMemory keeps for reuse, so every block freed before, this engine's
    // included, must have left the kept pool.
    pushOutKeptBlocks();
    EXPECT_FALSE (stillMapped (resampled)) << "the resampled response it replaced";
    EXPECT_FALSE (stillMapped (raw)) << "the raw response";
    EXPECT_FALSE (stillMapped (edited)) << "the edited response";
}
#endif

TEST (ImpulseResponsePreparation, CropWindows)
{
    struct Case { size_t length; float start, end; int first, count; };
    // Start and end are fractions of the length: 0.25 to 0.75 of 1000 samples takes 500 samples
    // from index 250, and a window at 1.0 keeps only the last sample.
    const Case cases[] = {
        { 1000, 0.25f, 0.75f, 250, 500 },
        { 1000, 1.0f, 1.0f, 999, 1 },
        { 10000, 0.5f, 0.5f, 5000, 64 },   // empty window: 64 samples from its start
        { 50, 0.5f, 0.5f, 25, 1 },         // short responses fall back to one sample
        { 100000, 0.5f, 0.5f, 50000, 1 },  // the widened end reaches one sample: no fallback
    };

    for (const auto& c : cases)
    {
        const auto response = ramp (c.length);
        Edit edit;
        edit.start = c.start;
        edit.end = c.end;
        const auto prepared = prepareWith (response, edit);

        // Length is checked first, so the sample loop cannot index past the prepared buffer.
        ASSERT_EQ (prepared.getNumSamples(), c.count) << c.length << " " << c.start;

        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (prepared.getSample (0, i), response[(size_t) (c.first + i)]);
    }
}

TEST (ImpulseResponsePreparation, PitchChangesLengthAndGain)
{
    const auto response = std::vector<float> (1001, 0.25f);

    struct Case { float pitch; int length; float level; };
    // Pitch 1 halves the length (1001 to 501) and doubles the level, pitch 0 stretches by eight
    // (8008) at an eighth of the level, and 0.5 changes nothing; the sum stays near 250 in each
    // case.
    for (const auto& c : { Case { 1.0f, 501, 0.5f }, Case { 0.0f, 8008, 0.25f / 8.0f }, Case { 0.5f, 1001, 0.25f } })
    {
        Edit edit;
        edit.pitch = c.pitch;
        const auto prepared = prepareWith (response, edit);
        ASSERT_EQ (prepared.getNumSamples(), c.length) << "pitch " << c.pitch;
        // The middle sample is read, away from the edges where interpolation would bend the level.
        EXPECT_NEAR (prepared.getSample (0, c.length / 2), c.level, 1e-5f) << "pitch " << c.pitch;
    }
}

TEST (ImpulseResponsePreparation, ReverseGainAndPolarity)
{
    const auto response = ramp (100);
    Edit edit;
    edit.reverse = true;
    edit.invert = true;
    edit.gain = 0.5f;
    const auto prepared = prepareWith (response, edit);

    // Output sample i must be -0.5 times input sample 99 - i.
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ (prepared.getSample (0, i), -0.5f * response[(size_t) (99 - i)]);
}

TEST (ImpulseResponsePreparation, FilterEnabledShapesTheResponse)
{
    auto impulse = std::vector<float> (2000, 0.0f);
    impulse[0] = 1.0f;
    Edit edit;
    edit.filterEnabled = true;
    edit.filterType = 1; // two low-pass stages
    edit.filterFrequency = 1000.0f;
    const auto prepared = prepareWith (impulse, edit);

    // A low-passed impulse: its first sample is far below 1 and its sum (DC gain) is 1.
    EXPECT_LT (prepared.getSample (0, 0), 0.1f);
    // The sum of a filter's impulse response is its gain at DC, so a low-pass must bring it to 1.
    double sum = 0.0;

    for (int i = 0; i < prepared.getNumSamples(); ++i)
        sum += prepared.getSample (0, i);

    EXPECT_NEAR (sum, 1.0, 1e-3);
}

//==============================================================================
std::vector<float> fadeGains (int n, float fadeIn, float fadeInCurve, float fadeOut = 1.0f, float fadeOutCurve = 0.5f)
{
    // Fades a buffer of ones, so the samples returned are the fade's gains.
    auto buffer = ones (1, n);
    FadeSettings settings;
    settings.set (fadeIn, fadeInCurve, fadeOut, fadeOutCurve, 80.0f);
    settings.apply (buffer, n);
    return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
}

TEST (FadeSettings, FadeInLawNumbers)
{
    struct Case { float curve; float gains[4]; };
    // A fade-in of 0.5 over 8 samples covers the first four, from exactly 0 at sample 0; curve 0.5
    // is close to linear, 0 starts slowly and 1 rises almost at once.
    const Case cases[] = {
        { 0.5f, { 0.0f, 0.2509f, 0.5012f, 0.7509f } },
        { 0.0f, { 0.0f, 0.0000f, 0.0001f, 0.0100f } },
        { 1.0f, { 0.0f, 0.9900f, 0.9999f, 1.0000f } },
    };

    for (const auto& c : cases)
    {
        const auto gains = fadeGains (8, 0.5f, c.curve);

        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (gains[(size_t) i], c.gains[i], 0.00005f) << "curve " << c.curve << " sample " << i;

        // Past the fade, gains must be exactly 1, not merely close to it.
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ (gains[(size_t) i], 1.0f);
    }
}

TEST (FadeSettings, FadeOutMirrorsFromTheEnd)
{
    // A fade-out of 0.75 leaves the first 75 samples untouched and spans the last 25, so one step
    // before the end of a near-linear fade is about 1/25.
    const auto gains = fadeGains (100, 0.0f, 0.5f, 0.75f, 0.5f);
    EXPECT_EQ (gains[99], 0.0f);
    EXPECT_EQ (gains[74], 1.0f);
    EXPECT_NEAR (gains[98], 1.0f / 25.0f, 0.001f); // the near-linear law, one step from the end
    EXPECT_GT (gains[76], 0.9f);

    EXPECT_EQ (fadeGains (10, 0.0f, 0.5f), std::vector<float> (10, 1.0f)) << "fade-in 0 and fade-out 1 change nothing";
}

// Where a curve's base comes out as exactly 1 the recursion degenerates: without care sample i
// would be multiplied by i. The law's limit there is a straight line, and no gain exceeds 1.
TEST (FadeSettings, DegenerateBaseGivesALinearFadeNeverAboveUnity)
{
    float degenerate = -1.0f;

    // Steps one float at a time from 0.4998 until curveBase returns exactly 1.0.
    for (float c = 0.4998f; c < 0.4999f; c = std::nextafter (c, 1.0f))
    {
        if (FadeSettings::curveBase (c, 80.0f) == 1.0)
        {
            degenerate = c;
            break;
        }
    }

    ASSERT_GT (degenerate, 0.0f) << "no curve value near 0.49986 gives a base of exactly 1";

    const auto gains = fadeGains (1000, 0.5f, degenerate, 0.5f, degenerate);

    for (size_t i = 0; i < gains.size(); ++i)
        ASSERT_LE (gains[i], 1.0f) << "sample " << i;

    // With a base of 1 the 500-sample fade-in is a straight line, so sample 250 is halfway at 0.5.
    EXPECT_NEAR (gains[250], 0.5f, 1e-6f);
    EXPECT_NEAR (gains[749], 0.5f, 0.003f);
    // gainAt with base 1 returns its position unchanged, and curve 0.5 gives 0.5012 at the
    // midpoint, matching the fade-in table.
    EXPECT_NEAR (FadeSettings::gainAt (0.3, 1.0), 0.3, 1e-12);
    EXPECT_NEAR (FadeSettings::gainAt (0.5, FadeSettings::curveBase (0.5f, 80.0f)), 0.5012, 0.0001);
}

//==============================================================================
TEST (CropWithFades, LinearFadeOutOverTheWindowsEnd)
{
    // Crop to the first half (500 samples), no fade-in, and a linear fade-out of 0.9 of the
    // window: 450 samples from index 50, so the last sample is 1/450.
    const auto result = ConvolverEngine::cropWithFades (ones (2, 1000), 0.0f, 0.5f, 0.0f, 0.5f, 0.9f, 0.5f);
    ASSERT_EQ (result.getNumSamples(), 500);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (result.getSample (ch, 49), 1.0f);
        EXPECT_EQ (result.getSample (ch, 50), 1.0f);
        EXPECT_NEAR (result.getSample (ch, 499), 1.0f / 450.0f, 1e-7f);
    }
}

TEST (CropWithFades, ExponentialCurvesRunFromSilenceToUnity)
{
    for (float curve : { 0.1f, 0.9f })
    {
        // A fade-in of 0.2 over 1000 samples spans 200 samples: silence at 0 and unity at 200.
        const auto in = ConvolverEngine::cropWithFades (ones (2, 1000), 0.0f, 1.0f, 0.2f, curve, 0.0f, 0.5f);
        EXPECT_NEAR (in.getSample (0, 0), 0.0f, 1e-5f) << curve;
        EXPECT_NEAR (in.getSample (1, 200), 1.0f, 1e-5f) << curve;
        EXPECT_EQ (in.getSample (0, 500), 1.0f);

        const auto out = ConvolverEngine::cropWithFades (ones (2, 1000), 0.0f, 1.0f, 0.0f, 0.5f, 0.2f, curve);
        EXPECT_NEAR (out.getSample (0, 800), 1.0f, 1e-3f) << curve;
        EXPECT_LT (out.getSample (1, 999), 0.06f) << curve; // one generator step from silence

        // Each fade must be monotonic, allowing 1e-7 for rounding.
        for (int i = 1; i < 1000; ++i)
        {
            ASSERT_LE (in.getSample (0, i - 1), in.getSample (0, i) + 1e-7f) << "fade-in must rise, curve " << curve;
            ASSERT_GE (out.getSample (0, i - 1), out.getSample (0, i) - 1e-7f) << "fade-out must fall, curve " << curve;
        }
    }
}

TEST (CropWithFades, WindowAtTheVeryEndAndTinySources)
{
    auto source = ones (1, 1000);
    // A marker at 998 shows where the end window starts.
    source.setSample (0, 998, 0.5f);
    // With start and end both at 1.0 the window widens to the last two samples, the first of them
    // the marker.
    const auto end = ConvolverEngine::cropWithFades (source, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f);
    ASSERT_EQ (end.getNumSamples(), 2);
    EXPECT_EQ (end.getSample (0, 0), 0.5f);

    auto single = ones (2, 1);
    single.setSample (0, 0, 0.25f);
    // A one-sample source keeps its single sample whatever the fades.
    const auto one = ConvolverEngine::cropWithFades (single, 1.0f, 1.0f, 0.5f, 0.3f, 0.5f, 0.7f);
    ASSERT_EQ (one.getNumSamples(), 1);

    // An empty source yields an empty buffer.
    const auto none = ConvolverEngine::cropWithFades (juce::AudioBuffer<float> (2, 0), 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (none.getNumSamples(), 0);
}
} // namespace
