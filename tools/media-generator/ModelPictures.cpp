// One 750 x 340 drawing per spring unit, plus the picture for "no unit". Each drawing is
// built from the unit's kind of housing, its colours, its controls and, for open tanks,
// its springs, so every unit looks different.

#include "ArtworkStyle.h"
#include "MediaJob.h"

namespace media
{
namespace
{
using namespace juce;

enum class Housing { rack, tabletop, tapeEcho, module, pipe, tank, stackedTanks, comboAmp, ampHead, synthCase };

struct PictureDesign
{
    const char* fileName;
    const char* label;
    Housing housing;
    Colour body;
    Colour face;
    int knobs;
    int springs;
};

const PictureDesign designs[] = {
    { "Synthi.png", "SYNTHI", Housing::synthCase, Colour (0xff3b2f25), Colour (0xffc9c2b2), 6, 2 },
    { "Stacked_2.png", "SPRINGRAY", Housing::stackedTanks, Colour (0xff6f7478), Colour (0xff2b2d2f), 0, 3 },
    { "Single.png", "SPRINGRAY", Housing::tank, Colour (0xff7a7f83), Colour (0xff2b2d2f), 0, 3 },
    { "Honor.png", "SUPERREVERB 76", Housing::comboAmp, Colour (0xff2a2a2a), Colour (0xffb8b8b0), 8, 2 },
    { "A199.png", "A-199", Housing::module, Colour (0xff202224), Colour (0xffd8dadc), 3, 3 },
    { "Audition.png", "AUDITION", Housing::ampHead, Colour (0xff222222), Colour (0xff9c1f1f), 5, 1 },
    { "EchoBox.png", "ECHO BOX", Housing::tabletop, Colour (0xff8a5a2b), Colour (0xffe5dcc5), 2, 1 },
    { "GBS.png", "GBS", Housing::pipe, Colour (0xff8d9296), Colour (0xff4a4d50), 0, 6 },
    { "GR-1.png", "GR-1", Housing::rack, Colour (0xff1d1e20), Colour (0xff2f3134), 6, 4 },
    { "Spacexpander.png", "SPACEXPANDER", Housing::tabletop, Colour (0xff4b3a2a), Colour (0xff2c2c2c), 3, 2 },
    { "HR-12.png", "HR-12", Housing::tabletop, Colour (0xff6b4a2e), Colour (0xffc7c9cb), 4, 2 },
    { "HSV-1.png", "HVS-1", Housing::tabletop, Colour (0xff3d2d22), Colour (0xffb59a62), 4, 2 },
    { "Meza.png", "MEZA", Housing::comboAmp, Colour (0xff181818), Colour (0xff3a3a3a), 7, 3 },
    { "RA-844.png", "RA-844", Housing::tabletop, Colour (0xff2e3a4a), Colour (0xffd9dde2), 2, 1 },
    { "RE-200.png", "RE-200", Housing::tapeEcho, Colour (0xff3c4a3a), Colour (0xff1f1f1f), 7, 3 },
    { "RE-201.png", "RE-201", Housing::tapeEcho, Colour (0xff2f4a35), Colour (0xff202020), 9, 3 },
    { "REV-25.png", "REV-25", Housing::tabletop, Colour (0xff5a5f63), Colour (0xff1e1e1e), 3, 1 },
    { "RV-1.png", "RV-1", Housing::rack, Colour (0xff3c3f43), Colour (0xffb6b9bc), 4, 3 },
    { "SR-202W.png", "SR-202W", Housing::tabletop, Colour (0xffa0a4a8), Colour (0xff26282a), 5, 2 },
    { "Twin.png", "TWIN", Housing::comboAmp, Colour (0xff1a1a1a), Colour (0xffcfd2d4), 9, 3 },
    { "off.png", "", Housing::tank, Colour (0xff34373a), Colour (0xff1c1d1e), 0, 0 },
};

void paintBackdrop (Graphics& g, Rectangle<float> area, Random& random)
{
    g.setGradientFill (ColourGradient (Colour (0xff2a2c2e), area.getCentreX(), area.getCentreY(), Colour (0xff0e0f10), 0.0f, 0.0f, true));
    g.fillAll();
    addGrain (g, area.toNearestInt(), random, 0.03f);
}

void shadedBox (Graphics& g, Rectangle<float> r, Colour colour, float corner)
{
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (r.translated (6.0f, 10.0f), corner);
    g.setGradientFill (ColourGradient (colour.brighter (0.25f), r.getX(), r.getY(), colour.darker (0.4f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (r.reduced (1.0f), corner, 1.5f);
}

void knob (Graphics& g, Point<float> centre, float radius, Random& random, Colour cap)
{
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillEllipse (Rectangle<float> (radius * 2.2f, radius * 2.2f).withCentre (centre.translated (1.5f, 3.0f)));
    g.setGradientFill (ColourGradient (cap.brighter (0.4f), centre.x - radius, centre.y - radius, cap.darker (0.6f), centre.x + radius, centre.y + radius, false));
    g.fillEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    const auto angle = -2.3f + 4.6f * random.nextFloat();
    g.setColour (cap.getPerceivedBrightness() > 0.5f ? Colours::black : Colours::white);
    g.drawLine ({ centre, centre.getPointOnCircumference (radius * 0.8f, angle) }, juce::jmax (1.5f, radius * 0.15f));
}

void knobRow (Graphics& g, Rectangle<float> r, int count, Random& random, Colour cap)
{
    if (count <= 0)
        return;

    const auto step = r.getWidth() / (float) count;
    const auto radius = juce::jmin (step * 0.3f, r.getHeight() * 0.38f);

    for (int i = 0; i < count; ++i)
        knob (g, { r.getX() + step * ((float) i + 0.5f), r.getCentreY() }, radius, random, cap);
}

void coil (Graphics& g, Rectangle<float> r, int turns, Colour colour)
{
    Path p;
    p.startNewSubPath (r.getX(), r.getCentreY());
    const auto points = turns * 16;

    for (int i = 1; i <= points; ++i)
    {
        const auto t = (float) i / (float) points;
        p.lineTo (r.getX() + t * r.getWidth() + std::sin (t * turns * MathConstants<float>::twoPi) * 2.0f,
                  r.getCentreY() + 0.5f * r.getHeight() * std::sin (t * turns * MathConstants<float>::twoPi + 1.2f));
    }

    g.setColour (Colours::black.withAlpha (0.45f));
    g.strokePath (p, PathStrokeType (2.4f), AffineTransform::translation (1.5f, 2.5f));
    g.setColour (colour);
    g.strokePath (p, PathStrokeType (1.8f));
}

void springsIn (Graphics& g, Rectangle<float> pan, int count, Random& random)
{
    for (int i = 0; i < count; ++i)
    {
        const auto lane = pan.getHeight() / (float) count;
        const auto row = pan.withHeight (lane).translated (0.0f, lane * (float) i).reduced (30.0f, lane * 0.3f);
        g.setColour (Colour (0xff8a6a3a));
        g.fillRect (row.withWidth (18.0f).withX (row.getX() - 22.0f).expanded (0.0f, 4.0f));
        g.fillRect (row.withWidth (18.0f).withX (row.getRight() + 4.0f).expanded (0.0f, 4.0f));
        coil (g, row, 60 + random.nextInt (30), Colour (0xffd8dadc));
    }
}

void nameplate (Graphics& g, Rectangle<float> r, const String& label, Colour face)
{
    if (label.isEmpty())
        return;

    const auto light = face.getPerceivedBrightness() > 0.5f;
    drawArtworkText (g, label, r, juce::jmin (34.0f, r.getHeight() * 0.8f), light ? Colour (0xff1b1b1b) : Colour (0xffe8e8e8));
}

void paintUnit (Graphics& g, Rectangle<float> area, const PictureDesign& d, Random& random)
{
    const auto accent = d.face.contrasting (0.5f);

    switch (d.housing)
    {
        case Housing::rack:
        {
            const auto body = area.withSizeKeepingCentre (660.0f, 110.0f);
            shadedBox (g, body, d.body, 4.0f);
            g.setColour (d.body.brighter (0.3f));
            g.fillRect (body.withWidth (26.0f).translated (-20.0f, 0.0f));
            g.fillRect (body.withWidth (26.0f).withX (body.getRight() - 6.0f));
            auto face = body.reduced (16.0f, 14.0f);
            g.setColour (d.face);
            g.fillRoundedRectangle (face, 3.0f);
            nameplate (g, face.removeFromLeft (160.0f), d.label, d.face);
            knobRow (g, face.removeFromLeft (380.0f), d.knobs, random, Colour (0xff9da1a5));
            g.setColour (Colour (0xffd84a3a));
            g.fillEllipse (Rectangle<float> (10.0f, 10.0f).withCentre (face.getCentre()));
            break;
        }

        case Housing::tabletop:
        {
            const auto height = 120.0f + 50.0f * (float) d.knobs / 5.0f;
            const auto body = area.withSizeKeepingCentre (420.0f + 40.0f * (float) d.knobs, height);
            shadedBox (g, body, d.body, 10.0f);
            auto face = body.reduced (22.0f, 18.0f);
            g.setColour (d.face);
            g.fillRoundedRectangle (face, 4.0f);
            nameplate (g, face.removeFromTop (face.getHeight() * 0.4f), d.label, d.face);
            knobRow (g, face.reduced (10.0f, 6.0f), d.knobs, random, d.face.contrasting (0.35f));
            break;
        }

        case Housing::tapeEcho:
        {
            const auto body = area.withSizeKeepingCentre (640.0f, 230.0f);
            shadedBox (g, body, d.body, 8.0f);
            auto top = body.reduced (20.0f).removeFromTop (110.0f);
            g.setColour (Colour (0xff101010));
            g.fillRoundedRectangle (top.removeFromLeft (260.0f), 6.0f);
            for (auto reelX : { 55.0f, 165.0f })
            {
                const Rectangle<float> reel (body.getX() + reelX, body.getY() + 38.0f, 70.0f, 70.0f);
                g.setColour (Colour (0xff6b4a30));
                g.fillEllipse (reel);
                g.setColour (Colour (0xffb8b8b8));
                g.fillEllipse (reel.reduced (24.0f));
                g.setColour (Colour (0xff101010));
                g.fillEllipse (reel.reduced (31.0f));
            }
            nameplate (g, top, d.label, d.body);
            auto controls = body.reduced (20.0f).withTrimmedTop (125.0f);
            g.setColour (d.face);
            g.fillRoundedRectangle (controls, 4.0f);
            knobRow (g, controls.reduced (8.0f), d.knobs, random, Colour (0xffc0c0c0));
            break;
        }

        case Housing::module:
        {
            const auto body = area.withSizeKeepingCentre (150.0f, 310.0f);
            shadedBox (g, body, d.face, 2.0f);
            auto face = body.reduced (12.0f);
            nameplate (g, face.removeFromTop (40.0f), d.label, d.face);

            for (int i = 0; i < d.knobs; ++i)
                knob (g, { face.getCentreX(), face.getY() + 30.0f + 50.0f * (float) i }, 18.0f, random, Colour (0xff303234));

            for (int i = 0; i < 4; ++i)
            {
                const auto jack = Rectangle<float> (22.0f, 22.0f).withCentre ({ face.getX() + 30.0f + 60.0f * (float) (i % 2), face.getBottom() - 60.0f + 36.0f * (float) (i / 2) });
                g.setColour (Colour (0xff9da1a5));
                g.fillEllipse (jack);
                g.setColour (Colours::black);
                g.fillEllipse (jack.reduced (6.0f));
            }
            break;
        }

        case Housing::pipe:
        {
            const auto pipe = area.withSizeKeepingCentre (640.0f, 90.0f);
            g.setColour (Colours::black.withAlpha (0.5f));
            g.fillRoundedRectangle (pipe.translated (6.0f, 12.0f), 40.0f);
            g.setGradientFill (ColourGradient (d.body.brighter (0.5f), 0.0f, pipe.getY(), d.body.darker (0.7f), 0.0f, pipe.getBottom(), false));
            g.fillRoundedRectangle (pipe, 40.0f);
            g.setColour (d.face);
            g.fillRect (pipe.withWidth (26.0f).withX (pipe.getX() + 20.0f).expanded (0.0f, 8.0f));
            g.fillRect (pipe.withWidth (26.0f).withX (pipe.getRight() - 46.0f).expanded (0.0f, 8.0f));
            nameplate (g, pipe.withSizeKeepingCentre (200.0f, 40.0f), d.label, d.body.brighter (0.5f));
            break;
        }

        case Housing::tank:
        case Housing::stackedTanks:
        {
            const auto stacked = d.housing == Housing::stackedTanks;
            const auto tankCount = stacked ? 2 : 1;

            for (int t = 0; t < tankCount; ++t)
            {
                const auto pan = area.withSizeKeepingCentre (640.0f, stacked ? 120.0f : 150.0f)
                                     .translated (stacked ? (float) t * 20.0f - 10.0f : 0.0f, stacked ? (float) t * 140.0f - 70.0f : 0.0f);
                shadedBox (g, pan, d.body, 4.0f);
                g.setColour (d.face);
                g.fillRect (pan.reduced (14.0f));
                springsIn (g, pan.reduced (14.0f), d.springs, random);
            }

            if (d.label[0] == 0)
            {
                g.setColour (palette::dimText.withAlpha (0.6f));
                g.drawLine ({ area.getCentre().translated (-40.0f, -40.0f), area.getCentre().translated (40.0f, 40.0f) }, 6.0f);
                g.drawLine ({ area.getCentre().translated (40.0f, -40.0f), area.getCentre().translated (-40.0f, 40.0f) }, 6.0f);
            }
            else
            {
                nameplate (g, area.removeFromBottom (28.0f), d.label, Colours::black);
            }
            break;
        }

        case Housing::comboAmp:
        case Housing::ampHead:
        {
            const auto head = d.housing == Housing::ampHead;
            const auto body = area.withSizeKeepingCentre (head ? 520.0f : 600.0f, head ? 170.0f : 290.0f);
            shadedBox (g, body, d.body, 12.0f);
            auto inner = body.reduced (18.0f);
            auto panel = inner.removeFromTop (head ? inner.getHeight() * 0.55f : 70.0f);
            g.setColour (d.face);
            g.fillRoundedRectangle (panel, 3.0f);
            knobRow (g, panel.reduced (8.0f).withTrimmedLeft (120.0f), d.knobs, random, Colour (0xff111111));
            nameplate (g, panel.removeFromLeft (130.0f), d.label, d.face);
            inner.removeFromTop (10.0f);
            g.setColour (Colour (0xff2c2a28));
            g.fillRoundedRectangle (inner, 6.0f);

            // Grille cloth weave
            g.setColour (accent.withAlpha (0.16f));

            for (auto x = inner.getX() + 2.0f; x < inner.getRight(); x += 5.0f)
                g.drawLine (x, inner.getY(), x, inner.getBottom(), 1.2f);

            for (auto y = inner.getY() + 2.0f; y < inner.getBottom(); y += 5.0f)
                g.drawLine (inner.getX(), y, inner.getRight(), y, 1.2f);
            break;
        }

        case Housing::synthCase:
        {
            const auto body = area.withSizeKeepingCentre (600.0f, 260.0f);
            shadedBox (g, body, d.body, 14.0f);
            auto face = body.reduced (24.0f);
            g.setColour (d.face);
            g.fillRoundedRectangle (face, 4.0f);
            auto matrix = face.removeFromRight (220.0f).reduced (14.0f);

            for (int row = 0; row < 12; ++row)
                for (int column = 0; column < 12; ++column)
                {
                    const auto hole = Rectangle<float> (6.0f, 6.0f).withCentre ({ matrix.getX() + matrix.getWidth() * ((float) column + 0.5f) / 12.0f,
                                                                                  matrix.getY() + matrix.getHeight() * ((float) row + 0.5f) / 12.0f });
                    g.setColour (random.nextFloat() < 0.08f ? Colour (0xffd03030) : Colour (0xff303030));
                    g.fillEllipse (hole);
                }

            nameplate (g, face.removeFromTop (60.0f), d.label, d.face);
            knobRow (g, face.reduced (10.0f), d.knobs, random, Colour (0xff202020));
            break;
        }
    }
}

Image renderPicture (const PictureDesign& design)
{
    return renderImage (750, 340, [&design] (Graphics& g, Rectangle<float> area)
    {
        Random random (seedFor (design.fileName));
        paintBackdrop (g, area, random);
        paintUnit (g, area.reduced (20.0f), design, random);
    }, true);
}
} // namespace

void addModelPictureJobs (JobList& jobs)
{
    for (const auto& design : designs)
        jobs.push_back ({ design.fileName, 3.0, [&design] (const File& target) { writePng (target, renderPicture (design)); } });
}
} // namespace media
