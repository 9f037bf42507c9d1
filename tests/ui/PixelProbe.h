#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tolvane::test
{
/** What a component's own paint routine draws on a transparent canvas of its size, without its
    children or component effect. */
inline juce::Image paintOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

/** How many drawn pixels carry colour (channels further apart than the tolerance). */
inline int countColouredPixels (const juce::Image& image, int tolerance = 8)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
            const int low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
            count += c.getAlpha() != 0 && high - low > tolerance ? 1 : 0;
        }

    return count;
}

/** Alpha of one pixel, 0..1. */
inline float alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getFloatAlpha();
}

/** The pixel with its colour un-premultiplied, alpha set to full: the colour that was drawn,
    whatever its coverage. */
inline juce::Colour opaqueColourAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).withAlpha (1.0f);
}

/** Expects each colour channel within the tolerance of the expected one; alpha is not compared. */
inline void expectColourNear (juce::Colour actual, juce::Colour expected, const char* what, int tolerance = 3)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
}

/** True when no pixel inside the area has any alpha. */
inline bool isClear (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** The smallest rectangle holding every pixel with some alpha; empty when there is none. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

/** Sum of the alphas down one column between two rows (end excluded). */
inline float columnCoverage (const juce::Image& image, int x, int fromY, int toY)
{
    float sum = 0.0f;

    for (int y = fromY; y < toY; ++y)
        sum += alphaAt (image, x, y);

    return sum;
}

/** Alpha-weighted mean of the pixel centres down one column between two rows: where a
    horizontal line drawn with anti-aliasing lies, to a fraction of a pixel. */
inline float columnCentroid (const juce::Image& image, int x, int fromY, int toY)
{
    float sum = 0.0f, weighted = 0.0f;

    for (int y = fromY; y < toY; ++y)
    {
        const auto a = alphaAt (image, x, y);
        sum += a;
        weighted += a * ((float) y + 0.5f);
    }

    return sum > 0.0f ? weighted / sum : -1.0f;
}

/** The same across one row. */
inline float rowCentroid (const juce::Image& image, int y, int fromX, int toX)
{
    float sum = 0.0f, weighted = 0.0f;

    for (int x = fromX; x < toX; ++x)
    {
        const auto a = alphaAt (image, x, y);
        sum += a;
        weighted += a * ((float) x + 0.5f);
    }

    return sum > 0.0f ? weighted / sum : -1.0f;
}

inline float rowCoverage (const juce::Image& image, int y, int fromX, int toX)
{
    float sum = 0.0f;

    for (int x = fromX; x < toX; ++x)
        sum += alphaAt (image, x, y);

    return sum;
}
} // namespace tolvane::test
