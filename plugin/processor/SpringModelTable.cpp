// The spring-unit table and the parallel drive-character table.

#include "plugin/processor/SharedData.h"

#include "resources/EmbeddedData.h"

#include <iterator>

namespace
{
// Units whose texts are shared (0 and 8, 20 and 21) point at the same description.
const char* const description0 =
    "Used by the BBC. A feat of British ingenuity - a pair of Accutronics spring tanks housed in a length of plastic drainpipe.\n\nCirca 1970-79\n\n 6 spring" "s, 28cm / 11\"";

// Only row 1 uses this text. Row 12 has its own nearly identical string, description12, so editing
// one leaves the other as it was. Adjacent literals such as "spring" "s" are joined into one
// string at compile time.
const char* const description1 =
    "Classic Japanese Tape Echo with Reverb Tank. Although used mostly for their echo section, these units have a very distinctive and raw spring reverb sound.\n\nReleased in 1974\n\n2 spring" "s 15.5cm / 6.10\"\n1 spring 12.7cm / 5\"";

const char* const description2 =
    "Solid-state reverberation amplifier. Originally designed to add reverb to home stereos, this unit was modded to be \"studio-ready\". Used by many artists as the \"secret weapon\" to add depth and character to vocals.\n\nReleased in 1971\n\n2 spring" "s, 14.5cm / 5.70\"";

const char* const description3 =
    "Vintage Japanese spring reverb. As per their Owner's Manual, a \"superior System Selector Unit\", branded as \"Echo Unit\".\n\nDating from the late 60s or early 70s\n\n2 spring" "s, 28cm / 11\"";

const char* const description4 =
    "Modern eurorack spring reverb module.\n\n3 spring" "s, 8cm / 3.15\"";

const char* const description5 =
    "Vintage Japanese spring reverb. Also rebranded as AM-534.\n\nFrom the 70s\n\n1 spring, 15.2cm / 6\"";

const char* const description6 =
    "Very small, battery powered, solid-state reverberation amplifier. This one is an OEM version as the unit was often rebranded by several companies.\n\nFrom the late 70s or early 80s\n\n1 spring, 8.5cm / 3.34\"";

const char* const description7 =
    "A small guitar head amplifier, very noisy, and with a\n very basic spring reverb.\n\nReleased 1975\n\n1 spring, 15.2cm / 6\"";

const char* const description9 =
    "Classic American Spring Reverb. Re-capped and serviced for a cleaner sound. \n\nCirca 1970-79\n\n 3 spring" "s, 28cm / 11\"";

const char* const description10 =
    "Probably the smallest spring reverb ever.\n Due to the tiny spring, this unit sounds more\n like a boomy echo than a spring reverb. \n\nCirca 1970-79\n\n 1 spring, 5cm / 2\"";

const char* const description11 =
    "Germanium-powered spring reverb made for vintage Stereos/Tuners.\nMade in Germany but with a USA reverb tank.\n\nReleased in 1964\n\n 2 spring" "s, 14cm / 5.5\"";

const char* const description12 =
    "Classic Japanese Tape Echo with Reverb Tank.\nAlthough used mostly for their echo section, these units have a very distinctive and raw spring reverb sound.\n\nReleased in 1974\n\n2 spring" "s 15.5cm / 6.10\"\n1 spring 12.7cm / 5\"";

const char* const description13 =
    "Classic Japanese Tape Echo with Reverb Tank.\nPrecursor of the legendary RE-201 Space Echo.\n\nReleased in 1973\n\n2 spring" "s 15.5cm / 6.10\"\n1 spring 12.7cm / 5\"";

const char* const description14 =
    "Classic American Guitar Amplifier.\n\nReleased in 1985";

const char* const description15 =
    "Classic American Guitar Amplifier.\n\nReleased in 1999";

const char* const description16 =
    "Iconic spring reverb made in the USA, with RCA/Sylvania valves and a Gibbs reverb tank.\n\nReleased in 1960\n\n2 spring" "s, 35.5cm / 14\"";

const char* const description17 =
    "Compact rack-mount Japanese spring reverb with a great warm, vintage sound.\n\nThe L and R channels are fed into two separate tanks independently.\n\nReleased in 1985\n\n4 spring" "s, 29cm / 11.4\"";

const char* const description18 =
    "Compact rack-mount Japanese spring reverb with a great warm, vintage sound.\n\nThe L and R channels are summed together, and fed into two tanks with the L channel phase inverted, like the original unit.\n\nReleased in 1985\n\n4 spring" "s, 29cm / 11.4\"";

const char* const description19 =
    "Very rare German 4-channel tube amplifier with built-in reverberation.\n\nCirca 1970-79\n\n2 spring" "s, 29cm / 11.4\"";

// There is no description21: rows 20 and 21 both point here, as rows 0 and 8 both use
// description0.
const char* const description20 =
    "Modern Spring Reverb Tank\n\n3 spring" "s, 28cm / 11\"";

const char* const description22 =
    "Vintage Synthi AKS Spring Reverb Tank\nFrom Velmire's Studio\n\n2 spring" "s, ~24cm / 9.5\"";

// One table row, with fields in the order of the braces in modelRows. makeModel turns it into a
// SpringModel; the byte counts are int here and are widened to int64 there.
struct ModelRow
{
    // Copied into SpringModel::name. buildSpringTypeNames lists these names, in row order, as the
    // spring-type choices.
    const char* name;
    // Together with plural, this builds springCountText. For example, 6 and true give "6 Springs",
    // and 1 and false give "1 Spring".
    int springCount;
    bool plural;
    // The processor's constructor copies each unit's value into modelToneFrequencies at the unit's
    // index.
    float toneFrequency;
    // A linear gain. Rows 0 and 8 share a noise recording and a picture, yet row 8 uses 1.5
    // against row 0's 1.0.
    float outputGain;
    // Pointers into the embedded data, each followed by its byte count. Rows may share a
    // recording: rows 17 and 18 share all three, and rows 20 and 21 take row 4's noise recording.
    const char* impulseData;
    int impulseSize;
    const char* noiseData;
    int noiseSize;
    const char* pictureData;
    int pictureSize;
    // Passed to SpringModel without change.
    double waveformDisplayGain;
    // With SpringModel's meanings, row 0's 0.098127425 cuts a 100000-sample response to a window
    // of about 9813 samples. Its fade-out length of 0.58199185 then fades the last 5711 or so of
    // those samples.
    float shortDecayLength;
    float shortDecayFadeOutLength;
    float shortDecayFadeOutCurve;
    // Assigned into a juce::String by makeModel.
    const char* description;
};

// A row's position is its model index. That index is what getSelectedModelIndex returns for
// "Spring Type", what stereoSumModelIndex (18) names, and what pairs the row with driveRows. The
// static_asserts check only the counts, so reordering rows silently moves these pairings.
const ModelRow modelRows[] = {
    { "GBS (mono)", 6, true, 2200.0f, 1.0f,
      EmbeddedData::GBS_wav, EmbeddedData::GBS_wavSize,
      EmbeddedData::GBS_noise_flac, EmbeddedData::GBS_noise_flacSize,
      EmbeddedData::GBS_png, EmbeddedData::GBS_pngSize,
      12.0, 0.098127425f, 0.58199185f, 0.515122f, description0 },
    { "RE-201 (dark)", 3, true, 1700.0f, 0.95f,
      EmbeddedData::RE201_wav, EmbeddedData::RE201_wavSize,
      EmbeddedData::RE201_noise_flac, EmbeddedData::RE201_noise_flacSize,
      EmbeddedData::RE201_png, EmbeddedData::RE201_pngSize,
      9.0, 0.31700245f, 0.53692937f, 0.515122f, description1 },
    { "SR-202W", 2, true, 2200.0f, 0.98f,
      EmbeddedData::SR202W_wav, EmbeddedData::SR202W_wavSize,
      EmbeddedData::SR202W_noise_flac, EmbeddedData::SR202W_noise_flacSize,
      EmbeddedData::SR202W_png, EmbeddedData::SR202W_pngSize,
      8.0, 0.12387744f, 0.7397106f, 0.5473095f, description2 },
    { "HR-12", 2, true, 1700.0f, 1.3f,
      EmbeddedData::HR12_wav, EmbeddedData::HR12_wavSize,
      EmbeddedData::HR12_noise_flac, EmbeddedData::HR12_noise_flacSize,
      EmbeddedData::HR12_png, EmbeddedData::HR12_pngSize,
      15.0, 0.16893996f, 0.7107419f, 0.527997f, description3 },
    { "A-199", 3, true, 2300.0f, 1.0f,
      EmbeddedData::A199_wav, EmbeddedData::A199_wavSize,
      EmbeddedData::A199_noise_flac, EmbeddedData::A199_noise_flacSize,
      EmbeddedData::A199_png, EmbeddedData::A199_pngSize,
      15.5, 0.10621874f, 0.65924186f, 0.50026923f, description4 },
    { "REV-25", 1, false, 2150.0f, 1.0f,
      EmbeddedData::REV25_wav, EmbeddedData::REV25_wavSize,
      EmbeddedData::REV25_noise_flac, EmbeddedData::REV25_noise_flacSize,
      EmbeddedData::REV25_png, EmbeddedData::REV25_pngSize,
      7.0, 0.2494087f, 0.54336685f, 0.527997f, description5 },
    { "RA-844", 1, false, 2400.0f, 1.0f,
      EmbeddedData::RA844_wav, EmbeddedData::RA844_wavSize,
      EmbeddedData::RA844_noise_flac, EmbeddedData::RA844_noise_flacSize,
      EmbeddedData::RA844_png, EmbeddedData::RA844_pngSize,
      7.0, 0.2880337f, 0.83627313f, 0.6631846f, description6 },
    { "Audition", 1, false, 2000.0f, 1.0f,
      EmbeddedData::Audition_wav, EmbeddedData::Audition_wavSize,
      EmbeddedData::Audition_noise_flac, EmbeddedData::Audition_noise_flacSize,
      EmbeddedData::Audition_png, EmbeddedData::Audition_pngSize,
      7.0, 0.32912493f, 0.6334919f, 0.490487f, description7 },
    { "GBS (stereo)", 6, true, 2200.0f, 1.5f,
      EmbeddedData::GBS_stereo_wav, EmbeddedData::GBS_stereo_wavSize,
      EmbeddedData::GBS_noise_flac, EmbeddedData::GBS_noise_flacSize,
      EmbeddedData::GBS_png, EmbeddedData::GBS_pngSize,
      12.0, 0.098127425f, 0.58199185f, 0.515122f, description0 },
    { "RV-1", 3, true, 2100.0f, 1.0f,
      EmbeddedData::RV1_wav, EmbeddedData::RV1_wavSize,
      EmbeddedData::RV1_noise_flac, EmbeddedData::RV1_noise_flacSize,
      EmbeddedData::RV1_png, EmbeddedData::RV1_pngSize,
      12.0, 0.28987747f, 0.53692937f, 0.515122f, description9 },
    { "Echo Box", 1, false, 1800.0f, 1.0f,
      EmbeddedData::EchoBox_wav, EmbeddedData::EchoBox_wavSize,
      EmbeddedData::EchoBox_noise_flac, EmbeddedData::EchoBox_noise_flacSize,
      EmbeddedData::EchoBox_png, EmbeddedData::EchoBox_pngSize,
      7.0, 0.32912493f, 0.6334919f, 0.490487f, description10 },
    { "HVS-1", 2, false, 2000.0f, 1.0f,
      EmbeddedData::HVS1_wav, EmbeddedData::HVS1_wavSize,
      EmbeddedData::HVS1_noise_flac, EmbeddedData::HVS1_noise_flacSize,
      EmbeddedData::HSV1_png, EmbeddedData::HSV1_pngSize,
      7.0, 0.32912493f, 0.6334919f, 0.490487f, description11 },
    { "RE-201 (bright)", 3, true, 1700.0f, 1.15f,
      EmbeddedData::RE201_bright_wav, EmbeddedData::RE201_bright_wavSize,
      EmbeddedData::RE201_noise_flac, EmbeddedData::RE201_noise_flacSize,
      EmbeddedData::RE201_png, EmbeddedData::RE201_pngSize,
      5.0, 0.31700245f, 0.53692937f, 0.515122f, description12 },
    { "RE-200", 3, true, 1700.0f, 1.15f,
      EmbeddedData::RE200_wav, EmbeddedData::RE200_wavSize,
      EmbeddedData::RE200_noise_flac, EmbeddedData::RE200_noise_flacSize,
      EmbeddedData::RE200_png, EmbeddedData::RE200_pngSize,
      6.0, 0.31700245f, 0.53692937f, 0.515122f, description13 },
    { "Twin", 3, true, 1700.0f, 1.19f,
      EmbeddedData::Twin_wav, EmbeddedData::Twin_wavSize,
      EmbeddedData::Twin_noise_flac, EmbeddedData::Twin_noise_flacSize,
      EmbeddedData::Twin_png, EmbeddedData::Twin_pngSize,
      6.5, 0.31700245f, 0.53692937f, 0.515122f, description14 },
    { "Meza", 3, true, 1700.0f, 1.15f,
      EmbeddedData::Meza_wav, EmbeddedData::Meza_wavSize,
      EmbeddedData::Meza_noise_flac, EmbeddedData::Meza_noise_flacSize,
      EmbeddedData::Meza_png, EmbeddedData::Meza_pngSize,
      6.5, 0.31700245f, 0.53692937f, 0.515122f, description15 },
    { "Spacexpander", 2, true, 2000.0f, 0.9f,
      EmbeddedData::Spacexpander_wav, EmbeddedData::Spacexpander_wavSize,
      EmbeddedData::Spacexpander_noise_flac, EmbeddedData::Spacexpander_noise_flacSize,
      EmbeddedData::Spacexpander_png, EmbeddedData::Spacexpander_pngSize,
      4.5, 0.31700245f, 0.53692937f, 0.515122f, description16 },
    { "GR-1 (stereo mod)", 4, true, 1900.0f, 0.9f,
      EmbeddedData::GR1_stereo_wav, EmbeddedData::GR1_stereo_wavSize,
      EmbeddedData::GR1_noise_flac, EmbeddedData::GR1_noise_flacSize,
      EmbeddedData::GR1_png, EmbeddedData::GR1_pngSize,
      4.5, 0.31700245f, 0.53692937f, 0.515122f, description17 },
    { "GR-1 (stereo sum)", 4, true, 1900.0f, 0.9f,
      EmbeddedData::GR1_stereo_wav, EmbeddedData::GR1_stereo_wavSize,
      EmbeddedData::GR1_noise_flac, EmbeddedData::GR1_noise_flacSize,
      EmbeddedData::GR1_png, EmbeddedData::GR1_pngSize,
      4.5, 0.31700245f, 0.53692937f, 0.515122f, description18 },
    { "SuperReverb 76", 2, true, 1900.0f, 0.9f,
      EmbeddedData::SuperReverb76_wav, EmbeddedData::SuperReverb76_wavSize,
      EmbeddedData::SuperReverb76_noise_flac, EmbeddedData::SuperReverb76_noise_flacSize,
      EmbeddedData::Honor_png, EmbeddedData::Honor_pngSize,
      2.5, 0.31700245f, 0.53692937f, 0.515122f, description19 },
    { "Springray (mono)", 3, true, 2200.0f, 0.85f,
      EmbeddedData::Springray_wav, EmbeddedData::Springray_wavSize,
      EmbeddedData::A199_noise_flac, EmbeddedData::A199_noise_flacSize,
      EmbeddedData::Single_png, EmbeddedData::Single_pngSize,
      1.5, 0.31700245f, 0.53692937f, 0.515122f, description20 },
    { "Springray (Stereo)", 3, true, 2200.0f, 0.85f,
      EmbeddedData::Springray_stereo_wav, EmbeddedData::Springray_stereo_wavSize,
      EmbeddedData::A199_noise_flac, EmbeddedData::A199_noise_flacSize,
      EmbeddedData::Stacked_2_png, EmbeddedData::Stacked_2_pngSize,
      1.5, 0.31700245f, 0.53692937f, 0.515122f, description20 },
    { "Synthi", 2, true, 1700.0f, 0.9f,
      EmbeddedData::Synthi_wav, EmbeddedData::Synthi_wavSize,
      EmbeddedData::GR1_noise_flac, EmbeddedData::GR1_noise_flacSize,
      EmbeddedData::Synthi_png, EmbeddedData::Synthi_pngSize,
      1.5, 0.31700245f, 0.53692937f, 0.515122f, description22 },
};

// Curve types A and B, amounts A and B, mix, level, parallel. The type 99 of rows 5 and 9 is
// kept as it is: the drive shaper decides what a type outside its range means.
const SpringDriveSettings driveRows[] = {
    { 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },
    { 0, 1, 0.47f, 0.19f, 0.49f, 1.0f, true },
    { 0, 2, 0.5f, 0.61f, 0.84f, 0.92f, true },
    { 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false },
    { 2, 99, 0.83f, 0.27f, 0.0f, 1.0f, false },
    { 0, 5, 0.25f, 0.59f, 0.93f, 1.0f, true },
    { 4, 0, 0.35f, 0.05f, 0.54f, 1.0f, false },
    { 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },
    { 2, 99, 0.83f, 0.27f, 0.0f, 1.0f, false },
    { 4, 0, 0.37f, 0.05f, 0.54f, 1.0f, false },
    { 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false },
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
};

// The drive row for the "off" index that follows the units.
const SpringDriveSettings offDriveRow { 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false };

// Copies one row field by field into a SpringModel and builds its spring-count text. The texts
// become juce::Strings, while the data pointers are kept as they are, aimed at the embedded data.
SpringModel makeModel (const ModelRow& row)
{
    SpringModel model;
    model.name = row.name;
    // For row 2: 2 and true give "2" + " Spring" + "s", which is "2 Springs".
    model.springCountText = juce::String (row.springCount) + " Spring" + (row.plural ? "s" : "");
    model.description = row.description;
    model.toneFrequency = row.toneFrequency;
    model.outputGain = row.outputGain;
    // The int sizes widen to juce::int64 here with no change of value.
    model.impulseData = row.impulseData;
    model.impulseSize = row.impulseSize;
    model.noiseData = row.noiseData;
    model.noiseSize = row.noiseSize;
    model.pictureData = row.pictureData;
    model.pictureSize = row.pictureSize;
    model.waveformDisplayGain = row.waveformDisplayGain;
    model.shortDecayLength = row.shortDecayLength;
    model.shortDecayFadeOutLength = row.shortDecayFadeOutLength;
    model.shortDecayFadeOutCurve = row.shortDecayFadeOutCurve;
    return model;
}
} // namespace

// Adding or removing a unit fails to compile until SharedData::numModelPictures matches the new
// row count.
static_assert (std::size (modelRows) == SharedData::numModelPictures);
// Every unit needs exactly one drive row, matched by index.
static_assert (std::size (driveRows) == std::size (modelRows));

// Rebuilds both arrays from the tables. Afterwards springModels holds the 23 units and
// driveSettings holds 24 entries, because one off row follows the units.
void SharedData::buildSpringModels()
{
    // clearQuick empties the arrays but keeps their storage, so a second call rebuilds them
    // instead of appending duplicates.
    springModels.clearQuick();
    driveSettings.clearQuick();

    // One pass fills both arrays, so springModels[i] and driveSettings[i] always describe the same
    // unit.
    for (size_t row = 0; row < std::size (modelRows); ++row)
    {
        springModels.add (makeModel (modelRows[row]));
        driveSettings.add (driveRows[row]);
    }

    // Appended after the loop, so it lands at index modelCount. That is the index
    // getSelectedModelIndex returns when no unit is selected, and it still finds a drive row here.
    driveSettings.add (offDriveRow);
    // Taken from the filled array, so it is 23. driveSettings holds one more entry than this.
    modelCount = springModels.size();
}
