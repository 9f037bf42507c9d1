// The SVG icons: plain generic glyphs filled in black, which the editor recolours.

#include "AudioFiles.h"
#include "MediaJob.h"

namespace media
{
namespace
{
juce::String svg (const juce::String& viewBox, const juce::String& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox + "\">\n" + body + "\n</svg>\n";
}

juce::String path (const juce::String& data, const juce::String& rule = "nonzero")
{
    return "  <path fill=\"#000000\" fill-rule=\"" + rule + "\" d=\"" + data + "\"/>";
}

juce::String padlock (bool open)
{
    const juce::String shackle = open
        ? "M144 224V144a112 112 0 0 1 224 0v16h-64v-16a48 48 0 0 0-96 0v80z"
        : "M144 224V144a112 112 0 0 1 224 0v80h-64v-80a48 48 0 0 0-96 0v80z";
    return svg ("0 0 512 512", path (shackle) + "\n"
                + path ("M96 224h320a32 32 0 0 1 32 32v192a32 32 0 0 1-32 32H96a32 32 0 0 1-32-32V256a32 32 0 0 1 32-32z"
                        "M256 304a32 32 0 0 0-16 59.7V400h32v-36.3A32 32 0 0 0 256 304z", "evenodd"));
}

juce::String gear()
{
    // Twelve teeth around a ring with a hole.
    juce::String outline;
    constexpr int teeth = 12;

    for (int i = 0; i < teeth * 4; ++i)
    {
        const auto angle = juce::MathConstants<double>::twoPi * (i - 0.5) / (teeth * 4);
        const auto radius = (i % 4 == 0 || i % 4 == 1) ? 240.0 : 190.0;
        outline << (i == 0 ? "M" : "L") << juce::String (256.0 + radius * std::cos (angle), 1) << " "
                << juce::String (256.0 + radius * std::sin (angle), 1);
    }

    outline << "Z M256 176a80 80 0 1 0 0.1 0Z";
    return svg ("0 0 512 512", path (outline, "evenodd"));
}

juce::String logo()
{
    // A ring around a coiled line: the maker's mark.
    juce::String coil = "M96 256";

    for (int i = 1; i <= 96; ++i)
    {
        const auto t = i / 96.0;
        coil << " L" << juce::String (96.0 + 320.0 * t, 1) << " " << juce::String (256.0 - 90.0 * std::sin (t * 5.0 * juce::MathConstants<double>::twoPi), 1);
    }

    return svg ("0 0 512 512",
                path ("M256 16a240 240 0 1 0 0.1 0ZM256 56a200 200 0 1 1-0.1 0Z", "evenodd") + "\n"
                + "  <path fill=\"none\" stroke=\"#000000\" stroke-width=\"36\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"" + coil + "\"/>");
}

struct Icon
{
    const char* fileName;
    juce::String text;
};

std::vector<Icon> icons()
{
    return {
        { "marrowkind-logo.svg", logo() },
        { "chevron-left.svg", svg ("0 0 320 512", path ("M34.5 233.4l192-192a32 32 0 0 1 45.3 45.3L102.6 256l169.3 169.4a32 32 0 0 1-45.3 45.3l-192-192a32 32 0 0 1 0-45.3z")) },
        { "chevron-right.svg", svg ("0 0 320 512", path ("M285.5 233.4a32 32 0 0 1 0 45.3l-192 192a32 32 0 0 1-45.3-45.3L217.4 256 48.1 86.6a32 32 0 0 1 45.3-45.3l192 192z")) },
        { "corner.svg", svg ("0 0 512 512", path ("M448 64a32 32 0 0 1 32 32v352a32 32 0 0 1-32 32H96a32 32 0 0 1 0-64h320V96a32 32 0 0 1 32-32z")) },
        { "discord.svg", svg ("0 0 512 512", path ("M96 64h320a64 64 0 0 1 64 64v192a64 64 0 0 1-64 64H224l-96 80v-80H96a64 64 0 0 1-64-64V128a64 64 0 0 1 64-64z"
                                                   "M176 184a40 40 0 1 0 0.1 0zM336 184a40 40 0 1 0 0.1 0z", "evenodd")) },
        { "download.svg", svg ("0 0 512 512", path ("M224 32h64v230l74-74 45 45-151 151-151-151 45-45 74 74zM64 384h64v64h256v-64h64v128H64z")) },
        { "facebook.svg", svg ("0 0 512 512", path ("M256 48a96 96 0 1 1-0.1 0zM64 464c0-106 86-176 192-176s192 70 192 176z")) },
        { "instagram.svg", svg ("0 0 512 512", path ("M96 128h64l32-48h128l32 48h64a64 64 0 0 1 64 64v224a64 64 0 0 1-64 64H96a64 64 0 0 1-64-64V192a64 64 0 0 1 64-64z"
                                                     "M256 208a96 96 0 1 0 0.1 0zM256 256a48 48 0 1 1-0.1 0z", "evenodd")) },
        { "lock-solid.svg", padlock (false) },
        { "meh-blank.svg", svg ("0 0 512 512", path ("M256 16a240 240 0 1 0 0.1 0zM176 176a32 32 0 1 1-0.1 0zM336 176a32 32 0 1 1-0.1 0z", "evenodd")) },
        { "newspaper.svg", svg ("0 0 512 512", path ("M64 64h384v384H64zM112 112v96h128v-96zM272 112v32h128v-32zM272 176v32h128v-32zM112 256v32h288v-32zM112 320v32h288v-32zM112 384v32h288v-32z", "evenodd")) },
        { "settings.svg", gear() },
        { "twitter.svg", svg ("0 0 512 512", path ("M144 416a112 112 0 0 1-16-223 144 144 0 0 1 272-32 128 128 0 0 1 0 255z")) },
        { "unlock-solid.svg", padlock (true) },
        { "youtube.svg", svg ("0 0 512 512", path ("M96 96h320a64 64 0 0 1 64 64v192a64 64 0 0 1-64 64H96a64 64 0 0 1-64-64V160a64 64 0 0 1 64-64zM208 176v160l128-80z", "evenodd")) },
    };
}
} // namespace

void addVectorIconJobs (JobList& jobs)
{
    for (auto& icon : icons())
    {
        jobs.push_back ({ icon.fileName, 0.01, [text = icon.text] (const juce::File& target)
                          {
                              const auto utf8 = text.toStdString();
                              writeBytes (target, utf8.data(), utf8.size());
                          } });
    }
}
} // namespace media
