// Filmstrips and switches of the main panel: rotary knobs, the two halves of the bandwidth
// slider, the VU meter and the toggle switches. Every piece is drawn at twice its size on screen.

#include "ArtworkStyle.h"
#include "MediaJob.h"

namespace media
{
namespace
{
using namespace juce;

// JUCE arc angles run clockwise from 12 o'clock, so the sweep starts at -135° (lower left) and
// spans 270° to +135° (lower right). Value 0.5 points straight up.
constexpr float rotaryStart = -0.75f * MathConstants<float>::pi;
constexpr float rotaryRange = 1.5f * MathConstants<float>::pi;

struct KnobLook
{
    Colour bodyLight, bodyDark, pointer, arc;
    // For example, 0.72 on a 132-pixel frame gives a body radius of 66 × 0.72 = 47.52.
    float bodyScale;     // body diameter as a share of the frame
    bool skirt;          // a fluted skirt around the cap
    bool bipolar;        // the value arc starts at the top (cut and boost) instead of the left end
};

/** The parts of a knob that do not turn: shadow, value track and the shaded cap. */
void paintKnobBase (Graphics& g, Rectangle<float> frame, const KnobLook& look)
{
    const auto centre = frame.getCentre();
    const auto radius = frame.getWidth() * 0.5f;
    const auto bodyRadius = radius * look.bodyScale;

    // Value track: lighter than the well around it, so the knob's range still shows when the
    // interface is made darker.
    Path track;
    // The track sits at 90% of the half-width with a stroke 7% thick, the same radius and width as
    // the value arc drawn over it later.
    track.addCentredArc (centre.x, centre.y, radius * 0.9f, radius * 0.9f, 0.0f, rotaryStart, rotaryStart + rotaryRange, true);
    g.setColour (palette::track);
    g.strokePath (track, PathStrokeType (radius * 0.07f, PathStrokeType::curved, PathStrokeType::rounded));

    // Drop shadow, then the cap with light from the upper left.
    g.setColour (Colours::black.withAlpha (0.45f));
    // The shadow is 5% larger than the body and shifted down by 6% of the radius.
    g.fillEllipse (Rectangle<float> (bodyRadius * 2.1f, bodyRadius * 2.1f).withCentre (centre.translated (0.0f, radius * 0.06f)));

    const auto body = Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (centre);
    g.setGradientFill (ColourGradient (look.bodyLight, body.getX(), body.getY(), look.bodyDark, body.getRight(), body.getBottom(), false));
    g.fillEllipse (body);

    if (look.skirt)
    {
        g.setColour (Colours::black.withAlpha (0.25f));

        // Draws 36 ridges, one every 10°, running between 84% and 98% of the body radius.
        for (int i = 0; i < 36; ++i)
        {
            const auto angle = MathConstants<float>::twoPi * (float) i / 36.0f;
            const auto inner = centre.getPointOnCircumference (bodyRadius * 0.84f, angle);
            const auto outer = centre.getPointOnCircumference (bodyRadius * 0.98f, angle);
            g.drawLine ({ inner, outer }, radius * 0.025f);
        }
    }

    // The cap is inset by 18% of the body radius and gets a stronger gradient than the body, so it
    // reads as raised. A faint light rim and a dark outline round the body finish it.
    const auto cap = body.reduced (bodyRadius * 0.18f);
    g.setGradientFill (ColourGradient (look.bodyLight.brighter (0.25f), cap.getX(), cap.getY(), look.bodyDark.darker (0.2f), cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);
    g.setColour (Colours::white.withAlpha (0.12f));
    g.drawEllipse (cap.reduced (0.5f), radius * 0.02f);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.drawEllipse (body, radius * 0.025f);
}

void paintKnobValue (Graphics& g, Rectangle<float> frame, float value, const KnobLook& look)
{
    const auto centre = frame.getCentre();
    const auto radius = frame.getWidth() * 0.5f;
    // Value 0 maps to -135°, 0.5 to 0 and 1 to +135°.
    const auto angle = rotaryStart + value * rotaryRange;

    // Bipolar arcs start at the top (angle 0) and grow in either direction; unipolar arcs start at
    // the left end.
    const auto arcStart = look.bipolar ? 0.0f : rotaryStart;

    // No arc is drawn at the arc's own start, which is value 0 for a unipolar knob and 0.5 for a
    // bipolar one.
    if (std::abs (angle - arcStart) > 0.01f)
    {
        Path arc;
        // Ordering the angles from smaller to larger keeps the arc running clockwise. For example,
        // bipolar value 0.25 gives angle -0.375π and an arc from -0.375π to 0.
        arc.addCentredArc (centre.x, centre.y, radius * 0.9f, radius * 0.9f, 0.0f, juce::jmin (arcStart, angle), juce::jmax (arcStart, angle), true);
        g.setColour (look.arc);
        g.strokePath (arc, PathStrokeType (radius * 0.07f, PathStrokeType::curved, PathStrokeType::rounded));
    }

    const auto bodyRadius = radius * look.bodyScale;
    const auto inner = centre.getPointOnCircumference (bodyRadius * 0.25f, angle);
    // The pointer runs from 25% to 78% of the body radius and is at least 1.5 pixels thick.
    const auto outer = centre.getPointOnCircumference (bodyRadius * 0.78f, angle);
    g.setColour (look.pointer);
    g.drawLine ({ inner, outer }, juce::jmax (1.5f, radius * 0.09f));
}

Image renderKnob (int size, const KnobLook& look)
{
    // The fixed parts are painted once and copied into each of the filmstrip's frames, so only the
    // arc and pointer are drawn per value.
    const auto base = renderImage (size, size, [&look] (Graphics& g, Rectangle<float> area) { paintKnobBase (g, area, look); });

    return renderFilmstrip (size, size, [&] (Graphics& g, Rectangle<float> frame, float value)
    {
        // Frames are square (size × size), so the base goes at the frame's top-left corner.
        g.drawImageAt (base, (int) frame.getX(), (int) frame.getY());
        paintKnobValue (g, frame, value, look);
    });
}

/** One half of the bandwidth slider: the green band runs from the handle towards the middle
    of the control, so the two halves side by side show the pass band between the filters. */
Image renderBandwidthHalf (bool bandToTheRight)
{
    constexpr int width = 200, height = 44;

    return renderFilmstrip (width, height, [bandToTheRight] (Graphics& g, Rectangle<float> frame, float value)
    {
        // The track is 192 × 14, centred in the 200 × 44 frame, leaving 4 pixels on each side.
        const auto track = frame.withSizeKeepingCentre (frame.getWidth() - 8.0f, 14.0f);
        g.setColour (palette::recess);
        g.fillRoundedRectangle (track, 7.0f);

        // Value 0 puts the handle at x 4 and value 1 at x 196.
        const auto x = track.getX() + value * track.getWidth();
        // With bandToTheRight the band fills from the handle to the track's right end; otherwise
        // it fills from the left end to the handle.
        auto band = bandToTheRight ? track.withLeft (x) : track.withRight (x);
        g.setGradientFill (ColourGradient (palette::green.brighter (0.2f), 0.0f, band.getY(), palette::green.darker (0.5f), 0.0f, band.getBottom(), false));
        g.fillRoundedRectangle (band.reduced (2.0f, 3.0f), 4.0f);

        // The handle is 12 wide and 36 tall, centred on x. A dark copy 2 pixels lower serves as
        // its shadow, and a grip line runs down its middle.
        const auto handle = Rectangle<float> (12.0f, frame.getHeight() - 8.0f).withCentre ({ x, frame.getCentreY() });
        g.setColour (Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (handle.translated (0.0f, 2.0f), 3.0f);
        g.setGradientFill (ColourGradient (Colour (0xffe6e6e6), 0.0f, handle.getY(), Colour (0xff8d9093), 0.0f, handle.getBottom(), false));
        g.fillRoundedRectangle (handle, 3.0f);
        g.setColour (Colour (0xff55585b));
        g.drawLine (x, handle.getY() + 6.0f, x, handle.getBottom() - 6.0f, 1.5f);
    });
}

void paintVuFace (Graphics& g, Rectangle<float> area)
{
    g.setColour (Colour (0xff0d0d0d));
    g.fillRoundedRectangle (area, 14.0f);
    const auto face = area.reduced (10.0f);
    g.setGradientFill (ColourGradient (palette::cream, face.getCentreX(), face.getY(), Colour (0xffd9c38f), face.getCentreX(), face.getBottom(), false));
    g.fillRoundedRectangle (face, 8.0f);

    // The pivot sits 40 pixels below the image, outside it, so only the upper part of the sweep
    // shows. The scale radius is 0.82 × 216 = 177.12.
    const Point<float> pivot (area.getCentreX(), area.getBottom() + 40.0f);
    const auto radius = area.getHeight() * 0.82f;

    Path scale;
    scale.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, -0.8f, 0.8f, true);
    g.setColour (Colour (0xff2a2622));
    g.strokePath (scale, PathStrokeType (3.0f));

    Path redZone;
    // The red band lies 6 pixels outside the scale and runs from 0.42 rad to the right end at 0.8
    // rad.
    redZone.addCentredArc (pivot.x, pivot.y, radius + 6.0f, radius + 6.0f, 0.0f, 0.42f, 0.8f, true);
    g.setColour (Colour (0xffc8352c));
    g.strokePath (redZone, PathStrokeType (10.0f));

    const char* labels[] = { "20", "10", "7", "5", "3", "1", "0", "+1", "+2", "+3" };
    // Each label's angle is matched by index. Indices 7 to 9 (+1 to +3) are drawn in red, starting
    // at 0.42 where the red band begins.
    const float positions[] = { -0.8f, -0.55f, -0.4f, -0.27f, -0.12f, 0.06f, 0.22f, 0.42f, 0.6f, 0.8f };

    for (int i = 0; i < 10; ++i)
    {
        const auto angle = positions[i];
        g.setColour (i >= 7 ? Colour (0xffc8352c) : Colour (0xff2a2622));
        g.drawLine ({ pivot.getPointOnCircumference (radius, angle), pivot.getPointOnCircumference (radius + 14.0f, angle) }, 3.0f);
        // Ticks run from the scale radius 14 pixels outward. Labels sit 32 pixels out, each in a
        // 40 × 24 box.
        const auto labelCentre = pivot.getPointOnCircumference (radius + 32.0f, angle);
        drawArtworkText (g, labels[i], Rectangle<float> (40.0f, 24.0f).withCentre (labelCentre), 20.0f,
                         i >= 7 ? Colour (0xffc8352c) : Colour (0xff2a2622));
    }

    // "VU" sits in a 44-pixel band that starts 55% of the way down the face.
    drawArtworkText (g, "VU", face.withTrimmedTop (face.getHeight() * 0.55f).withHeight (44.0f), 36.0f, Colour (0xff2a2622));
}

Image renderVuMeter()
{
    constexpr int width = 380, height = 216;
    // The face, including its locked text drawing, is painted once. Each frame copies it and adds
    // only the needle and the overlays.
    const auto face = renderImage (width, height, paintVuFace);

    return renderFilmstrip (width, height, [&face] (Graphics& g, Rectangle<float> frame, float value)
    {
        g.drawImageAt (face, (int) frame.getX(), (int) frame.getY());
        const Point<float> pivot (frame.getCentreX(), frame.getBottom() + 40.0f);
        // The needle sweeps from -0.85 to +0.85 rad, slightly past the scale's ±0.8 ends, and
        // value 0.5 points straight up.
        const auto angle = -0.85f + 1.7f * value;
        // The needle runs from 70 pixels out to 0.9 × the frame height (194.4) from the pivot. A
        // 25%-black copy offset by 3, 3 serves as its shadow.
        const auto tip = pivot.getPointOnCircumference (frame.getHeight() * 0.9f, angle);
        const auto from = pivot.getPointOnCircumference (70.0f, angle);
        g.setColour (Colours::black.withAlpha (0.25f));
        g.drawLine ({ from.translated (3.0f, 3.0f), tip.translated (3.0f, 3.0f) }, 3.0f);
        g.setColour (Colour (0xff1a1a1a));
        g.drawLine ({ from, tip }, 2.5f);

        // The glass and the needle's cover over the pivot.
        g.setColour (Colour (0xff0d0d0d));
        // A dark bar from 24 to 10 pixels above the bottom, inset 10 pixels on each side, hides
        // the needle's root.
        g.fillRect (frame.withTop (frame.getBottom() - 24.0f).reduced (10.0f, 0.0f).withTrimmedBottom (10.0f));
        // The glass sheen is 18% white fading to clear by mid-height across the inset face.
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.18f), frame.getX(), frame.getY(), Colours::transparentWhite, frame.getX(), frame.getCentreY(), false));
        g.fillRoundedRectangle (frame.reduced (10.0f), 8.0f);
    });
}

/** A lever switch in its track: off to the left, on to the right with a lit track. The track is
    a mid grey, lighter than the dark ground the switches sit on: a track as dark as the ground
    would sink into it when the interface is made darker, which takes the darkest tones to black
    first. */
Image renderToggle (int width, int height, bool on, Colour light)
{
    return renderImage (width, height, [=] (Graphics& g, Rectangle<float> area)
    {
        // The slot is inset by 3 with a corner radius of half its height, giving a pill shape.
        const auto slot = area.reduced (3.0f);
        const auto corner = slot.getHeight() * 0.5f;
        g.setGradientFill (ColourGradient (palette::track.darker (0.3f), 0.0f, slot.getY(), palette::track.brighter (0.1f), 0.0f, slot.getBottom(), false));
        g.fillRoundedRectangle (slot, corner);

        if (on)
        {
            g.setColour (light.withAlpha (0.45f));
            // The corner shrinks by the same 3 as the inset, so the glow follows the slot's round
            // ends.
            g.fillRoundedRectangle (slot.reduced (3.0f), corner - 3.0f);
        }

        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (slot, corner, 2.0f);
        g.setColour (Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (slot.expanded (1.5f), corner + 1.5f, 1.0f);

        const auto thumbSize = slot.getHeight() - 6.0f;
        // The thumb's diameter is the slot height minus 6, and it sits 3 pixels from the end on
        // its side. For 78 × 44 the slot is 72 × 38 and the thumb 32, centred at x 56 when on and
        // x 22 when off.
        const auto thumb = Rectangle<float> (thumbSize, thumbSize)
                               .withCentre ({ on ? slot.getRight() - 3.0f - thumbSize * 0.5f : slot.getX() + 3.0f + thumbSize * 0.5f, slot.getCentreY() });
        g.setColour (Colours::black.withAlpha (0.45f));
        g.fillEllipse (thumb.translated (0.0f, 2.0f));
        g.setGradientFill (ColourGradient (Colour (0xfff0f0f0), thumb.getX(), thumb.getY(), Colour (0xff7d8083), thumb.getRight(), thumb.getBottom(), false));
        g.fillEllipse (thumb);
        g.setColour (on ? light : Colour (0xff55585b));
        // The centre dot is inset 36% on each side (8.96 across for a 32-pixel thumb), in the
        // light colour when on and grey when off.
        g.fillEllipse (thumb.reduced (thumbSize * 0.36f));
    });
}

Image renderGreenCover()
{
    return renderImage (6, 36, [] (Graphics& g, Rectangle<float> area)
    {
        // A 6 × 36 rounded bar shaded from light on the left to dark on the right.
        g.setGradientFill (ColourGradient (Colour (0xffe6e6e6), area.getX(), 0.0f, Colour (0xff6d7073), area.getRight(), 0.0f, false));
        g.fillRoundedRectangle (area, 2.0f);
    });
}

// Wraps a render function in a job that writes the image as a PNG. render is copied into the job
// and called only when the job runs.
void addImage (JobList& jobs, const char* name, double cost, std::function<Image()> render)
{
    jobs.push_back ({ name, cost, [render] (const File& target) { writePng (target, render()); } });
}
} // namespace

void addControlArtworkJobs (JobList& jobs)
{
    // Fields in order: bodyLight, bodyDark, pointer, arc, bodyScale, skirt, bipolar. Only main has
    // the skirt, and eqGain is the only bipolar look.
    const KnobLook main { Colour (0xff5a5e62), Colour (0xff1c1e20), palette::text, palette::green, 0.72f, true, false };
    const KnobLook eq { Colour (0xff55595d), Colour (0xff1d1f21), palette::text, palette::orange, 0.70f, false, false };
    const KnobLook eqGain { Colour (0xff55595d), Colour (0xff1d1f21), palette::text, palette::orange, 0.70f, false, true };
    // The orange look pairs a light body with a dark pointer.
    const KnobLook orange { Colour (0xfff4b06a), Colour (0xff9b4d12), Colour (0xff202020), palette::orange.withAlpha (0.8f), 0.70f, false, false };

    addImage (jobs, "main_knob.png", 8.0, [=] { return renderKnob (132, main); });
    addImage (jobs, "eq_large.png", 6.0, [=] { return renderKnob (108, eqGain); });
    addImage (jobs, "eq_small.png", 5.0, [=] { return renderKnob (96, eq); });
    addImage (jobs, "orange_knob.png", 3.0, [=] { return renderKnob (60, orange); });
    addImage (jobs, "orange_knob_2.png", 3.0, [=] { return renderKnob (48, orange); });
    addImage (jobs, "green_left.png", 4.0, [] { return renderBandwidthHalf (true); });
    addImage (jobs, "green_right.png", 4.0, [] { return renderBandwidthHalf (false); });
    // Plain functions convert to the std::function parameter.
    addImage (jobs, "vu.png", 40.0, renderVuMeter);
    addImage (jobs, "green_cover.png", 0.1, renderGreenCover);
    // The two switch families differ in height (44 and 42) and in light colour, green or orange.
    addImage (jobs, "bg_switch_on.png", 0.1, [] { return renderToggle (78, 44, true, palette::green); });
    addImage (jobs, "bg_switch_off.png", 0.1, [] { return renderToggle (78, 44, false, palette::green); });
    addImage (jobs, "mainbox_switch_on.png", 0.1, [] { return renderToggle (78, 42, true, palette::orange); });
    addImage (jobs, "mainbox_switch_off.png", 0.1, [] { return renderToggle (78, 42, false, palette::orange); });
}
} // namespace media
