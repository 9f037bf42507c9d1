#include "PngFiles.h"

#include <juce_graphics/juce_graphics.h>

namespace tolvane::host
{
bool writePng (const Capture& capture, const std::string& path, std::string& error)
{
    if (capture.width == 0 || capture.height == 0)
    {
        error = "nothing to write: the window is empty";
        return false;
    }

    juce::Image image (juce::Image::RGB, (int) capture.width, (int) capture.height, false);

    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (uint32_t y = 0; y < capture.height; ++y)
            for (uint32_t x = 0; x < capture.width; ++x)
                pixels.setPixelColour ((int) x, (int) y, juce::Colour (capture.pixels[(size_t) y * capture.width + x]));
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (out.failedToOpen() || ! png.writeImageToStream (image, out))
    {
        error = "cannot write " + path;
        return false;
    }

    return true;
}
} // namespace tolvane::host
