// Buttons in an off and an on state: round panel buttons, the overlay buttons, the top-bar
// glyphs and the lock icons. The glyphs are plain generic shapes.

#include "ArtworkStyle.h"
#include "MediaJob.h"

namespace media
{
namespace
{
using namespace juce;

using Glyph = std::function<void (Graphics&, Rectangle<float>, Colour)>;

// Used by the outline glyphs. Curved joints and round ends keep corners and line tips soft at
// small sizes.
void strokeGlyph (Graphics& g, const Path& path, Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (path, PathStrokeType (thickness, PathStrokeType::curved, PathStrokeType::rounded));
}

// Draws three dots in a row, each 20% of the box width across, with centres 1.7 diameters apart. A
// 20-wide box gives 4-pixel dots centred at -6.8, 0 and +6.8 from the middle.
void dots (Graphics& g, Rectangle<float> r, Colour c)
{
    const auto size = r.getWidth() * 0.2f;
    g.setColour (c);

    for (int i = -1; i <= 1; ++i)
        g.fillEllipse (Rectangle<float> (size, size).withCentre (r.getCentre().translated ((float) i * size * 1.7f, 0.0f)));
}

// A slanted pencil outline: five points run from the lower-left tip to the upper-right end and
// back, closed and stroked but not filled.
void pencil (Graphics& g, Rectangle<float> r, Colour c)
{
    Path p;
    p.startNewSubPath (r.getX() + r.getWidth() * 0.15f, r.getBottom() - r.getHeight() * 0.15f);
    p.lineTo (r.getX() + r.getWidth() * 0.25f, r.getBottom() - r.getHeight() * 0.4f);
    p.lineTo (r.getRight() - r.getWidth() * 0.3f, r.getY() + r.getHeight() * 0.1f);
    p.lineTo (r.getRight() - r.getWidth() * 0.1f, r.getY() + r.getHeight() * 0.3f);
    p.lineTo (r.getX() + r.getWidth() * 0.4f, r.getBottom() - r.getHeight() * 0.25f);
    p.closeSubPath();
    strokeGlyph (g, p, c, r.getWidth() * 0.1f);
}

void cross (Graphics& g, Rectangle<float> r, Colour c)
{
    Path p;
    // The box is inset by 20% of the width on every side, so the two diagonals stay clear of the
    // edges.
    const auto s = r.reduced (r.getWidth() * 0.2f);
    p.startNewSubPath (s.getTopLeft());
    p.lineTo (s.getBottomRight());
    p.startNewSubPath (s.getTopRight());
    p.lineTo (s.getBottomLeft());
    strokeGlyph (g, p, c, r.getWidth() * 0.12f);
}

// When right is true the point sits on the right edge of the inset box (forward); otherwise it
// sits on the left (back). The inset is 28% horizontally and 20% vertically, so the chevron is
// taller than it is wide.
void chevron (Graphics& g, Rectangle<float> r, Colour c, bool right)
{
    const auto s = r.reduced (r.getWidth() * 0.28f, r.getHeight() * 0.2f);
    Path p;
    p.startNewSubPath (right ? s.getX() : s.getRight(), s.getY());
    p.lineTo (right ? s.getRight() : s.getX(), s.getCentreY());
    p.lineTo (right ? s.getX() : s.getRight(), s.getBottom());
    strokeGlyph (g, p, c, r.getWidth() * 0.12f);
}

void power (Graphics& g, Rectangle<float> r, Colour c)
{
    const auto s = r.reduced (r.getWidth() * 0.18f);
    Path p;
    // JUCE measures arc angles clockwise from 12 o'clock. Running from 0.7 to 2π - 0.7 therefore
    // leaves a 1.4-radian gap centred at the top, where the stem drops from just above the box to
    // its centre.
    p.addCentredArc (s.getCentreX(), s.getCentreY(), s.getWidth() * 0.45f, s.getHeight() * 0.45f, 0.0f, 0.7f, MathConstants<float>::twoPi - 0.7f, true);
    p.startNewSubPath (s.getCentreX(), s.getY() - s.getHeight() * 0.05f);
    p.lineTo (s.getCentreX(), s.getCentreY());
    strokeGlyph (g, p, c, r.getWidth() * 0.1f);
}

void bell (Graphics& g, Rectangle<float> r, Colour c)
{
    // The bell's sides rise through curves from a flared base at 80% of the height to a rounded
    // top made by a cubic. The clapper is a circle a quarter of the box wide, centred just above
    // the bottom.
    const auto s = r.reduced (r.getWidth() * 0.2f);
    Path p;
    p.startNewSubPath (s.getX(), s.getBottom() - s.getHeight() * 0.2f);
    p.quadraticTo (s.getX() + s.getWidth() * 0.15f, s.getBottom() - s.getHeight() * 0.35f, s.getX() + s.getWidth() * 0.15f, s.getCentreY());
    p.cubicTo (s.getX() + s.getWidth() * 0.15f, s.getY(), s.getRight() - s.getWidth() * 0.15f, s.getY(), s.getRight() - s.getWidth() * 0.15f, s.getCentreY());
    p.quadraticTo (s.getRight() - s.getWidth() * 0.15f, s.getBottom() - s.getHeight() * 0.35f, s.getRight(), s.getBottom() - s.getHeight() * 0.2f);
    p.closeSubPath();
    g.setColour (c);
    g.fillPath (p);
    g.fillEllipse (Rectangle<float> (s.getWidth() * 0.25f, s.getWidth() * 0.25f).withCentre ({ s.getCentreX(), s.getBottom() - s.getHeight() * 0.05f }));
}

void trash (Graphics& g, Rectangle<float> r, Colour c)
{
    // The box is 0.6 × 0.7 of the height, centred. The can loses its top 22% and 8% of the width
    // on each side, and the lid is a bar over the top 10%. The handle is a bar 35% wide, raised by
    // 6% of the height so it pokes above the lid.
    const auto s = r.withSizeKeepingCentre (r.getHeight() * 0.6f, r.getHeight() * 0.7f);
    g.setColour (c);
    g.fillRoundedRectangle (s.withTrimmedTop (s.getHeight() * 0.22f).reduced (s.getWidth() * 0.08f, 0.0f), 2.0f);
    g.fillRect (s.withHeight (s.getHeight() * 0.1f));
    g.fillRect (s.withSizeKeepingCentre (s.getWidth() * 0.35f, s.getHeight()).withHeight (s.getHeight() * 0.08f).translated (0.0f, -s.getHeight() * 0.06f));
}

void floppy (Graphics& g, Rectangle<float> r, Colour c)
{
    // A square of 66% of the height with its top-right corner cut at 20%. The two black rectangles
    // drawn over it are the upper shutter and the lower label.
    const auto s = r.withSizeKeepingCentre (r.getHeight() * 0.66f, r.getHeight() * 0.66f);
    Path body;
    body.startNewSubPath (s.getTopLeft());
    body.lineTo (s.getRight() - s.getWidth() * 0.2f, s.getY());
    body.lineTo (s.getRight(), s.getY() + s.getHeight() * 0.2f);
    body.lineTo (s.getBottomRight());
    body.lineTo (s.getBottomLeft());
    body.closeSubPath();
    g.setColour (c);
    g.fillPath (body);
    g.setColour (Colours::black.withAlpha (0.7f));
    g.fillRect (s.reduced (s.getWidth() * 0.22f, 0.0f).withHeight (s.getHeight() * 0.3f).translated (0.0f, s.getHeight() * 0.08f));
    g.fillRect (s.reduced (s.getWidth() * 0.15f, 0.0f).withTrimmedTop (s.getHeight() * 0.55f).withTrimmedBottom (s.getHeight() * 0.1f));
}

void dice (Graphics& g, Rectangle<float> r, Colour c)
{
    const auto s = r.withSizeKeepingCentre (r.getHeight() * 0.64f, r.getHeight() * 0.64f);
    g.setColour (c);
    g.drawRoundedRectangle (s, s.getWidth() * 0.18f, r.getHeight() * 0.07f);
    const auto pip = s.getWidth() * 0.16f;

    // Pips sit at the four corner positions (30% and 70%) and the centre, forming the five-spot
    // face.
    for (auto point : { Point<float> (0.3f, 0.3f), Point<float> (0.5f, 0.5f), Point<float> (0.7f, 0.7f), Point<float> (0.7f, 0.3f), Point<float> (0.3f, 0.7f) })
        g.fillEllipse (Rectangle<float> (pip, pip).withCentre ({ s.getX() + point.x * s.getWidth(), s.getY() + point.y * s.getHeight() }));
}

void triangle (Graphics& g, Rectangle<float> r, Colour c, bool up)
{
    // The box is 1.1 × 0.55 of the height. With up true the apex is at the top and the base along
    // the bottom; otherwise it is the other way round.
    const auto s = r.withSizeKeepingCentre (r.getHeight() * 1.1f, r.getHeight() * 0.55f);
    Path p;
    p.addTriangle (s.getX(), up ? s.getBottom() : s.getY(), s.getRight(), up ? s.getBottom() : s.getY(), s.getCentreX(), up ? s.getY() : s.getBottom());
    g.setColour (c);
    g.fillPath (p);
}

void panelGlyph (Graphics& g, Rectangle<float> r, Colour c)
{
    const auto s = r.reduced (r.getWidth() * 0.2f);
    g.setColour (c);
    // A rounded outline with its top quarter filled as a title bar.
    g.drawRoundedRectangle (s, 3.0f, 3.0f);
    g.fillRect (s.withHeight (s.getHeight() * 0.25f));
}

void padlock (Graphics& g, Rectangle<float> r, Colour c, bool open)
{
    // In a 64 × 64 image, the body spans x 8.96 to 55.04 and y 32 to 60.8. The shackle is w =
    // 28.57 wide, with its left leg at x 17.71 and its arc centred at y 20.69.
    const auto body = r.withTrimmedTop (r.getHeight() * 0.45f).reduced (r.getWidth() * 0.14f, r.getHeight() * 0.05f);
    Path shackle;
    const auto w = body.getWidth() * 0.62f;
    const auto left = body.getCentreX() - w * 0.5f;
    const auto top = r.getY() + r.getHeight() * 0.1f;
    shackle.startNewSubPath (left, body.getY());
    shackle.lineTo (left, top + w * 0.5f);
    // The arc runs clockwise from -π/2 (9 o'clock) through 12 o'clock to π/2 (3 o'clock). It joins
    // the left leg because no new sub-path is started.
    shackle.addCentredArc (body.getCentreX(), top + w * 0.5f, w * 0.5f, w * 0.5f, 0.0f, -MathConstants<float>::halfPi, MathConstants<float>::halfPi);
    // When closed, the right leg returns to the body top. When open, it stops at top + 0.75w
    // (27.83 in the 64-pixel case), leaving a gap above the body at y 32.
    shackle.lineTo (left + w, open ? top + w * 0.75f : body.getY());
    strokeGlyph (g, shackle, c, r.getWidth() * 0.1f);
    g.setColour (c);
    g.fillRoundedRectangle (body, r.getWidth() * 0.08f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillEllipse (Rectangle<float> (body.getHeight() * 0.28f, body.getHeight() * 0.28f).withCentre (body.getCentre()));
}

/** A round panel button: a bevelled cap, its glyph lit when on. */
Image renderRoundButton (int size, bool on, const Glyph& glyph)
{
    // The lambda runs inside renderImage before it returns, so capturing on and glyph by reference
    // is enough.
    return renderImage (size, size, [&] (Graphics& g, Rectangle<float> area)
    {
        const auto cap = area.reduced (2.0f);
        g.setColour (Colours::black.withAlpha (0.5f));
        // The shadow is the same ellipse in half-alpha black, 1.5 pixels lower, so it shows below
        // the cap.
        g.fillEllipse (cap.translated (0.0f, 1.5f));
        g.setGradientFill (ColourGradient (on ? Colour (0xff4a4e52) : Colour (0xff3d4043), cap.getX(), cap.getY(),
                                           Colour (0xff1a1b1c), cap.getRight(), cap.getBottom(), false));
        g.fillEllipse (cap);
        g.setColour (on ? palette::green.withAlpha (0.8f) : Colours::black.withAlpha (0.6f));
        g.drawEllipse (cap.reduced (1.0f), 1.5f);
        // The glyph box is inset by 22% of the cap width. Size 46 gives a 42-pixel cap and a glyph
        // box 23.52 pixels wide.
        glyph (g, cap.reduced (cap.getWidth() * 0.22f), on ? palette::green : palette::text.withAlpha (0.8f));
    });
}

/** A top-bar glyph on a transparent ground: grey when off, lit when on. */
Image renderTopBarButton (int width, int height, bool on, Colour onColour, const Glyph& glyph)
{
    return renderImage (width, height, [&] (Graphics& g, Rectangle<float> area)
    {
        // Only the glyph is drawn, with no cap, so the image stays transparent around it.
        glyph (g, area.reduced (2.0f), on ? onColour : Colour (0xff9a9a9a));
    });
}

// stem must contain "STATE", which becomes "off" and "on" in the two job names. Each job holds its
// own copy of render and draws only when it runs.
void addPair (JobList& jobs, const String& stem, const std::function<Image (bool on)>& render)
{
    jobs.push_back ({ stem.replace ("STATE", "off"), 0.2, [render] (const File& target) { writePng (target, render (false)); } });
    jobs.push_back ({ stem.replace ("STATE", "on"), 0.2, [render] (const File& target) { writePng (target, render (true)); } });
}
} // namespace

void addButtonArtworkJobs (JobList& jobs)
{
    // These adapters pin chevron's direction so it fits the three-argument Glyph type.
    const Glyph back = [] (Graphics& g, Rectangle<float> r, Colour c) { chevron (g, r, c, false); };
    const Glyph forward = [] (Graphics& g, Rectangle<float> r, Colour c) { chevron (g, r, c, true); };

    addPair (jobs, "more_STATE.png", [] (bool on) { return renderRoundButton (46, on, dots); });
    addPair (jobs, "edit_STATE.png", [] (bool on) { return renderRoundButton (46, on, pencil); });
    addPair (jobs, "closebig_STATE.png", [] (bool on) { return renderRoundButton (46, on, cross); });
    addPair (jobs, "back_STATE.png", [back] (bool on) { return renderRoundButton (46, on, back); });
    addPair (jobs, "forward_STATE.png", [forward] (bool on) { return renderRoundButton (46, on, forward); });
    // The same round button as above, at 38 pixels instead of 46.
    addPair (jobs, "editbypass_STATE.png", [] (bool on) { return renderRoundButton (38, on, power); });
    addPair (jobs, "close_STATE.png", [] (bool on) { return renderRoundButton (38, on, cross); });

    // The lit colour for every top-bar glyph except bypass, which lights green.
    const auto lit = palette::text;
    addPair (jobs, "bell_STATE_2x.png", [lit] (bool on) { return renderTopBarButton (40, 40, on, lit, bell); });
    addPair (jobs, "bypass_STATE_2x.png", [] (bool on) { return renderTopBarButton (40, 40, on, palette::green, power); });
    addPair (jobs, "delete_STATE_2x.png", [lit] (bool on) { return renderTopBarButton (62, 50, on, lit, trash); });
    addPair (jobs, "more_STATE_2x.png", [lit] (bool on) { return renderTopBarButton (40, 40, on, lit, dots); });
    addPair (jobs, "panel_STATE_2x.png", [lit] (bool on) { return renderTopBarButton (44, 38, on, lit, panelGlyph); });
    addPair (jobs, "random_STATE_2x.png", [lit] (bool on) { return renderTopBarButton (62, 50, on, lit, dice); });
    addPair (jobs, "save_STATE_2x.png", [lit] (bool on) { return renderTopBarButton (62, 50, on, lit, floppy); });
    // The triangle points up for prev and down for next, in a 42 × 24 image.
    addPair (jobs, "prev_STATE_2x.png", [lit] (bool on)
             { return renderTopBarButton (42, 24, on, lit, [] (Graphics& g, Rectangle<float> r, Colour c) { triangle (g, r, c, true); }); });
    addPair (jobs, "next_STATE_2x.png", [lit] (bool on)
             { return renderTopBarButton (42, 24, on, lit, [] (Graphics& g, Rectangle<float> r, Colour c) { triangle (g, r, c, false); }); });

    // The lock is drawn closed in orange and the unlock open in dim grey. Each is a single image
    // rather than an off/on pair.
    jobs.push_back ({ "lock.png", 0.2, [] (const File& target)
                      { writePng (target, renderImage (64, 64, [] (Graphics& g, Rectangle<float> r) { padlock (g, r, palette::orange, false); })); } });
    jobs.push_back ({ "unlock.png", 0.2, [] (const File& target)
                      { writePng (target, renderImage (64, 64, [] (Graphics& g, Rectangle<float> r) { padlock (g, r, palette::dimText, true); })); } });
}
} // namespace media
