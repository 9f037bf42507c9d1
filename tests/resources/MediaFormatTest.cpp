// Every embedded file decodes with JUCE's own readers into the format its role needs.

#include "EmbeddedMedia.h"

#include "resources/EmbeddedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <complex>
#include <set>

namespace
{
using tolvane::test::decodeEmbeddedAudio;
using tolvane::test::decodeEmbeddedImage;
using tolvane::test::embeddedBytes;

// The header facts one embedded recording must have, checked by expectAudioFacts.
struct AudioFacts
{
    const char* name;
    int channels;
    double sampleRate;
    int bits;
    juce::int64 frames;   // 0: any length
};

// Decodes with maxFrames 0, so only the reader's header facts are taken and no samples are read.
// The rate is compared exactly, which works for the whole-number rates in the tables.
void expectAudioFacts (const AudioFacts& expected)
{
    SCOPED_TRACE (expected.name);
    const auto audio = decodeEmbeddedAudio (expected.name, 0);
    ASSERT_TRUE (audio.has_value());
    EXPECT_EQ (audio->channels, expected.channels);
    EXPECT_EQ (audio->sampleRate, expected.sampleRate);

    EXPECT_EQ (audio->bitsPerSample, expected.bits);

    // A table value of 0 means any length above zero is accepted.
    if (expected.frames != 0)
    {
        EXPECT_EQ (audio->frames, expected.frames);
    }
    else
    {
        EXPECT_GT (audio->frames, 0);
    }
}

/** The chunk identifiers of a RIFF WAVE file, checking that they tile the file exactly. */
std::vector<std::string> wavChunks (const juce::MemoryBlock& bytes)
{
    // Walks the chunks after the 12-byte RIFF/WAVE header. Each chunk is a 4-byte id and a 4-byte
    // little-endian size, followed by its data and one pad byte when the size is odd. For example,
    // a "fmt " chunk of size 16 at position 12 moves the walk to 36, and a "data" chunk of size 3
    // there moves it to 48.
    std::vector<std::string> chunks;
    const auto* data = static_cast<const char*> (bytes.getData());

    // A file that is not RIFF WAVE gives an empty list, which fails the comparison in the test.
    if (bytes.getSize() < 12 || std::string (data, 4) != "RIFF" || std::string (data + 8, 4) != "WAVE")
        return chunks;

    size_t position = 12;

    // Fewer than 8 remaining bytes cannot hold a chunk header, so the walk ends there.
    while (position + 8 <= bytes.getSize())
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (data + position + 4);
        chunks.emplace_back (data + position, 4);
        position += 8 + size + (size & 1);
    }

    // The walk must land exactly on the end of the file. A short trailing remnant or a size that
    // runs past the end adds "<bad size>", so the list comparison fails.
    if (position != bytes.getSize())
        chunks.emplace_back ("<bad size>");

    return chunks;
}

// Exact frame counts for every impulse response. The two short ones, 24 and 32 frames, are the
// lengths the spectral checks below analyse.
const AudioFacts impulseResponses[] = {
    { "Springray_wav", 1, 48000, 24, 288000 },
    { "Springray_stereo_wav", 2, 48000, 24, 288000 },
    { "Synthi_wav", 1, 48000, 24, 432000 },
    { "SuperReverb76_wav", 1, 48000, 24, 264000 },
    { "A199_wav", 1, 48000, 24, 671403 },
    { "Audition_wav", 1, 48000, 24, 168205 },
    { "EchoBox_wav", 1, 44100, 16, 44694 },
    { "GBS_wav", 1, 48000, 24, 720957 },
    { "GBS_stereo_wav", 2, 48000, 24, 719796 },
    { "GR1_stereo_wav", 2, 48000, 24, 503845 },
    { "HR12_wav", 1, 48000, 24, 480274 },
    { "HVS1_wav", 1, 48000, 24, 529363 },
    { "RA844_wav", 1, 48000, 24, 479179 },
    { "RE201_wav", 1, 48000, 24, 181548 },
    { "RE201_bright_wav", 1, 48000, 24, 278116 },
    { "REV25_wav", 1, 48000, 24, 241584 },
    { "RV1_wav", 1, 48000, 24, 192000 },
    { "SR202W_wav", 1, 48000, 24, 643282 },
    { "Meza_wav", 1, 48000, 24, 282426 },
    { "Spacexpander_wav", 1, 48000, 24, 594635 },
    { "RE200_wav", 1, 48000, 24, 298833 },
    { "Twin_wav", 1, 48000, 24, 314708 },
    { "stereoIR_wav", 2, 48000, 24, 24 },
    { "PreAmp_wav", 1, 44100, 16, 32 },
};

TEST (EmbeddedMedia, ImpulseResponsesAreIntegerPcmWavWithFormatAndDataChunksOnly)
{
    for (const auto& facts : impulseResponses)
    {
        expectAudioFacts (facts);
        const auto chunks = wavChunks (embeddedBytes (facts.name));
        // Exactly these two chunks in this order: any extra chunk or a bad tiling fails.
        EXPECT_EQ (chunks, (std::vector<std::string> { "fmt ", "data" })) << facts.name;
    }
}

// All noise recordings must be 16-bit; a frame count of 0 lets each have any length.
const AudioFacts noiseRecordings[] = {
    { "SuperReverb76_noise_flac", 1, 44100, 16, 0 }, { "A199_noise_flac", 1, 44100, 16, 0 },
    { "Audition_noise_flac", 1, 44100, 16, 0 },      { "EchoBox_noise_flac", 1, 44100, 16, 0 },
    { "GBS_noise_flac", 1, 44100, 16, 0 },           { "GR1_noise_flac", 2, 44100, 16, 0 },
    { "HR12_noise_flac", 1, 44100, 16, 0 },          { "HVS1_noise_flac", 1, 44100, 16, 0 },
    { "Meza_noise_flac", 1, 44100, 16, 0 },          { "RA844_noise_flac", 1, 44100, 16, 0 },
    { "RE200_noise_flac", 1, 44100, 16, 0 },         { "RE201_noise_flac", 1, 44100, 16, 0 },
    { "REV25_noise_flac", 1, 44100, 16, 0 },         { "RV1_noise_flac", 1, 44100, 16, 0 },
    { "Spacexpander_noise_flac", 1, 48000, 16, 0 },  { "SR202W_noise_flac", 1, 44100, 16, 0 },
    { "Twin_noise_flac", 1, 44100, 16, 0 },
};

TEST (EmbeddedMedia, NoiseRecordingsAreSixteenBitFlac)
{
    for (const auto& facts : noiseRecordings)
        expectAudioFacts (facts);
}

TEST (EmbeddedMedia, NoiseRecordingsLoopWithoutAClick)
{
    // The player wraps from the last frame to the first without a crossfade: that step must
    // look like any other step of the noise.
    for (const auto& facts : noiseRecordings)
    {
        SCOPED_TRACE (facts.name);
        // Decoded in full, since the wrap runs from the very last frame to the first.
        const auto audio = decodeEmbeddedAudio (facts.name);
        ASSERT_TRUE (audio.has_value());
        const auto& samples = audio->samples;
        const auto frames = samples.getNumSamples();
        // More than one second of audio, so the step statistics rest on many samples.
        ASSERT_GT (frames, audio->sampleRate);
        // Only channel 0 is checked for silence.
        EXPECT_GT (samples.getRMSLevel (0, 0, frames), 1.0e-5f) << "silent";

        for (int c = 0; c < samples.getNumChannels(); ++c)
        {
            double sumOfSquaredSteps = 0.0;

            for (int i = 1; i < frames; ++i)
                sumOfSquaredSteps += juce::square ((double) samples.getSample (c, i) - samples.getSample (c, i - 1));

            // The RMS of the differences between neighbouring samples over the whole channel.
            const auto typicalStep = std::sqrt (sumOfSquaredSteps / (frames - 1));
            const auto wrapStep = std::abs ((double) samples.getSample (c, 0) - samples.getSample (c, frames - 1));
            // The wrap step may be up to four typical steps plus one 16-bit quantisation step. For
            // example, a typical step of 0.01 allows a wrap below about 0.04003.
            EXPECT_LT (wrapStep, 4.0 * typicalStep + 1.0 / 32768.0) << "channel " << c;
        }
    }
}

TEST (EmbeddedMedia, SlapsAreShortDistinctMonoOggVorbis)
{
    const char* slaps[] = { "Slap1_ogg", "Slap2_ogg", "Slap3_ogg", "Slap4_ogg", "Slap5_ogg", "Slap6_ogg" };
    std::set<juce::int64> lengths;

    for (auto* name : slaps)
    {
        SCOPED_TRACE (name);
        const auto audio = decodeEmbeddedAudio (name);
        ASSERT_TRUE (audio.has_value());
        EXPECT_EQ (audio->channels, 1);
        EXPECT_EQ (audio->sampleRate, 44100.0);
        // 7776 to 9362 frames, about 0.18 to 0.21 seconds at 44100 Hz.
        EXPECT_GE (audio->frames, 7776);
        EXPECT_LE (audio->frames, 9362);
        // The peak within the first 2000 frames must exceed 0.1.
        EXPECT_GT (audio->samples.getMagnitude (0, 0, 2000), 0.1f) << "the knock starts at once";
        lengths.insert (audio->frames);
    }

    // Six entries in the set means no two slaps have the same length.
    EXPECT_EQ (lengths.size(), 6u);
}

// Evaluates the response's discrete-time Fourier transform at one frequency as the sum of
// x[n]·e^(−j2πfn/fs) and returns its magnitude in dB. The 1e-12 keeps log10 away from zero. For
// example, a unit impulse at n = 0 sums to 1, which is 0 dB at every frequency.
double magnitudeDbAt (const float* response, int length, double frequency, double sampleRate)
{
    std::complex<double> sum;

    for (int n = 0; n < length; ++n)
        sum += (double) response[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * n / sampleRate);

    return 20.0 * std::log10 (std::abs (sum) + 1.0e-12);
}

TEST (EmbeddedMedia, AuxiliaryResponsesColourOnlyGently)
{
    // The width stage blends two nearly flat, mutually unrelated responses; the high-quality
    // stage colours with a short, gentle response.
    const auto stereo = decodeEmbeddedAudio ("stereoIR_wav");
    ASSERT_TRUE (stereo.has_value());
    const auto* left = stereo->samples.getReadPointer (0);
    const auto* right = stereo->samples.getReadPointer (1);
    double lr = 0.0, ll = 0.0, rr = 0.0;

    for (int i = 0; i < 24; ++i)
    {
        lr += (double) left[i] * right[i];
        ll += (double) left[i] * left[i];
        rr += (double) right[i] * right[i];
    }

    // The normalised correlation of the two 24-frame channels at zero lag: 1 means the same shape
    // and 0 means unrelated. Its size must stay below 0.5.
    EXPECT_LT (std::abs (lr) / std::sqrt (ll * rr), 0.5);

    for (int c = 0; c < 2; ++c)
    {
        // Each channel's level at 1 kHz is the reference its 2, 4, 8 and 16 kHz levels must stay
        // within 6 dB of.
        const auto reference = magnitudeDbAt (stereo->samples.getReadPointer (c), 24, 1000.0, 48000.0);

        for (double f : { 2000.0, 4000.0, 8000.0, 16000.0 })
            EXPECT_NEAR (magnitudeDbAt (stereo->samples.getReadPointer (c), 24, f, 48000.0), reference, 6.0) << "channel " << c << " at " << f;
    }

    const auto preAmp = decodeEmbeddedAudio ("PreAmp_wav");
    ASSERT_TRUE (preAmp.has_value());
    const auto* colour = preAmp->samples.getReadPointer (0);
    // The reference level at 200 Hz over the 32-frame response. The 2 kHz level must match it
    // within 1.5 dB, and the 15 kHz level must fall below it, but by less than 6 dB.
    const auto low = magnitudeDbAt (colour, 32, 200.0, 44100.0);

    EXPECT_NEAR (magnitudeDbAt (colour, 32, 2000.0, 44100.0), low, 1.5);
    EXPECT_LT (magnitudeDbAt (colour, 32, 15000.0, 44100.0), low);
    EXPECT_GT (magnitudeDbAt (colour, 32, 15000.0, 44100.0), low - 6.0);
}

// An image's expected size. A filmstrip stacks its frames vertically, so its height is frameHeight
// × frames.
struct ImageFacts
{
    const char* name;
    int width;
    int frameHeight;
    int frames;    // 129 for a filmstrip, 1 otherwise
};

// Filmstrip heights follow from these entries: main_knob_png is 132 × 129 = 17028 pixels tall.
const ImageFacts images[] = {
    { "lock_png", 64, 64, 1 }, { "unlock_png", 64, 64, 1 },
    { "Synthi_png", 750, 340, 1 }, { "Stacked_2_png", 750, 340, 1 }, { "Single_png", 750, 340, 1 },
    { "Honor_png", 750, 340, 1 }, { "A199_png", 750, 340, 1 }, { "Audition_png", 750, 340, 1 },
    { "EchoBox_png", 750, 340, 1 }, { "GBS_png", 750, 340, 1 }, { "GR1_png", 750, 340, 1 },
    { "Spacexpander_png", 750, 340, 1 }, { "HR12_png", 750, 340, 1 }, { "HSV1_png", 750, 340, 1 },
    { "Meza_png", 750, 340, 1 }, { "off_png", 750, 340, 1 }, { "RA844_png", 750, 340, 1 },
    { "RE200_png", 750, 340, 1 }, { "RE201_png", 750, 340, 1 }, { "REV25_png", 750, 340, 1 },
    { "RV1_png", 750, 340, 1 }, { "SR202W_png", 750, 340, 1 }, { "Twin_png", 750, 340, 1 },
    { "bell_off_2x_png", 40, 40, 1 }, { "bell_on_2x_png", 40, 40, 1 },
    { "bypass_off_2x_png", 40, 40, 1 }, { "bypass_on_2x_png", 40, 40, 1 },
    { "delete_off_2x_png", 62, 50, 1 }, { "delete_on_2x_png", 62, 50, 1 },
    { "more_off_2x_png", 40, 40, 1 }, { "more_on_2x_png", 40, 40, 1 },
    { "next_off_2x_png", 42, 24, 1 }, { "next_on_2x_png", 42, 24, 1 },
    { "panel_off_2x_png", 44, 38, 1 }, { "panel_on_2x_png", 44, 38, 1 },
    { "prev_off_2x_png", 42, 24, 1 }, { "prev_on_2x_png", 42, 24, 1 },
    { "random_off_2x_png", 62, 50, 1 }, { "random_on_2x_png", 62, 50, 1 },
    { "save_off_2x_png", 62, 50, 1 }, { "save_on_2x_png", 62, 50, 1 },
    { "back_off_png", 46, 46, 1 }, { "back_on_png", 46, 46, 1 },
    { "background_2x_png", 2060, 1000, 1 },
    { "bg_switch_off_png", 78, 44, 1 }, { "bg_switch_on_png", 78, 44, 1 },
    { "editbypass_off_png", 38, 38, 1 }, { "editbypass_on_png", 38, 38, 1 },
    { "close_off_png", 38, 38, 1 }, { "close_on_png", 38, 38, 1 },
    { "closebig_off_png", 46, 46, 1 }, { "closebig_on_png", 46, 46, 1 },
    { "edit_off_png", 46, 46, 1 }, { "edit_on_png", 46, 46, 1 },
    { "eq_large_png", 108, 108, 129 }, { "eq_small_png", 96, 96, 129 },
    { "forward_off_png", 46, 46, 1 }, { "forward_on_png", 46, 46, 1 },
    { "green_cover_png", 6, 36, 1 },
    { "green_left_png", 200, 44, 129 }, { "green_right_png", 200, 44, 129 },
    { "main_knob_png", 132, 132, 129 },
    { "mainbox_switch_off_png", 78, 42, 1 }, { "mainbox_switch_on_png", 78, 42, 1 },
    { "more_off_png", 46, 46, 1 }, { "more_on_png", 46, 46, 1 },
    { "orange_knob_png", 60, 60, 129 }, { "orange_knob_2_png", 48, 48, 129 },
    { "vu_png", 380, 216, 129 },
    { "AppIcon512_png", 512, 512, 1 }, { "AppIcon1024_png", 1024, 1024, 1 },
};

TEST (EmbeddedMedia, PicturesHaveTheirPixelSizes)
{
    for (const auto& facts : images)
    {
        SCOPED_TRACE (facts.name);
        const auto image = decodeEmbeddedImage (facts.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), facts.width);
        EXPECT_EQ (image.getHeight(), facts.frameHeight * facts.frames);
    }
}

// Compares frame a with frame b of a vertical strip pixel by pixel, where frame k starts at row k
// × frameHeight. The first differing pixel ends the search.
bool sameFrame (const juce::Image& strip, int frameHeight, int a, int b)
{
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (strip.getPixelAt (x, a * frameHeight + y) != strip.getPixelAt (x, b * frameHeight + y))
                return false;

    return true;
}

TEST (EmbeddedMedia, FilmstripFramesShowTheirValues)
{
    // Frame k shows k / 128: neighbouring frames differ, so each of the 129 is its own value.
    for (const auto& facts : images)
    {
        if (facts.frames == 1)
            continue;

        SCOPED_TRACE (facts.name);
        const auto strip = decodeEmbeddedImage (facts.name);
        ASSERT_TRUE (strip.isValid());

        // Only frame pairs 0/1, 1/2, 64/65 and 127/128 are compared, covering both ends and the
        // middle of the strip.
        for (int k : { 0, 1, 64, 127 })
            EXPECT_FALSE (sameFrame (strip, facts.frameHeight, k, k + 1)) << "frames " << k << " and " << k + 1;
    }
}

TEST (EmbeddedMedia, ButtonStatesDiffer)
{
    const std::pair<const char*, const char*> pairs[] = {
        { "bell_off_2x_png", "bell_on_2x_png" }, { "bypass_off_2x_png", "bypass_on_2x_png" },
        { "more_off_png", "more_on_png" }, { "bg_switch_off_png", "bg_switch_on_png" },
        { "mainbox_switch_off_png", "mainbox_switch_on_png" }, { "editbypass_off_png", "editbypass_on_png" },
    };

    // Compares the encoded file bytes, not decoded pixels.
    for (const auto& [off, on] : pairs)
        EXPECT_NE (embeddedBytes (off), embeddedBytes (on)) << off;
}

TEST (EmbeddedMedia, VectorIconsParseAndDrawInBlack)
{
    // Sets up JUCE's GUI subsystem for this test's scope before any drawable is created.
    const juce::ScopedJuceInitialiser_GUI gui;
    const char* icons[] = { "marrowkindlogo_svg", "chevronleft_svg", "chevronright_svg", "corner_svg", "discord_svg",
                            "download_svg", "facebook_svg", "instagram_svg", "locksolid_svg", "mehblank_svg",
                            "newspaper_svg", "settings_svg", "twitter_svg", "unlocksolid_svg", "youtube_svg" };

    for (auto* name : icons)
    {
        SCOPED_TRACE (name);
        const auto bytes = embeddedBytes (name);
        auto drawable = juce::Drawable::createFromImageData (bytes.getData(), bytes.getSize());
        ASSERT_NE (drawable, nullptr);
        // A parsed icon must also have non-empty bounds.
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());

        // The editor recolours its icons by replacing black.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colours::red));
    }
}

TEST (EmbeddedMedia, FontsAreOpenSans)
{
    for (auto* name : { "OpenSansBold_ttf", "OpenSansRegular_ttf" })
    {
        SCOPED_TRACE (name);
        const auto bytes = embeddedBytes (name);
        // Loads the font from memory and reads the family name it declares.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Open Sans");
    }
}
} // namespace
