/*
 * Checks the generated table of embedded resources: its 135 entries, how each resource name
 * follows from its file name, the order of the families of files, and the two lookups.
 * findResource is expected to return the array and set the size for a resource name, to set the
 * size to 0 and return null on any miss, and to accept a different name with a colliding hash.
 * findFileName is expected to accept only exact resource names.
 */
#include "resources/EmbeddedData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
// Builds the expected resource name by dropping every '-' and turning every '.' into '_'. For
// example, "GR-1_stereo.wav" gives "GR1_stereo_wav" and "OpenSans-Bold.ttf" gives
// "OpenSansBold_ttf".
std::string resourceNameOf (std::string fileName)
{
    std::string name;

    for (auto c : fileName)
        if (c != '-')
            name += (c == '.' ? '_' : c);

    return name;
}

TEST (EmbeddedData, ListsEveryFileOnceWithItsDerivedName)
{
    // Asserted first, so the loop below and the set-size check both rest on the known count.
    ASSERT_EQ (EmbeddedData::namedResourceListSize, 135);
    std::set<std::string> names;

    for (int i = 0; i < EmbeddedData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (EmbeddedData::fileNames[i]);
        EXPECT_EQ (EmbeddedData::resourceNames[i], resourceNameOf (EmbeddedData::fileNames[i]));
        names.insert (EmbeddedData::resourceNames[i]);
    }

    // A set keeps each name once, so 135 here means no two entries share a resource name.
    EXPECT_EQ (names.size(), 135u);
}

TEST (EmbeddedData, KeepsTheFamiliesInTheirOrder)
{
    // Index and name pairs at the borders of the families of files; reordering the table moves at
    // least one of them.
    const std::pair<int, const char*> landmarks[] = {
        { 0, "OpenSansBold_ttf" }, { 1, "OpenSansRegular_ttf" }, { 2, "lock_png" }, { 4, "marrowkindlogo_svg" },
        { 19, "Synthi_png" }, { 40, "bell_off_2x_png" }, { 41, "bell_on_2x_png" }, { 58, "back_off_png" },
        { 85, "vu_png" }, { 86, "SuperReverb76_noise_flac" }, { 103, "Springray_wav" }, { 124, "Twin_wav" },
        { 125, "Slap1_ogg" }, { 131, "stereoIR_wav" }, { 132, "PreAmp_wav" }, { 134, "AppIcon1024_png" },
    };

    for (const auto& [index, name] : landmarks)
        EXPECT_STREQ (EmbeddedData::resourceNames[index], name) << "at index " << index;
}

TEST (EmbeddedData, EveryResourceIsFoundWithItsSizeAndEndsInAZeroByte)
{
    for (int i = 0; i < EmbeddedData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (EmbeddedData::resourceNames[i]);
        int size = -1;
        const auto* data = EmbeddedData::findResource (EmbeddedData::resourceNames[i], size);
        ASSERT_NE (data, nullptr);
        EXPECT_GT (size, 0);
        // The byte just past the reported size must be readable and zero.
        EXPECT_EQ (data[size], 0);
    }
}

TEST (EmbeddedData, FindResourceGivesTheArrayAndItsSizeByName)
{
    int size = 0;
    const auto* data = EmbeddedData::findResource ("GBS_wav", size);

    EXPECT_EQ (data, EmbeddedData::GBS_wav);
    EXPECT_EQ (size, EmbeddedData::GBS_wavSize);
    EXPECT_EQ (std::memcmp (data, "RIFF", 4), 0);
}

TEST (EmbeddedData, FindResourceRejectsFileNamesEmptyTextAndNull)
{
    // A file name, empty text, null, a name one character short and a name one character too long
    // must all miss.
    for (const char* name : { "GBS.wav", "", static_cast<const char*> (nullptr), "GBS_wa", "GBS_wavx" })
    {
        SCOPED_TRACE (name == nullptr ? "null" : name);
        // Seeded with a non-zero value, so the check below proves that a miss writes 0 into size.
        int size = 42;
        EXPECT_EQ (EmbeddedData::findResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedData, FindResourceMatchesByHashOnly)
{
    // 'F' * 31 + 'a' == 'G' * 31 + 'B': the same 32-bit hash as "GBS_wav".
    int size = 0;
    // The lookup returns the GBS_wav array and size for a name it was never given.
    EXPECT_EQ (EmbeddedData::findResource ("FaS_wav", size), EmbeddedData::GBS_wav);
    EXPECT_EQ (size, EmbeddedData::GBS_wavSize);
}

TEST (EmbeddedData, FindFileNameTakesResourceNamesOnly)
{
    EXPECT_STREQ (EmbeddedData::findFileName ("GR1_stereo_wav"), "GR-1_stereo.wav");
    EXPECT_STREQ (EmbeddedData::findFileName ("OpenSansBold_ttf"), "OpenSans-Bold.ttf");
    // The original file name is not accepted as a key.
    EXPECT_EQ (EmbeddedData::findFileName ("GR-1_stereo.wav"), nullptr);
    // The name that collides in findResource is rejected here, so this lookup compares whole
    // names.
    EXPECT_EQ (EmbeddedData::findFileName ("FaS_wav"), nullptr);
    EXPECT_EQ (EmbeddedData::findFileName (nullptr), nullptr);
}
} // namespace
