#include "plugin/processor/SharedData.h"

#include "resources/EmbeddedData.h"
#include "SpringUnits.h"

#include <gtest/gtest.h>

namespace
{
struct ExpectedModel
{
    const char* name;
    const char* caption;
    float tone;
    float gain;
    const char* impulse;
    const char* noise;
    const char* picture;
    double displayGain;
    float shortLength, shortFade, shortCurve;
};

const ExpectedModel expectedModels[] = {
    { "GBS (mono)", "6 Springs", 2200, 1.0f, "GBS_wav", "GBS_noise_flac", "GBS_png", 12, 0.098127425f, 0.58199185f, 0.515122f },
    { "RE-201 (dark)", "3 Springs", 1700, 0.95f, "RE201_wav", "RE201_noise_flac", "RE201_png", 9, 0.31700245f, 0.53692937f, 0.515122f },
    { "SR-202W", "2 Springs", 2200, 0.98f, "SR202W_wav", "SR202W_noise_flac", "SR202W_png", 8, 0.12387744f, 0.7397106f, 0.5473095f },
    { "HR-12", "2 Springs", 1700, 1.3f, "HR12_wav", "HR12_noise_flac", "HR12_png", 15, 0.16893996f, 0.7107419f, 0.527997f },
    { "A-199", "3 Springs", 2300, 1.0f, "A199_wav", "A199_noise_flac", "A199_png", 15.5, 0.10621874f, 0.65924186f, 0.50026923f },
    { "REV-25", "1 Spring", 2150, 1.0f, "REV25_wav", "REV25_noise_flac", "REV25_png", 7, 0.2494087f, 0.54336685f, 0.527997f },
    { "RA-844", "1 Spring", 2400, 1.0f, "RA844_wav", "RA844_noise_flac", "RA844_png", 7, 0.2880337f, 0.83627313f, 0.6631846f },
    { "Audition", "1 Spring", 2000, 1.0f, "Audition_wav", "Audition_noise_flac", "Audition_png", 7, 0.32912493f, 0.6334919f, 0.490487f },
    { "GBS (stereo)", "6 Springs", 2200, 1.5f, "GBS_stereo_wav", "GBS_noise_flac", "GBS_png", 12, 0.098127425f, 0.58199185f, 0.515122f },
    { "RV-1", "3 Springs", 2100, 1.0f, "RV1_wav", "RV1_noise_flac", "RV1_png", 12, 0.28987747f, 0.53692937f, 0.515122f },
    { "Echo Box", "1 Spring", 1800, 1.0f, "EchoBox_wav", "EchoBox_noise_flac", "EchoBox_png", 7, 0.32912493f, 0.6334919f, 0.490487f },
    { "HVS-1", "2 Spring", 2000, 1.0f, "HVS1_wav", "HVS1_noise_flac", "HSV1_png", 7, 0.32912493f, 0.6334919f, 0.490487f },
    { "RE-201 (bright)", "3 Springs", 1700, 1.15f, "RE201_bright_wav", "RE201_noise_flac", "RE201_png", 5, 0.31700245f, 0.53692937f, 0.515122f },
    { "RE-200", "3 Springs", 1700, 1.15f, "RE200_wav", "RE200_noise_flac", "RE200_png", 6, 0.31700245f, 0.53692937f, 0.515122f },
    { "Twin", "3 Springs", 1700, 1.19f, "Twin_wav", "Twin_noise_flac", "Twin_png", 6.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "Meza", "3 Springs", 1700, 1.15f, "Meza_wav", "Meza_noise_flac", "Meza_png", 6.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "Spacexpander", "2 Springs", 2000, 0.9f, "Spacexpander_wav", "Spacexpander_noise_flac", "Spacexpander_png", 4.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "GR-1 (stereo mod)", "4 Springs", 1900, 0.9f, "GR1_stereo_wav", "GR1_noise_flac", "GR1_png", 4.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "GR-1 (stereo sum)", "4 Springs", 1900, 0.9f, "GR1_stereo_wav", "GR1_noise_flac", "GR1_png", 4.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "SuperReverb 76", "2 Springs", 1900, 0.9f, "SuperReverb76_wav", "SuperReverb76_noise_flac", "Honor_png", 2.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "Springray (mono)", "3 Springs", 2200, 0.85f, "Springray_wav", "A199_noise_flac", "Single_png", 1.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "Springray (Stereo)", "3 Springs", 2200, 0.85f, "Springray_stereo_wav", "A199_noise_flac", "Stacked_2_png", 1.5, 0.31700245f, 0.53692937f, 0.515122f },
    { "Synthi", "2 Springs", 1700, 0.9f, "Synthi_wav", "GR1_noise_flac", "Synthi_png", 1.5, 0.31700245f, 0.53692937f, 0.515122f },
};

void expectResource (const char* data, juce::int64 size, const char* resourceName)
{
    int expectedSize = 0;
    const auto* expected = EmbeddedData::findResource (resourceName, expectedSize);
    EXPECT_EQ (data, expected) << resourceName;
    EXPECT_EQ (size, expectedSize) << resourceName;
}

class SpringModelTable : public ::testing::Test
{
protected:
    std::shared_ptr<SharedData> shared = SharedData::getInstance();
};

TEST_F (SpringModelTable, HoldsEveryUnitRowAsListed)
{
    ASSERT_EQ (shared->modelCount, 23);
    ASSERT_EQ (shared->springModels.size(), 23);

    for (int row = 0; row < 23; ++row)
    {
        const auto& expected = expectedModels[row];
        const auto model = shared->springModels[row];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (model.name, expected.name);
        EXPECT_EQ (model.springCountText, expected.caption);
        EXPECT_EQ (model.toneFrequency, expected.tone);
        EXPECT_EQ (model.outputGain, expected.gain);
        expectResource (model.impulseData, model.impulseSize, expected.impulse);
        expectResource (model.noiseData, model.noiseSize, expected.noise);
        expectResource (model.pictureData, model.pictureSize, expected.picture);
        EXPECT_EQ (model.waveformDisplayGain, expected.displayGain);
        EXPECT_EQ (model.shortDecayLength, expected.shortLength);
        EXPECT_EQ (model.shortDecayFadeOutLength, expected.shortFade);
        EXPECT_EQ (model.shortDecayFadeOutCurve, expected.shortCurve);
        EXPECT_TRUE (model.description.isNotEmpty());
    }
}

TEST_F (SpringModelTable, DescriptionsKeepTheirExactText)
{
    const auto& models = shared->springModels;

    EXPECT_EQ (models[0].description, models[8].description);
    EXPECT_EQ (models[20].description, models[21].description);
    EXPECT_NE (models[1].description, models[12].description) << "row 12 breaks its first line";
    EXPECT_NE (models[17].description, models[18].description);

    EXPECT_EQ (models[0].description, "Used by the BBC. A feat of British ingenuity - a pair of Accutronics spring tanks housed in a length "
                                      "of plastic drainpipe.\n\nCirca 1970-79\n\n 6 springs, 28cm / 11\"");
    EXPECT_EQ (models[2].description, "Solid-state reverberation amplifier. Originally designed to add reverb to home stereos, this unit "
                                      "was modded to be \"studio-ready\". Used by many artists as the \"secret weapon\" to add depth and "
                                      "character to vocals.\n\nReleased in 1971\n\n2 springs, 14.5cm / 5.70\"");
    EXPECT_EQ (models[7].description, "A small guitar head amplifier, very noisy, and with a\n very basic spring reverb.\n\nReleased 1975\n\n1 spring, 15.2cm / 6\"");
    EXPECT_EQ (models[9].description, "Classic American Spring Reverb. Re-capped and serviced for a cleaner sound. \n\nCirca 1970-79\n\n 3 springs, 28cm / 11\"");
    EXPECT_EQ (models[10].description, "Probably the smallest spring reverb ever.\n Due to the tiny spring, this unit sounds more\n like a "
                                       "boomy echo than a spring reverb. \n\nCirca 1970-79\n\n 1 spring, 5cm / 2\"");
    EXPECT_EQ (models[13].description, "Classic Japanese Tape Echo with Reverb Tank.\nPrecursor of the legendary RE-201 Space Echo.\n\n"
                                       "Released in 1973\n\n2 springs 15.5cm / 6.10\"\n1 spring 12.7cm / 5\"");
    EXPECT_EQ (models[14].description, "Classic American Guitar Amplifier.\n\nReleased in 1985");
    EXPECT_EQ (models[22].description, "Vintage Synthi AKS Spring Reverb Tank\nFrom Velmire's Studio\n\n2 springs, ~24cm / 9.5\"");
}

TEST_F (SpringModelTable, RowsBeyondTheTableAreTheDefaultRecord)
{
    for (int index : { 23, 24, 31, -1 })
    {
        SCOPED_TRACE (index);
        const auto model = shared->springModels[index];
        EXPECT_TRUE (model.name.isEmpty());
        EXPECT_EQ (model.impulseData, nullptr);
        EXPECT_EQ (model.noiseData, nullptr);
        EXPECT_EQ (model.pictureData, nullptr);
        EXPECT_EQ (model.toneFrequency, 0.0f);
        EXPECT_EQ (model.outputGain, 1.0f);
        EXPECT_EQ (model.waveformDisplayGain, 1.0);
        EXPECT_EQ (model.shortDecayLength, 0.5f);
        EXPECT_EQ (model.shortDecayFadeOutLength, 0.9f);
        EXPECT_EQ (model.shortDecayFadeOutCurve, 0.7f);
    }
}

TEST_F (SpringModelTable, EveryResponsesDesignCarriesTheGainsOfTheRowsThatPlayIt)
{
    // The generator levels each response for the waveform view and balances its wet level with
    // the table's output gain in mind: a row that changes either leaves its unit off balance.
    int rowsPlayingADesign = 0;

    for (const auto& design : media::springUnitDesigns())
    {
        SCOPED_TRACE (design.fileName);
        const auto resourceName = juce::String (design.fileName).removeCharacters ("-").replaceCharacter ('.', '_');
        int size = 0;
        const auto* data = EmbeddedData::findResource (resourceName.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);

        for (int row = 0; row < shared->modelCount; ++row)
        {
            const auto model = shared->springModels[row];

            if (model.impulseData != data)
                continue;

            ++rowsPlayingADesign;
            EXPECT_EQ (model.waveformDisplayGain, design.viewGain) << model.name;
            EXPECT_FLOAT_EQ (model.outputGain, (float) design.outputGain) << model.name;
        }
    }

    EXPECT_EQ (rowsPlayingADesign, shared->modelCount);
}

struct ExpectedDrive
{
    int firstRow, lastRow;
    int typeA, typeB;
    float amountA, amountB, mix, level;
    bool parallel;
};

TEST_F (SpringModelTable, DriveTableHasOneRowPerUnitAndOneForOff)
{
    const ExpectedDrive expected[] = {
        { 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },    { 1, 1, 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },
        { 2, 2, 0, 1, 0.47f, 0.19f, 0.49f, 1.0f, true },  { 3, 3, 0, 2, 0.5f, 0.61f, 0.84f, 0.92f, true },
        { 4, 4, 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false },  { 5, 5, 2, 99, 0.83f, 0.27f, 0.0f, 1.0f, false },
        { 6, 6, 0, 5, 0.25f, 0.59f, 0.93f, 1.0f, true },  { 7, 7, 4, 0, 0.35f, 0.05f, 0.54f, 1.0f, false },
        { 8, 8, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },    { 9, 9, 2, 99, 0.83f, 0.27f, 0.0f, 1.0f, false },
        { 10, 10, 4, 0, 0.37f, 0.05f, 0.54f, 1.0f, false }, { 11, 11, 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false },
        { 12, 15, 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false }, { 16, 22, 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
        { 23, 23, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },
    };

    ASSERT_EQ (shared->driveSettings.size(), 24);

    for (const auto& rows : expected)
    {
        for (int row = rows.firstRow; row <= rows.lastRow; ++row)
        {
            SCOPED_TRACE ("drive row " + std::to_string (row));
            const auto drive = shared->driveSettings[row];
            EXPECT_EQ (drive.curveTypeA, rows.typeA);
            EXPECT_EQ (drive.curveTypeB, rows.typeB);
            EXPECT_EQ (drive.amountA, rows.amountA);
            EXPECT_EQ (drive.amountB, rows.amountB);
            EXPECT_EQ (drive.mix, rows.mix);
            EXPECT_EQ (drive.level, rows.level);
            EXPECT_EQ (drive.parallel, rows.parallel);
        }
    }
}
} // namespace
