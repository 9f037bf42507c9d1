// Each impulse response must measure like a spring tank: upward chirps, echoes at the
// round-trip time, a steep drop above the transition, a decay that fills the file, and
// decorrelated channels in the stereo files.

#include "EmbeddedMedia.h"
#include "SpringAnalysis.h"
#include "SpringMeasurements.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using tolvane::test::decodeEmbeddedAudio;
using tolvane::test::rmsDb;
using tolvane::test::SpringAnalysis;

const char* const springResponses[] = {
    "Springray_wav", "Springray_stereo_wav", "Synthi_wav", "SuperReverb76_wav", "A199_wav", "Audition_wav",
    "EchoBox_wav", "GBS_wav", "GBS_stereo_wav", "GR1_stereo_wav", "HR12_wav", "HVS1_wav", "RA844_wav",
    "RE201_wav", "RE201_bright_wav", "REV25_wav", "RV1_wav", "SR202W_wav", "Meza_wav", "Spacexpander_wav",
    "RE200_wav", "Twin_wav",
};

class SpringSignature : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        auto decoded = decodeEmbeddedAudio (GetParam());
        ASSERT_TRUE (decoded.has_value());
        audio = std::move (*decoded);
    }

    SpringAnalysis analyse (int channel) const
    {
        return { audio.samples.getReadPointer (channel), audio.samples.getNumSamples(), audio.sampleRate };
    }

    tolvane::test::DecodedAudio audio;
};

const media::SpringUnitDesign& designOf (const char* resourceName)
{
    for (const auto& design : media::springUnitDesigns())
        if (tolvane::test::resourceNameFor (design.fileName) == resourceName)
            return design;

    throw std::runtime_error ("no design for " + std::string (resourceName));
}

TEST_P (SpringSignature, ArrivalsRiseFromTheLowsAndSteepenTowardsTheTransition)
{
    // Nearly flat low down, then ever steeper: the delay of a thin helix.
    const auto m = tolvane::test::measureSpringUnit (designOf (GetParam()));
    EXPECT_GT (m.lowRiseSeconds, 0.0);
    EXPECT_GT (m.highRiseSeconds, 2.0 * m.lowRiseSeconds);
    EXPECT_GT (m.riseSeconds, 0.002);
}

TEST_P (SpringSignature, FirstEchoesAreDistinctChirps)
{
    EXPECT_GT (analyse (0).earlyChirpContrastDb(), 15.0);
}

TEST_P (SpringSignature, DecayLiesInTheUnitsRange)
{
    const auto& design = designOf (GetParam());
    const auto t60 = tolvane::test::t60Seconds (audio.samples.getReadPointer (0), audio.samples.getNumSamples(), audio.sampleRate);
    EXPECT_GE (t60, design.shortestDecay);
    EXPECT_LE (t60, design.longestDecay);
}

TEST_P (SpringSignature, TheEdgeSitsAtTheUnitsTransition)
{
    const auto& design = designOf (GetParam());
    const auto m = tolvane::test::measureSpringUnit (design);
    EXPECT_GT (m.bandEdgeHz, 0.85 * design.transitionHz);
    EXPECT_LT (m.bandEdgeHz, 1.2 * design.transitionHz);
}

TEST_P (SpringSignature, ASingleSpringEchoesAtItsRoundTrip)
{
    const auto m = tolvane::test::measureSpringUnit (designOf (GetParam()));

    if (m.expectedPeriods.size() != 1)
        GTEST_SKIP() << "overlaid echo trains";

    EXPECT_NEAR (m.measuredPeriods[0] / m.expectedPeriods[0], 1.0, 0.05);
    EXPECT_GT (m.periodStrengths[0], 0.3);
}

TEST_P (SpringSignature, EverySpringOfATankEchoesAtItsOwnRoundTrip)
{
    // Unlike springs overlay their own echo trains, each at its own round trip: both trains of a
    // two-spring tank must show; in larger tanks the weaker trains may hide, but not all but one.
    const auto m = tolvane::test::measureSpringUnit (designOf (GetParam()));

    if (m.expectedPeriods.size() < 2)
        GTEST_SKIP() << "one echo train";

    size_t found = 0;
    auto strongest = 0.0;

    for (size_t i = 0; i < m.expectedPeriods.size(); ++i)
    {
        if (std::abs (m.measuredPeriods[i] / m.expectedPeriods[i] - 1.0) < 0.03 && m.periodStrengths[i] > 0.1)
        {
            ++found;
            strongest = juce::jmax (strongest, m.periodStrengths[i]);
        }
    }

    EXPECT_GE (found, 2u);
    EXPECT_GT (strongest, 0.25) << "no train stands out of a plain reverb tail";
}

TEST_P (SpringSignature, EnergyFallsAwayAboveTheTransition)
{
    const auto analysis = analyse (0);
    const auto passBand = analysis.bandLevelDb (400.0, 1200.0);

    // The transition: the first band above 1.5 kHz that lies 20 dB under the pass band.
    double transition = 0.0;

    for (double f = 1500.0; f < 12000.0 && transition == 0.0; f *= 1.05)
        if (analysis.bandLevelDb (f * 0.95, f * 1.05) < passBand - 20.0)
            transition = f;

    EXPECT_GE (transition, 2000.0);
    EXPECT_LE (transition, 6000.0);
    EXPECT_LT (analysis.bandLevelDb (2.0 * transition * 0.95, 2.0 * transition * 1.05), passBand - 45.0) << "not steep";
}

TEST_P (SpringSignature, DecayFillsTheFile)
{
    const auto& samples = audio.samples;
    const auto frames = samples.getNumSamples();
    const auto window = (int) (0.02 * audio.sampleRate);

    for (int c = 0; c < audio.channels; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        const auto* x = samples.getReadPointer (c);
        auto loudest = -300.0;

        for (int start = 0; start + window < frames / 10; start += window)
            loudest = juce::jmax (loudest, rmsDb (x + start, window));

        EXPECT_GT (rmsDb (x + frames / 4, window), loudest - 70.0) << "dies too early";
        EXPECT_LT (rmsDb (x + frames - frames / 20, frames / 20), loudest - 60.0) << "still ringing at the end";
    }
}

TEST (SpringSignatureOfStereoUnits, ChannelsAreDecorrelated)
{
    for (auto* name : { "Springray_stereo_wav", "GBS_stereo_wav", "GR1_stereo_wav" })
    {
        SCOPED_TRACE (name);
        const auto audio = decodeEmbeddedAudio (name, 48000);
        ASSERT_TRUE (audio.has_value());
        ASSERT_EQ (audio->channels, 2);

        const auto* left = audio->samples.getReadPointer (0);
        const auto* right = audio->samples.getReadPointer (1);
        double lr = 0.0, ll = 0.0, rr = 0.0;

        for (int i = 0; i < audio->samples.getNumSamples(); ++i)
        {
            lr += (double) left[i] * right[i];
            ll += (double) left[i] * left[i];
            rr += (double) right[i] * right[i];
        }

        EXPECT_LT (std::abs (lr) / std::sqrt (ll * rr), 0.5);
    }
}

TEST (SpringSignatureOfOtherSounds, ADecayingNoiseBurstHasNeitherChirpNorEchoes)
{
    // What the measurements make of a plain reverb-like tail: they must not mistake it for a spring.
    constexpr double rate = 48000.0;
    std::vector<float> burst ((size_t) rate);
    juce::Random random (7);

    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.9f * (float) i / (float) rate);

    const SpringAnalysis analysis (burst.data(), (int) burst.size(), rate);
    const auto rise = analysis.firstArrivalSeconds (2000.0) - analysis.firstArrivalSeconds (200.0);
    const auto periodicity = analysis.echoPeriodicity (2.0 * analysis.firstPeakSeconds (500.0));

    EXPECT_LT (rise, 0.002);
    EXPECT_LT (periodicity.strength, 0.3);
}

TEST (SpringSignatureOfOtherSounds, APlainReverbTailShowsNoEchoTrain)
{
    // Noise dying away like a long spring, without its echoes: no round trip may stand out as far
    // as the strongest train of a spring tank does.
    constexpr double rate = 48000.0;
    std::vector<float> tail ((size_t) (2.5 * rate));
    juce::Random random (5);

    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-3.45f * (float) i / (float) rate);

    const SpringAnalysis analysis (tail.data(), (int) tail.size(), rate);

    for (auto period : { 0.015, 0.03, 0.05, 0.07 })
        EXPECT_LT (analysis.roundTripPeriodicity (period, 0.05).strength, 0.2) << period;
    EXPECT_LT (analysis.earlyChirpContrastDb(), 15.0);
}

class SpringSignatureAcrossUnits : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const auto& design : media::springUnitDesigns())
            measured.push_back (tolvane::test::measureSpringUnit (design));
    }

    static void TearDownTestSuite() { measured.clear(); }

    static inline std::vector<tolvane::test::SpringMeasurements> measured;
};

TEST_F (SpringSignatureAcrossUnits, NoTwoUnitsSoundAlike)
{
    const auto& designs = media::springUnitDesigns();

    for (size_t i = 0; i < designs.size(); ++i)
        for (size_t j = i + 1; j < designs.size(); ++j)
        {
            if (! tolvane::test::sameSpringUnit (designs[i], designs[j]))
            {
                EXPECT_GT (tolvane::test::springUnitDistance (measured[i], measured[j]), 0.6)
                    << designs[i].fileName << " and " << designs[j].fileName;
            }
        }
}

TEST_F (SpringSignatureAcrossUnits, DrumsComeOutAtAboutOneLevelThroughEveryUnit)
{
    // Switching units at their defaults must not jump in level: a short boomy unit concentrates
    // its energy where drums have theirs, a long thin one spreads it. What the engine plays is
    // the response at unit energy times the model table's output gain.
    const auto& designs = media::springUnitDesigns();
    std::vector<double> levels;

    for (const auto& m : measured)
        levels.push_back (m.defaultWetPeakDb);

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const auto median = 0.5 * (sorted[(sorted.size() - 1) / 2] + sorted[sorted.size() / 2]);

    for (size_t i = 0; i < designs.size(); ++i)
        EXPECT_NEAR (levels[i], median, 2.5) << designs[i].fileName;
}

INSTANTIATE_TEST_SUITE_P (EverySpringUnit, SpringSignature, ::testing::ValuesIn (springResponses),
                          [] (const auto& unit) { return std::string (unit.param); });
} // namespace
