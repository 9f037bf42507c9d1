#include "ProcessorTestSupport.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using namespace tolvane::test;

/** Normalised values given to named parameters before the processor is prepared, and the level
    of the impulse fed in. */
struct Settings
{
    const char* description;
    float impulseLevel;
    std::vector<std::pair<const char*, float>> values;
};

/** Every parameter that sets a frequency or a gain of a filter at one end of its range or the
    other, with the HQ and equaliser stages in. The short decay keeps the spring's own tail out of
    the fourth second, which with every band boosted would still be ringing there. */
std::vector<std::pair<const char*, float>> filtersAt (float frequencies, float gains)
{
    return { { "Input LP", frequencies },       { "Input HP", frequencies },     { "Emphasis", gains },
             { "Bass Frequency", frequencies }, { "Bass Gain", gains },          { "Mid Frequency", frequencies },
             { "Mid Gain", gains },             { "Mid Q", frequencies },        { "Treble Frequency", frequencies },
             { "Treble Gain", gains },          { "Stereo Width", frequencies }, { "EQ Enable", 1.0f },
             { "HQ", 1.0f },                    { "Decay", 0.0f } };
}

const std::vector<Settings>& settingsTable()
{
    // With every gain at its top the chain adds up to some 50 dB at the top of the band: a full-scale
    // impulse would rightly leave it louder than full scale, so those settings get one at -20 dBFS.
    static const std::vector<Settings> table {
        { "defaults", 1.0f, {} },
        { "every filter at its lowest", 1.0f, filtersAt (0.0f, 0.0f) },
        { "every filter at its highest", 0.1f, filtersAt (1.0f, 1.0f) },
        { "lowest frequencies, highest gains", 0.1f, filtersAt (0.0f, 1.0f) },
        { "highest frequencies, lowest gains", 1.0f, filtersAt (1.0f, 0.0f) },
    };
    return table;
}

class EveryHostRate : public ProcessorTest, public ::testing::WithParamInterface<double>
{
};

// A host may run the plug-in at any of these rates: whatever the settings, an impulse rings out
// instead of building up, and the chain never reaches full scale on it.
TEST_P (EveryHostRate, AnImpulseDiesAwayWithEveryFilterAnywhereInItsRange)
{
    const double sampleRate = GetParam();
    const int second = (int) sampleRate;
    // Large blocks keep the per-block work small at the high rates.
    const int blockSize = 2048;

    for (const auto& settings : settingsTable())
    {
        auto processor = makePrepared (sampleRate, blockSize, 2, 2, [&settings] (TolvaneAudioProcessor& p)
        {
            // The noise recording would fill the fourth second on its own, and the dry path
            // would put the impulse itself at full scale.
            setParameter (p, "Noise", 0.0f);
            setParameter (p, "Dry", 0.0f);

            for (const auto& [name, value] : settings.values)
                setParameter (p, name, value);

            p.setNonRealtime (true);
        });

        auto impulse = makeImpulse (2, 4 * second);
        impulse.applyGain (settings.impulseLevel);
        const auto output = render (*processor, impulse, blockSize);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto range = output.findMinMax (channel, 0, output.getNumSamples());
            const float peak = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
            const float fourthSecond = rms (output, channel, 3 * second, second);

            EXPECT_LT (peak, 1.0f) << settings.description << ", channel " << channel;
            EXPECT_LT (fourthSecond, 0.001f) << settings.description << ", channel " << channel << ": "
                                             << juce::Decibels::gainToDecibels (fourthSecond) << " dBFS";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Processor, EveryHostRate,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0,
                                             88200.0, 96000.0, 192000.0, 384000.0),
                          [] (const ::testing::TestParamInfo<double>& rate) { return std::to_string ((int) rate.param) + "Hz"; });
} // namespace
