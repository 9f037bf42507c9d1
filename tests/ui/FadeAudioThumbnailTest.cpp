// The impulse-response waveform view: fade curves with the engine's law, the waveform and its
// zero line, painting only what is visible, and the wheel zoom about the mouse.

#include "framework/convolution/FadeSettings.h"
#include "framework/ui/waveform/FadeAudioThumbnailComponent.h"
#include "framework/ui/waveform/FadeCurvePath.h"

#include "PixelProbe.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tolvane::test;
using halvex::FadeAudioThumbnailComponent;
using halvex::FadeCurvePath;
using halvex::FadeSettings;
using halvex::InternalFadeAudioThumbnailComponent;

namespace
{
std::vector<juce::Point<float>> verticesOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);

    return points;
}

/** A float curve value for which the law's base comes out as exactly 1 (found near the two
    values where it crosses 1), or NaN when there is none. */
float curveWithBaseOne()
{
    for (const float around : { 0.49986f, 0.50014f })
    {
        float c = around - 0.0002f;

        for (int step = 0; step < 20000 && c < around + 0.0002f; ++step, c = std::nextafter (c, 1.0f))
            if (FadeSettings::curveBase (c, 80.0f) == 1.0)
                return c;
    }

    return std::numeric_limits<float>::quiet_NaN();
}

juce::AudioBuffer<float> decayingNoise (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (7);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-4.0f * (float) i / (float) length));

    return buffer;
}

bool sameColourNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Premultiplied components within 4 of each other: anti-aliased edges of one path can come
    out a few levels apart when the rasteriser is given a different extent of it. */
bool samePixelNear (juce::Colour a, juce::Colour b)
{
    const auto pa = a.getPixelARGB(), pb = b.getPixelARGB();
    return std::abs (pa.getAlpha() - pb.getAlpha()) <= 4 && std::abs (pa.getRed() - pb.getRed()) <= 4
           && std::abs (pa.getGreen() - pb.getGreen()) <= 4 && std::abs (pa.getBlue() - pb.getBlue()) <= 4;
}

/** Pixels drawn mostly in the colour, anywhere in the area. */
int pixelsOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (alphaAt (image, x, y) > 0.5f && sameColourNear (opaqueColourAt (image, x, y), colour, 12))
                ++count;

    return count;
}

//==============================================================================
// Fade curve vertices and gains.

TEST (FadeCurvePath, FadeInHasOneVertexPerColumnEndingAtTheTopEdge)
{
    // 400 px wide, 167 px high view: the curves are built for height 165.
    const auto path = FadeCurvePath::fadeIn (400, 165.0f, 0.25f, 0.5f, 80.0f, { 0, 400 });
    const auto vertices = verticesOf (path);

    ASSERT_EQ (vertices.size(), 101u) << "the start point and 100 vertices";
    EXPECT_EQ (vertices.front(), juce::Point<float> (0.0f, 166.0f));

    for (size_t i = 1; i < vertices.size(); ++i)
        EXPECT_EQ (vertices[i].x, (float) (i - 1));

    EXPECT_FLOAT_EQ (vertices.back().y, 0.0f) << "gain 1 at the top edge";
}

TEST (FadeCurvePath, FadeOutIsTheMirrorImageFromTheRightEdge)
{
    const auto in = verticesOf (FadeCurvePath::fadeIn (400, 165.0f, 0.25f, 0.2f, 80.0f, { 0, 400 }));
    const auto out = verticesOf (FadeCurvePath::fadeOut (400, 165.0f, 0.75f, 0.2f, 80.0f, { 0, 400 }));

    ASSERT_EQ (out.size(), in.size());
    EXPECT_EQ (out.front(), juce::Point<float> (400.0f, 166.0f));

    for (size_t i = 1; i < out.size(); ++i)
    {
        EXPECT_EQ (out[i].x, 400.0f - in[i].x);
        EXPECT_EQ (out[i].y, in[i].y);
    }
}

struct GainCase
{
    float curve;
    double atHalf, atThreeQuarters;
};

// With range 80: 0 starts slowly, 0.5 is nearly straight, 1 rises at once.
TEST (FadeCurvePath, GainsFollowTheEngineLaw)
{
    const GainCase cases[] = { { 0.0f, 0.0001, 0.0100 }, { 0.2f, 0.0030, 0.0550 }, { 0.5f, 0.5012, 0.7509 },
                               { 0.8f, 0.9970, 0.9998 }, { 1.0f, 0.9999, 1.0 } };
    constexpr int n = 400;

    for (const auto& c : cases)
    {
        const double base = FadeSettings::curveBase (c.curve, 80.0f);

        EXPECT_NEAR (FadeCurvePath::vertexGain (n / 2 - 1, n, base), c.atHalf, 0.0005) << c.curve;
        EXPECT_NEAR (FadeCurvePath::vertexGain (3 * n / 4 - 1, n, base), c.atThreeQuarters, 0.0005) << c.curve;
        EXPECT_DOUBLE_EQ (FadeCurvePath::vertexGain (n - 1, n, base), 1.0) << c.curve;

        // The vertices are the gains the engine applies to a response (FadeSettings).
        juce::AudioBuffer<float> ones (1, n);
        for (int i = 0; i < n; ++i)
            ones.setSample (0, i, 1.0f);

        FadeSettings engineFades;
        engineFades.set (1.0f, c.curve, 1.0f, 0.5f, 80.0f);
        engineFades.apply (ones, n); // the engine's sample i + 1 carries g(i)

        for (int i = 0; i < n - 1; ++i)
            ASSERT_NEAR (FadeCurvePath::vertexGain (i, n, base), ones.getSample (0, i + 1), 2.0e-5) << c.curve << " at " << i;
    }
}

// Where a curve value makes the law's base exactly 1 the recurrence degenerates into g(i) = i + 1,
// gains up to n; the engine falls back to a straight line there, and so must the picture.
TEST (FadeCurvePath, BaseOfOneDrawsTheStraightLineNotGainsAboveOne)
{
    const float curve = curveWithBaseOne();
    ASSERT_FALSE (std::isnan (curve)) << "a real curve value gives base 1";

    const auto vertices = verticesOf (FadeCurvePath::fadeIn (400, 165.0f, 0.5f, curve, 80.0f, { 0, 400 }));
    ASSERT_EQ (vertices.size(), 201u);

    for (size_t i = 1; i < vertices.size(); ++i)
    {
        const double gain = 1.0 - vertices[i].y / 167.0;
        ASSERT_GE (vertices[i].y, 0.0f) << "no vertex above the top edge";
        ASSERT_NEAR (gain, (double) i / 200.0, 1.0e-5) << i;
    }
}

TEST (FadeCurvePath, NoFadeAndZeroLengthFades)
{
    EXPECT_TRUE (FadeCurvePath::fadeIn (400, 165.0f, 0.0f, 0.5f, 80.0f, { 0, 400 }).isEmpty());
    EXPECT_TRUE (FadeCurvePath::fadeOut (400, 165.0f, 1.0f, 0.5f, 80.0f, { 0, 400 }).isEmpty());
    EXPECT_TRUE (FadeCurvePath::fadeIn (400, 165.0f, std::nanf (""), 0.5f, 80.0f, { 0, 400 }).isEmpty());

    // A fade shorter than half a column: the start point alone.
    EXPECT_EQ (verticesOf (FadeCurvePath::fadeIn (400, 165.0f, 0.001f, 0.5f, 80.0f, { 0, 400 })).size(), 1u);
    EXPECT_EQ (verticesOf (FadeCurvePath::fadeOut (400, 165.0f, 0.999f, 0.5f, 80.0f, { 0, 400 })).size(), 1u);
}

// At the deepest zoom a curve can span most of a million columns: only the painted ones (and a
// margin) become vertices, and they are the whole curve's vertices.
TEST (FadeCurvePath, OnlyTheColumnsToBePaintedBecomeVertices)
{
    constexpr int width = 750000;
    const auto columns = juce::Range<int> (300000, 300375);

    const auto in = verticesOf (FadeCurvePath::fadeIn (width, 165.0f, 0.8f, 0.3f, 80.0f, columns));
    ASSERT_FALSE (in.empty());
    EXPECT_LE (in.size(), 380u);
    EXPECT_LT (in.front().x, 300000.0f);
    EXPECT_GT (in.back().x, 300374.0f);

    const int n = FadeCurvePath::vertexCount (width, 0.8f);
    const double base = FadeSettings::curveBase (0.3f, 80.0f);

    for (const auto& p : in)
        EXPECT_FLOAT_EQ (p.y, 167.0f * (1.0f - (float) FadeCurvePath::vertexGain ((int) p.x, n, base)));

    const auto out = verticesOf (FadeCurvePath::fadeOut (width, 165.0f, 0.2f, 0.3f, 80.0f, columns));
    ASSERT_FALSE (out.empty());
    EXPECT_LE (out.size(), 380u);
    EXPECT_GT (out.front().x, 300374.0f) << "the fade-out runs right to left";
    EXPECT_LT (out.back().x, 300000.0f);

    // Columns that the fade does not reach give no path at all.
    EXPECT_TRUE (FadeCurvePath::fadeIn (width, 165.0f, 0.1f, 0.3f, 80.0f, columns).isEmpty());
    EXPECT_TRUE (FadeCurvePath::fadeOut (width, 165.0f, 0.9f, 0.3f, 80.0f, columns).isEmpty());
}

//==============================================================================
class WaveformView : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    FadeAudioThumbnailComponent view { 10 };

    void SetUp() override { view.setSize (400, 167); }

    InternalFadeAudioThumbnailComponent& inner() { return view.getInner(); }

    /** A wheel turn over the view at x (in the view), sent to the waveform under the mouse as
        the desktop would, so it passes through the viewport. */
    void turnWheel (float deltaY, float x, juce::ModifierKeys mods = juce::ModifierKeys::ctrlModifier)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        const auto atInner = inner().getLocalPoint (&view, juce::Point<float> (x, 80.0f));
        inner().mouseWheelMove (makeMouseEvent (inner(), atInner, mods), wheel);
    }

    /** Where the column under view x lies, as a fraction of the waveform's width. */
    double fractionUnder (float x)
    {
        return ((double) view.getViewport().getViewPositionX() + x) / inner().getWidth();
    }
};

TEST_F (WaveformView, StartsUnzoomedWithTheViewportSetUp)
{
    EXPECT_EQ (view.getZoom(), 1.0f);
    EXPECT_EQ (view.getViewPosition(), 0.0f);
    EXPECT_EQ (inner().getBounds(), juce::Rectangle<int> (0, 0, 400, 167));
    EXPECT_EQ (view.getViewport().getBounds(), view.getLocalBounds());
    EXPECT_EQ (view.getViewport().getScrollBarThickness(), 8);
    EXPECT_EQ (view.getViewport().findColour (juce::ScrollBar::thumbColourId), juce::Colour (0x59abb9c4));
    EXPECT_FALSE (view.getViewport().isHorizontalScrollBarShown() && view.getViewport().getHorizontalScrollBar().isVisible());
    EXPECT_FALSE (view.getViewport().getVerticalScrollBar().isVisible());
    EXPECT_FALSE (view.playheadMarker.isVisible());
    EXPECT_EQ (InternalFadeAudioThumbnailComponent::fadeCurveColour(), juce::Colour (0xff9e4b1c));
    EXPECT_TRUE (view.getShowFades());

    turnWheel (10.0f, 0.0f);
    EXPECT_TRUE (view.getViewport().getHorizontalScrollBar().isVisible()) << "a scroll bar once the waveform is wider";
    EXPECT_FALSE (view.getViewport().getVerticalScrollBar().isVisible());
}

struct WheelCase
{
    const char* what;
    std::vector<float> turns; // delta Y of each turn, at the view's middle
    juce::ModifierKeys mods;
    float zoom;
};

TEST_F (WaveformView, WheelZoomStepsAndClamps)
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const WheelCase cases[] = {
        { "one step with control", { 1.0f }, ctrl, std::pow (10.0f, 0.1f) },
        { "one step with alt", { 1.0f }, alt, std::pow (10.0f, 0.1f) },
        { "ten steps reach 10", std::vector<float> (10, 1.0f), ctrl, 10.0f },
        { "down from 1 stays at 1", { -1.0f }, ctrl, 1.0f },
        { "in and further out comes back to 1", { 2.0f, -3.0f }, ctrl, 1.0f },
        { "never beyond 2000", { 30.0f, 30.0f, 5.0f }, ctrl, 2000.0f },
        { "plain wheel does not zoom", { 5.0f }, {}, 1.0f },
        { "shift does not zoom", { 5.0f }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 1.0f },
    };

    for (const auto& c : cases)
    {
        FadeAudioThumbnailComponent fresh (10);
        fresh.setSize (400, 167);
        juce::MouseWheelDetails wheel {};

        for (const auto delta : c.turns)
        {
            wheel.deltaY = delta;
            auto& waveform = fresh.getInner();
            waveform.mouseWheelMove (makeMouseEvent (waveform, waveform.getLocalPoint (&fresh, juce::Point<float> (200.0f, 80.0f)), c.mods),
                                     wheel);
        }

        EXPECT_NEAR (fresh.getZoom(), c.zoom, c.zoom * 1.0e-5f) << c.what;
        EXPECT_EQ (fresh.getInner().getWidth(), juce::roundToInt (fresh.getZoom() * 400.0f)) << c.what;

        if (c.zoom == 1.0f)
        {
            EXPECT_EQ (fresh.getViewPosition(), 0.0f) << c.what;
            EXPECT_EQ (fresh.getViewport().getViewPositionX(), 0) << c.what;
        }
    }
}

TEST_F (WaveformView, ZoomKeepsThePointUnderTheMouse)
{
    struct Turn
    {
        float delta, mouseX;
    };

    const Turn turns[] = { { 10.0f, 200.0f }, { 5.0f, 100.0f }, { 13.0f, 333.0f }, { -6.0f, 50.0f }, { 12.0f, 390.0f }, { 20.0f, 210.0f } };

    for (const auto& turn : turns)
    {
        const double before = fractionUnder (turn.mouseX);
        turnWheel (turn.delta, turn.mouseX);
        const double after = fractionUnder (turn.mouseX);

        EXPECT_NEAR (after, before, 1.0 / inner().getWidth()) << "within a column, zoom " << view.getZoom() << " mouse " << turn.mouseX;
        EXPECT_NEAR (view.getViewport().getViewPositionX(), view.getViewPosition() * (float) inner().getWidth(), 1.0f);
    }

    EXPECT_EQ (view.getZoom(), 2000.0f);
    EXPECT_EQ (inner().getWidth(), 800000);
}

struct WidthCase
{
    int viewWidth;
    float wheel;
    int innerWidth;
};

TEST_F (WaveformView, InnerWidthIsTheZoomTimesTheViewWidth)
{
    const WidthCase cases[] = {
        { 375, 0.0f, 375 }, { 375, 1.0f, 472 }, { 375, 10.0f, 3750 }, { 375, 40.0f, 750000 },
        { 1030, 20.0f, 103000 }, { 1030, 40.0f, 2060000 }, { 0, 10.0f, 0 },
    };

    for (const auto& c : cases)
    {
        FadeAudioThumbnailComponent fresh (10);
        fresh.setSize (c.viewWidth, 167);

        if (c.wheel != 0.0f)
        {
            juce::MouseWheelDetails wheel {};
            wheel.deltaY = c.wheel;
            fresh.mouseWheelMove (makeMouseEvent (fresh, { 0.0f, 10.0f }, juce::ModifierKeys::ctrlModifier), wheel);
        }

        EXPECT_EQ (fresh.getInner().getWidth(), c.innerWidth) << c.viewWidth << " wheel " << c.wheel;
        EXPECT_EQ (fresh.getInner().getHeight(), 167);

        // A new size keeps the zoom and the position of the left edge.
        fresh.setSize (c.viewWidth * 2, 100);
        EXPECT_EQ (fresh.getInner().getWidth(), juce::roundToInt (fresh.getZoom() * (float) c.viewWidth * 2.0f));
        EXPECT_EQ (fresh.getInner().getHeight(), 100);
    }
}

TEST_F (WaveformView, PlainWheelScrollsTheZoomedWaveformAndPressesChangeNothing)
{
    turnWheel (10.0f, 200.0f);
    const auto zoom = view.getZoom();
    const int x = view.getViewport().getViewPositionX();

    turnWheel (-1.0f, 200.0f, {});
    EXPECT_EQ (view.getZoom(), zoom);
    EXPECT_NE (view.getViewport().getViewPositionX(), x) << "the viewport scrolls";

    const int scrolled = view.getViewport().getViewPositionX();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    inner().mouseDown (makeMouseEvent (inner(), { (float) scrolled + 100.0f, 50.0f }, mods));
    inner().mouseDrag (makeMouseEvent (inner(), { (float) scrolled + 300.0f, 50.0f }, mods));
    inner().mouseUp (makeMouseEvent (inner(), { (float) scrolled + 300.0f, 50.0f }, {}));
    EXPECT_EQ (view.getZoom(), zoom);
    EXPECT_EQ (view.getViewport().getViewPositionX(), scrolled);
}

TEST_F (WaveformView, BuffersAreCopiedWithTheDisplayGainAndKeepTheZoom)
{
    turnWheel (7.0f, 120.0f);
    const auto zoom = view.getZoom();
    const auto position = view.getViewPosition();

    auto response = decayingNoise (2, 4800);
    view.setBuffer (response, true, 48000.0, 12.0f);

    EXPECT_EQ (view.sampleRate, 48000.0);
    EXPECT_EQ (view.numSamples, 4800);
    EXPECT_EQ (inner().getBufferCopy().getNumChannels(), 2);
    EXPECT_FLOAT_EQ (inner().getBufferCopy().getSample (1, 10), 12.0f * response.getSample (1, 10));
    EXPECT_EQ (inner().getThumbnail().getNumChannels(), 2);
    EXPECT_DOUBLE_EQ (inner().getThumbnail().getTotalLength(), 0.1);
    EXPECT_EQ (view.getZoom(), zoom);
    EXPECT_EQ (view.getViewPosition(), position);

    // The view holds its own copy: the source may change or go away.
    response.clear();
    EXPECT_NE (inner().getBufferCopy().getMagnitude (0, 4800), 0.0f);

    // A one-sample buffer leaves the view empty.
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 0.5f);
    view.setBuffer (one, true, 48000.0, 1.0f);
    EXPECT_EQ (inner().getThumbnail().getTotalLength(), 0.0);
    EXPECT_EQ (view.numSamples, 1);
    EXPECT_TRUE (isClear (paintOf (inner()), inner().getLocalBounds())) << "no waveform and, by default, no fades";
}

// The view draws each channel's zero line itself rather than relying on the thumbnail's picture
// of silence: a cleared view shows a solid, centred flat line across the whole width, under the
// fade curves.
TEST_F (WaveformView, ClearedViewShowsAFlatLineAcrossTheWidth)
{
    view.clearThumbnail();
    EXPECT_EQ (view.numSamples, 500);
    EXPECT_EQ (view.sampleRate, 44100.0);
    EXPECT_EQ (inner().getThumbnail().getNumChannels(), 1);

    auto image = paintOf (inner());

    for (int x = 1; x < 399; ++x)
    {
        ASSERT_NEAR (columnCentroid (image, x, 0, 167), 83.5f, 0.75f) << "column " << x;
        ASSERT_GE (alphaAt (image, x, 83), 0.9f) << "column " << x;
        ASSERT_TRUE (sameColourNear (opaqueColourAt (image, x, 83), InternalFadeAudioThumbnailComponent::waveformColour(), 3));
    }

    EXPECT_TRUE (isClear (image, { 0, 0, 1, 167 })) << "a 1 px border is left";
    EXPECT_TRUE (isClear (image, { 399, 0, 1, 167 }));
    EXPECT_TRUE (isClear (image, { 1, 0, 398, 82 }));
    EXPECT_TRUE (isClear (image, { 1, 85, 398, 82 }));

    // The fade curves over it: fade-in up to x = 99, fade-out from x = 300.
    view.setFades (0.25f, 0.5f, 0.75f, 0.5f, 80.0f);
    image = paintOf (inner());
    const auto fadeColour = InternalFadeAudioThumbnailComponent::fadeCurveColour();
    EXPECT_GT (pixelsOfColour (image, { 0, 0, 101, 80 }, fadeColour), 40);
    EXPECT_GT (pixelsOfColour (image, { 299, 0, 101, 80 }, fadeColour), 40);
    EXPECT_EQ (pixelsOfColour (image, { 110, 0, 180, 167 }, fadeColour), 0) << "nothing between the fades";
    EXPECT_NEAR (columnCentroid (image, 74, 0, 70), 167.0f * (1.0f - 0.7509f), 1.0f) << "three quarters into the fade-in";
    EXPECT_GE (alphaAt (image, 200, 83), 0.9f) << "the flat line between them";

    // Switched off, the curves go; the line stays.
    view.setShowFades (false);
    image = paintOf (inner());
    EXPECT_EQ (pixelsOfColour (image, inner().getLocalBounds(), fadeColour), 0);
    EXPECT_GE (alphaAt (image, 50, 83), 0.9f);
}

TEST_F (WaveformView, EachChannelHasItsOwnZeroLine)
{
    juce::AudioBuffer<float> silentStereo (2, 1000);
    silentStereo.clear();
    view.setBuffer (silentStereo, false, 48000.0, 12.0f);
    const auto image = paintOf (inner());

    // Strips of the 165 px area: rows 1..83 and 83..166, centres 42 and 124.5.
    EXPECT_NEAR (columnCentroid (image, 200, 0, 83), 42.0f, 0.75f);
    EXPECT_NEAR (columnCentroid (image, 200, 83, 167), 124.5f, 0.75f);
}

// Painting part of the waveform gives the pixels that painting all of it gives there.
TEST_F (WaveformView, PaintingVisibleColumnsMatchesTheWholePicture)
{
    view.setSize (400, 120);
    turnWheel (10.0f, 0.0f); // 4000 px wide
    ASSERT_EQ (inner().getWidth(), 4000);
    view.setBuffer (decayingNoise (2, 48000), false, 48000.0, 3.0f);
    view.setFades (0.6f, 0.3f, 0.55f, 0.8f, 80.0f);

    const auto whole = paintOf (inner());

    for (const auto columns : { juce::Range<int> (0, 400), juce::Range<int> (1800, 2200), juce::Range<int> (2397, 2797),
                                juce::Range<int> (3600, 4000) })
    {
        juce::Image part (juce::Image::ARGB, inner().getWidth(), inner().getHeight(), true);
        {
            juce::Graphics g (part);
            g.reduceClipRegion (columns.getStart(), 0, columns.getLength(), inner().getHeight());
            inner().paint (g);
        }

        int differing = 0;

        for (int y = 0; y < inner().getHeight(); ++y)
            for (int x = columns.getStart(); x < columns.getEnd(); ++x)
                if (! samePixelNear (whole.getPixelAt (x, y), part.getPixelAt (x, y)))
                    ++differing;

        EXPECT_EQ (differing, 0) << columns.getStart();
        EXPECT_TRUE (isClear (part, { 0, 0, columns.getStart(), inner().getHeight() }));
    }
}

// The bars are the ones AudioThumbnail::drawChannels draws over the whole waveform (the same
// levels per column, the same geometry), at every zoom, though only the visible ones are made.
TEST_F (WaveformView, WaveformBarsAreTheThumbnailsOwn)
{
    for (const float turn : { 0.0f, 10.0f, 30.0f })
    {
        FadeAudioThumbnailComponent zoomed (10);
        zoomed.setSize (400, 167);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = turn;
        zoomed.mouseWheelMove (makeMouseEvent (zoomed, { 0.0f, 10.0f }, juce::ModifierKeys::ctrlModifier), wheel);
        zoomed.setBuffer (decayingNoise (2, 48000), false, 48000.0, 1.0f);
        zoomed.setShowFades (false);

        auto& waveform = zoomed.getInner();
        const int width = waveform.getWidth();
        const int probed = std::min (width, 2000);
        juce::Image ours (juce::Image::ARGB, probed, 167, true);
        {
            juce::Graphics g (ours);
            waveform.paint (g);
        }

        juce::AudioFormatManager formats;
        juce::AudioThumbnailCache cache (1);
        juce::AudioThumbnail reference (10, formats, cache);
        reference.reset (2, 48000.0, 48000);
        reference.addBlock (0, waveform.getBufferCopy(), 0, 48000);

        juce::Image theirs (juce::Image::ARGB, probed, 167, true);
        {
            juce::Graphics g (theirs);
            g.setColour (InternalFadeAudioThumbnailComponent::waveformColour());
            for (const float zeroLine : { 42.0f, 124.5f })
                g.fillRect (juce::Rectangle<float> (1.0f, zeroLine - 0.5f, (float) (width - 2), 1.0f));
            reference.drawChannels (g, { 1, 1, width - 2, 165 }, 0.0, reference.getTotalLength(), 1.0f);
        }

        int differing = 0;
        for (int x = 0; x < probed; ++x)
            if (std::abs (columnCoverage (ours, x, 0, 167) - columnCoverage (theirs, x, 0, 167)) > 0.05f)
                ++differing;

        EXPECT_EQ (differing, 0) << "of " << probed << " columns, " << width << " wide";
        EXPECT_GT (columnCoverage (ours, 100, 0, 167), 4.0f) << "a waveform, not just the zero lines";
    }
}

// At the deepest zoom the viewport shows a window into a waveform 800,000 px wide: the visible
// part is drawn, the flat line and curves included.
TEST_F (WaveformView, DeepestZoomDrawsTheVisiblePart)
{
    view.clearThumbnail();
    view.setFades (0.5f, 0.4f, 1.0f, 0.5f, 80.0f);
    turnWheel (40.0f, 100.0f);
    ASSERT_EQ (inner().getWidth(), 800000);

    const auto shot = view.createComponentSnapshot (view.getLocalBounds());
    const int viewX = view.getViewport().getViewPositionX();
    ASSERT_GT (viewX, 1000);

    for (int x = 0; x < 400; ++x)
        ASSERT_GE (alphaAt (shot, x, 83), 0.9f) << "the flat line at column " << x;

    // The fade-in (400,000 columns) at 1/8 of its length is near its slow start, low in the view.
    EXPECT_GT (pixelsOfColour (shot, { 0, 100, 400, 59 }, InternalFadeAudioThumbnailComponent::fadeCurveColour()), 100);
}

TEST_F (WaveformView, PlayheadMarkerFollowsThePlayheadSample)
{
    view.setBuffer (decayingNoise (1, 1000), false, 48000.0, 1.0f);
    view.playheadSample = 250.0;
    view.timerCallback();

    const auto bounds = view.playheadMarker.getDrawableBounds();
    EXPECT_FLOAT_EQ (bounds.getCentreX(), 100.0f);
    EXPECT_FLOAT_EQ (bounds.getWidth(), 1.5f);
    EXPECT_FLOAT_EQ (bounds.getY(), 1.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 165.0f);
    EXPECT_FALSE (view.playheadMarker.isVisible()) << "nothing shows it";
}
} // namespace
