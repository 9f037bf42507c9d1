// The main panel's background, drawn at twice the 1030 x 500 canvas: top bar, the input,
// spring and equaliser sections with recessed frames where the editor places its meter,
// picture box and graph, wells under the knobs; and the application icons.

#include "ArtworkStyle.h"
#include "MediaJob.h"

namespace media
{
namespace
{
using namespace juce;

constexpr float scale = 2.0f;
constexpr float wellMargin = 4.0f;   // how far a knob's well reaches beyond the knob

Rectangle<float> canvas (float x, float y, float w, float h)
{
    return { x * scale, y * scale, w * scale, h * scale };
}

void recessedFrame (Graphics& g, Rectangle<float> r, float corner)
{
    const auto outer = r.expanded (3.0f * scale);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (outer, corner + 3.0f * scale);
    g.setColour (Colours::white.withAlpha (0.07f));
    g.drawRoundedRectangle (outer.translated (0.0f, 1.0f), corner + 3.0f * scale, 1.5f);
    g.setColour (palette::recess);
    g.fillRoundedRectangle (r, corner);
}

void knobWell (Graphics& g, float x, float y, float size)
{
    const auto r = canvas (x, y, size, size).expanded (wellMargin * scale);
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.45f), r.getX(), r.getY(), Colours::white.withAlpha (0.06f), r.getRight(), r.getBottom(), false));
    g.fillEllipse (r);
}

void screw (Graphics& g, float x, float y)
{
    const auto r = canvas (x - 4.0f, y - 4.0f, 8.0f, 8.0f);
    g.setGradientFill (ColourGradient (Colour (0xffb8bbbe), r.getX(), r.getY(), Colour (0xff44474a), r.getRight(), r.getBottom(), false));
    g.fillEllipse (r);
    g.setColour (Colour (0xff232425));
    g.drawLine (r.getX() + 3.0f, r.getCentreY() + 2.0f, r.getRight() - 3.0f, r.getCentreY() - 2.0f, 2.5f);
}

void section (Graphics& g, Rectangle<float> r, Random& random)
{
    g.setGradientFill (ColourGradient (palette::panelLight, r.getX(), r.getY(), palette::panel, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 6.0f * scale);
    {
        const Graphics::ScopedSaveState state (g);
        Path clip;
        clip.addRoundedRectangle (r, 6.0f * scale);
        g.reduceClipRegion (clip);
        addGrain (g, r.toNearestInt(), random, 0.035f);
    }
    g.setColour (Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (r.reduced (1.0f), 6.0f * scale, 2.0f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (r, 6.0f * scale, 2.0f);
    screw (g, r.getX() / scale + 9.0f, r.getY() / scale + 9.0f);
    screw (g, r.getRight() / scale - 9.0f, r.getY() / scale + 9.0f);
    screw (g, r.getX() / scale + 9.0f, r.getBottom() / scale - 9.0f);
    screw (g, r.getRight() / scale - 9.0f, r.getBottom() / scale - 9.0f);
}

/** Where a divider runs: midway between the wells of two neighbouring bands, given the right
    edge of the left band's knobs and the left edge of the right band's knobs. */
float bandDividerX (float leftKnobsRight, float rightKnobsLeft)
{
    return 0.5f * ((leftKnobsRight + wellMargin) + (rightKnobsLeft - wellMargin));
}

void paintBackground (Graphics& g, Rectangle<float> area)
{
    Random random (seedFor ("background_2x.png"));
    g.fillAll (palette::panelDark);
    addGrain (g, area.toNearestInt(), random, 0.03f);

    // Top bar
    g.setGradientFill (ColourGradient (Colour (0xff1b1c1d), 0.0f, 0.0f, Colour (0xff141515), 0.0f, 50.0f * scale, false));
    g.fillRect (canvas (0, 0, 1030, 50));
    g.setColour (Colours::black);
    g.fillRect (canvas (0, 50, 1030, 1));
    g.setColour (Colours::white.withAlpha (0.06f));
    g.fillRect (canvas (0, 51, 1030, 0.5f));

    // Sections: input and output levels, the spring unit, the equaliser.
    section (g, canvas (22, 60, 242, 430), random);
    section (g, canvas (272, 60, 406, 430), random);
    section (g, canvas (686, 60, 322, 430), random);

    recessedFrame (g, canvas (47, 71, 190, 108), 4.0f * scale);         // VU meter
    recessedFrame (g, canvas (45, 200, 194, 22), 8.0f * scale);         // bandwidth slider
    recessedFrame (g, canvas (365, 75, 220, 25), 4.0f * scale);         // model list
    recessedFrame (g, canvas (390, 56, 169, 8), 3.0f * scale);          // loading progress
    recessedFrame (g, canvas (714, 73, 268, 128), 3.0f * scale);        // equaliser graph

    // The spring picture and, below it, the switch or edit row share one window: the edit row's
    // length text lies between the two, where a border of its own would cut through it.
    recessedFrame (g, canvas (288, 103, 375, 261), 3.0f * scale);

    // The equaliser's switches with their option labels: on a dark ground like the spring row's,
    // where their texts keep their contrast when the interface is made brighter.
    recessedFrame (g, canvas (704, 421, 286, 61), 4.0f * scale);

    for (auto [x, y] : { std::pair (47, 269), std::pair (169, 269), std::pair (47, 385), std::pair (169, 385),
                         std::pair (280, 385), std::pair (387, 385), std::pair (494, 385), std::pair (601, 385) })
        knobWell (g, (float) x, (float) y, 66.0f);

    for (auto [x, y, size] : { std::tuple (712, 243, 48), std::tuple (789, 243, 48), std::tuple (857, 243, 48), std::tuple (934, 243, 48),
                               std::tuple (710, 332, 54), std::tuple (821, 332, 54), std::tuple (933, 332, 54) })
        knobWell (g, (float) x, (float) y, (float) size);

    // Dividers between the equaliser's bands, each midway in the gap between two bands' knobs,
    // from under the band titles to over the switch row.
    // Bass Gain's right edge and Mid Frequency's left edge; Mid Q's right edge and Treble Gain's left edge.
    for (auto x : { bandDividerX (764.0f, 789.0f), bandDividerX (905.0f, 933.0f) })
    {
        g.setColour (Colours::black.withAlpha (0.5f));
        g.fillRect (canvas (x - 0.5f, 232, 1, 182));
        g.setColour (Colours::white.withAlpha (0.06f));
        g.fillRect (canvas (x + 0.5f, 232, 0.5f, 182));
    }
}

/** A coil spring on a dark tile: the application icon, opaque. */
void paintAppIcon (Graphics& g, Rectangle<float> area)
{
    const auto s = area.getWidth();
    g.setGradientFill (ColourGradient (palette::panelLight, 0.0f, 0.0f, palette::panelDark, s, s, false));
    g.fillAll();
    g.setColour (palette::recess);
    g.fillRoundedRectangle (area.reduced (s * 0.08f), s * 0.16f);

    // A helix seen from the side: each turn is a loop, drifting along the spring's axis.
    Path coil;
    const auto turns = 7;
    const auto left = s * 0.22f, right = s * 0.78f, centreY = s * 0.5f;
    const auto radiusX = s * 0.045f, radiusY = s * 0.17f;
    const auto points = turns * 48;

    for (int i = 0; i <= points; ++i)
    {
        const auto t = (float) i / (float) points;
        const auto phase = t * (float) turns * MathConstants<float>::twoPi;
        const Point<float> p (left + t * (right - left) + radiusX * std::sin (phase), centreY - radiusY * std::cos (phase));

        if (i == 0)
            coil.startNewSubPath (p);
        else
            coil.lineTo (p);
    }

    g.setColour (palette::green);
    g.strokePath (coil, PathStrokeType (s * 0.03f, PathStrokeType::curved, PathStrokeType::rounded));
}
} // namespace

void addPanelArtworkJobs (JobList& jobs)
{
    jobs.push_back ({ "background_2x.png", 30.0, [] (const File& target) { writePng (target, renderImage (2060, 1000, paintBackground, true)); } });
    jobs.push_back ({ "AppIcon-512.png", 5.0, [] (const File& target) { writePng (target, renderImage (512, 512, paintAppIcon, true)); } });
    jobs.push_back ({ "AppIcon-1024.png", 15.0, [] (const File& target) { writePng (target, renderImage (1024, 1024, paintAppIcon, true)); } });
}
} // namespace media
