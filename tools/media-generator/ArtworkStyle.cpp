/*
 * Keeps one process-wide artwork typeface and one mutex in function-local statics, and provides
 * the rendering helpers the artwork jobs share: single images, filmstrips, PNG output and row
 * grain. loadArtworkTypeface has to run before any drawArtworkText call. drawArtworkText holds the
 * mutex, so only one thread draws with the shared face at a time. renderFilmstrip paints each
 * frame through a clip limited to that frame. writePng encodes into memory first, then hands the
 * bytes to writeBytes to replace the file.
 */
#include "ArtworkStyle.h"

#include "AudioFiles.h"

#include <mutex>
#include <stdexcept>

namespace media
{
namespace
{
juce::Typeface::Ptr& artworkTypeface()
{
    static juce::Typeface::Ptr typeface;
    return typeface;
}

std::mutex& textLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

bool loadArtworkTypeface (const juce::File& fontFile)
{
    juce::MemoryBlock data;

    // If the file cannot be read, this returns false and any typeface loaded earlier stays in
    // place.
    if (! fontFile.loadFileAsData (data))
        return false;

    artworkTypeface() = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    return artworkTypeface() != nullptr;
}

void releaseArtworkTypeface()
{
    artworkTypeface() = nullptr;
}

void drawArtworkText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      float height, juce::Colour colour, juce::Justification justification)
{
    const std::lock_guard<std::mutex> lock (textLock());
    g.setColour (colour);
    g.setFont (juce::Font (artworkTypeface()).withHeight (height));
    // Text stays on one line and may be squeezed horizontally to 60% of its natural width to fit
    // the area.
    g.drawFittedText (text, area.toNearestInt(), justification, 1, 0.6f);
}

juce::Image renderImage (int width, int height, const Painter& paint, bool opaque)
{
    juce::Image image (opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paint (g, image.getBounds().toFloat());
    return image;
}

juce::Image renderFilmstrip (int width, int frameHeight, const FramePainter& paintFrame)
{
    juce::Image strip (juce::Image::ARGB, width, frameHeight * filmstripFrames, true, juce::SoftwareImageType());
    juce::Graphics g (strip);

    for (int k = 0; k < filmstripFrames; ++k)
    {
        // The clip is restored after each frame. Without this, successive clips would intersect
        // and every frame after the first would draw nothing.
        const juce::Graphics::ScopedSaveState state (g);
        const juce::Rectangle<int> frame (0, k * frameHeight, width, frameHeight);
        g.reduceClipRegion (frame);
        // Frame k gets k / 128, so frame 0 shows 0, frame 64 shows 0.5 and frame 128 shows 1.
        paintFrame (g, frame.toFloat(), (float) k / (float) (filmstripFrames - 1));
    }

    return strip;
}

void writePng (const juce::File& file, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, out))
        throw std::runtime_error (("cannot encode " + file.getFullPathName()).toStdString());

    writeBytes (file, out.getData(), out.getDataSize());
}

void addGrain (juce::Graphics& g, juce::Rectangle<int> area, juce::Random& random, float strength)
{
    for (int y = area.getY(); y < area.getBottom(); y += 2)
    {
        // The shade lies in [-strength/2, strength/2). Positive values lighten the row, negative
        // ones darken it. For example, strength 0.1 with nextFloat 0.8 gives white at alpha 0.03.
        const auto shade = (random.nextFloat() - 0.5f) * strength;
        g.setColour (shade > 0 ? juce::Colours::white.withAlpha (shade) : juce::Colours::black.withAlpha (-shade));
        g.fillRect (area.getX(), y, area.getWidth(), 1);
    }
}
} // namespace media
