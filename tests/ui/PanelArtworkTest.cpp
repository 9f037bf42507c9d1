// The generated artwork fits where the editor puts its controls and texts, and the tracks of the
// switches and knobs stay visible over the whole brightness and contrast range that the options
// offer. The panel's background is stored at twice the canvas, like every piece of artwork.

#include "ui/PanelTestSupport.h"
#include "ui/PixelProbe.h"

#include "plugin/processor/SharedData.h"

#include <cmath>
#include <vector>

namespace
{
using tolvane::test::PanelTest;

constexpr int artworkScale = 2;

int luminance (juce::Colour c)
{
    return (int) std::lround (0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue());
}

/** The equaliser's part of the panel below its graph, on the canvas. */
const juce::Rectangle<int> equaliserArea { 690, 205, 316, 283 };

class PanelArtwork : public PanelTest
{
protected:
    const juce::Image& background() const { return processor.sharedData->uiImages[0]; }

    int backgroundLuminance (int x, int y) const { return luminance (background().getPixelAt (x, y)); }

    /** Thin vertical dark lines of the background within a canvas area, at least minimumLength
        canvas pixels long, as canvas rectangles: a column darker than the columns three artwork
        pixels to either side, row after row. */
    std::vector<juce::Rectangle<float>> verticalLinesIn (juce::Rectangle<int> area, int minimumLength) const
    {
        std::vector<juce::Rectangle<float>> lines;
        const auto a = area * artworkScale;

        for (int x = a.getX() + 3; x < a.getRight() - 3; ++x)
        {
            int runStart = -1;

            for (int y = a.getY(); y <= a.getBottom(); ++y)
            {
                const bool dark = y < a.getBottom()
                                  && backgroundLuminance (x, y) + 6 < juce::jmin (backgroundLuminance (x - 3, y), backgroundLuminance (x + 3, y));

                if (dark && runStart < 0)
                    runStart = y;

                if (! dark && runStart >= 0)
                {
                    if (y - runStart >= minimumLength * artworkScale)
                        lines.push_back (juce::Rectangle<float> ((float) x, (float) runStart, 1.0f, (float) (y - runStart)) / (float) artworkScale);

                    runStart = -1;
                }
            }
        }

        return lines;
    }

    /** The lines grouped into dividers: neighbouring columns make one divider. */
    std::vector<juce::Rectangle<float>> dividersIn (juce::Rectangle<int> area) const
    {
        std::vector<juce::Rectangle<float>> dividers;

        for (const auto& line : verticalLinesIn (area, 30))
        {
            if (! dividers.empty() && line.getX() - dividers.back().getRight() <= 1.0f)
                dividers.back() = dividers.back().getUnion (line);
            else
                dividers.push_back (line);
        }

        return dividers;
    }

    /** The dark well that the artwork draws around a knob: what no line may cut through. */
    static juce::Rectangle<int> haloOf (const juce::Component& knob) { return knob.getBounds().expanded (4); }

    std::vector<const juce::Component*> equaliserComponents()
    {
        auto& w = window();
        std::vector<const juce::Component*> components;

        for (auto* knob : w.knobList)
            if (equaliserArea.intersects (knob->getBounds()))
                components.push_back (knob);

        for (auto* button : w.switchList)
            if (equaliserArea.intersects (button->getBounds()))
                components.push_back (button);

        for (auto* labels : { &w.captionLabels, &w.smallCaptionLabels, &w.optionLabels, &w.sectionLabels })
            for (auto* label : *labels)
                if (equaliserArea.intersects (label->getBounds()))
                    components.push_back (label);

        return components;
    }
};

TEST_F (PanelArtwork, EqualiserDividersRunMidwayBetweenTheBandsAndCrossNoKnobSwitchOrText)
{
    auto& w = window();
    const auto dividers = dividersIn (equaliserArea);
    ASSERT_EQ (dividers.size(), 2u) << "one divider between each two of the three bands";

    // Bass Gain | Mid Frequency, and Mid Q | Treble Gain: the closest wells of neighbouring bands.
    const auto bassRight = haloOf (w.knobs[9]).getRight(), midLeft = haloOf (w.knobs[12]).getX();
    const auto midRight = haloOf (w.knobs[13]).getRight(), trebleLeft = haloOf (w.knobs[14]).getX();
    EXPECT_NEAR (dividers[0].getCentreX(), 0.5f * (float) (bassRight + midLeft), 1.0f);
    EXPECT_NEAR (dividers[1].getCentreX(), 0.5f * (float) (midRight + trebleLeft), 1.0f);

    // 7 knobs, 3 switches; 7 knob captions, 3 switch captions, 6 option labels, 3 band titles.
    const auto components = equaliserComponents();
    ASSERT_EQ (components.size(), 7u + 3u + 7u + 3u + 6u + 3u);

    for (const auto& divider : dividers)
    {
        SCOPED_TRACE ("divider " + divider.toString());

        // From under the band titles down past the last row of knob captions.
        EXPECT_GE (divider.getY(), 229.0f);
        EXPECT_GE (divider.getBottom(), 408.0f);

        for (auto* component : components)
        {
            const auto* label = dynamic_cast<const juce::Label*> (component);
            const auto keepClear = label != nullptr ? component->getBounds() : haloOf (*component);
            EXPECT_FALSE (divider.intersects (keepClear.toFloat()))
                << (label != nullptr ? "label '" + label->getText() + "' " : juce::String ("control "))
                << keepClear.toString();
        }
    }
}

TEST_F (PanelArtwork, EditRowLengthTextLiesOnAPlainGround)
{
    auto& label = window().lengthLabel;
    label.setText ("Total Length: 15.02 sec  |  Edit Length: 15.02 sec", juce::dontSendNotification);
    const auto ink = tolvane::test::inkBounds (tolvane::test::paintOf (label));
    ASSERT_FALSE (ink.isEmpty());

    // No border, highlight or panel edge under the text: one flat colour, a pixel around it too.
    const auto underText = (ink + label.getPosition()).expanded (1) * artworkScale;
    int lowest = 255, highest = 0;

    for (int y = underText.getY(); y < underText.getBottom(); ++y)
        for (int x = underText.getX(); x < underText.getRight(); ++x)
        {
            lowest = juce::jmin (lowest, backgroundLuminance (x, y));
            highest = juce::jmax (highest, backgroundLuminance (x, y));
        }

    EXPECT_LE (highest - lowest, 3) << "under the text at " << (underText / artworkScale).toString();
    // and that ground is the dark one of the row, where the light text reads.
    EXPECT_LT (highest, 40);
}

/** Mean luminance of an image area. */
int meanLuminance (const juce::Image& image, juce::Rectangle<int> area)
{
    long sum = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += luminance (image.getPixelAt (x, y));

    return (int) (sum / juce::jmax (1, area.getWidth() * area.getHeight()));
}

TEST_F (PanelArtwork, SwitchOffTracksStandOutFromTheirGroundAtEveryBrightnessAndContrast)
{
    constexpr int minimumDifference = 24;   // of 255 levels
    constexpr int margin = 6;               // canvas pixels of ground around a switch

    auto& w = window();
    ASSERT_EQ (w.switchList.size(), 8);

    int worst = 255;
    juce::String worstCase;

    for (int i = 1; i < w.switchList.size(); ++i)   // the parameter switches; the power button has no track
    {
        const auto* button = w.switchList[i];
        const auto place = button->getBounds().expanded (margin) * artworkScale;
        const auto ground = background().getClippedImage (place).createCopy();
        const auto off = button->getNormalImage();
        ASSERT_TRUE (off.isValid());

        for (const auto& [brightnessText, brightness] : TolvanePluginWindow::adjustmentSteps)
            for (const auto& [contrastText, contrast] : TolvanePluginWindow::adjustmentSteps)
            {
                // What the editor shows: the adjusted switch over the adjusted background.
                auto shown = SharedData::applyBrightnessContrast (ground, brightness, contrast);
                {
                    juce::Graphics g (shown);
                    g.drawImageAt (SharedData::applyBrightnessContrast (off, brightness, contrast), margin * artworkScale, margin * artworkScale);
                }

                // The track beside the thumb, which rests at the left end when off; the ground
                // to the switch's left and right.
                const auto s = margin * artworkScale;
                const auto track = juce::Rectangle<int> (s + off.getWidth() * 55 / 100, s + off.getHeight() * 35 / 100,
                                                         off.getWidth() * 30 / 100, off.getHeight() * 30 / 100);
                const auto groundLeft = juce::Rectangle<int> (0, s, s - 2, off.getHeight());
                const auto groundRight = groundLeft.withX (s + off.getWidth() + 2);
                const auto groundLevel = (meanLuminance (shown, groundLeft) + meanLuminance (shown, groundRight)) / 2;
                const auto difference = std::abs (meanLuminance (shown, track) - groundLevel);

                if (difference < worst)
                {
                    worst = difference;
                    worstCase = button->parameter->getName (50) + " at brightness " + brightnessText + ", contrast " + contrastText;
                }
            }
    }

    EXPECT_GE (worst, minimumDifference) << worstCase;
}

TEST_F (PanelArtwork, KnobTracksStandOutFromTheirWellsAtEveryBrightnessAndContrast)
{
    constexpr int minimumDifference = 24;   // of 255 levels
    constexpr int probe = 2;                // artwork pixels to each side of a probed point

    int worst = 255;
    juce::String worstCase;
    int rotaryKnobs = 0;

    for (auto* knob : window().knobList)
    {
        if (knob->getWidth() != knob->getHeight())
            continue;   // the bandwidth slider's halves

        ++rotaryKnobs;

        // At its lowest value a knob shows no value arc at three o'clock: only its track there,
        // over the background's well (or the row's ground); and that ground just outside.
        const auto frame = knob->frameHeight;
        const auto radius = 0.5f * (float) frame;
        const auto centre = (knob->getBounds().getCentre() * artworkScale).toFloat();
        const auto onTrack = juce::Point<float> (centre.x + radius * 0.9f, centre.y).toInt();
        const auto onWell = juce::Point<float> (centre.x + radius + 2.0f * artworkScale, centre.y).toInt();
        const auto trackArea = juce::Rectangle<int> (probe * 2, probe * 2).withCentre (onTrack);
        const auto wellArea = juce::Rectangle<int> (probe * 2, probe * 2).withCentre (onWell);

        const auto trackGround = background().getClippedImage (trackArea).createCopy();
        const auto trackFace = knob->filmstrip.getClippedImage (trackArea - (knob->getPosition() * artworkScale)).createCopy();
        const auto well = background().getClippedImage (wellArea).createCopy();

        for (const auto& [brightnessText, brightness] : TolvanePluginWindow::adjustmentSteps)
            for (const auto& [contrastText, contrast] : TolvanePluginWindow::adjustmentSteps)
            {
                auto shown = SharedData::applyBrightnessContrast (trackGround, brightness, contrast);
                {
                    juce::Graphics g (shown);
                    g.drawImageAt (SharedData::applyBrightnessContrast (trackFace, brightness, contrast), 0, 0);
                }

                // The small knobs' tracks are thinner than a probe: their clearest pixel counts.
                const auto wellShown = SharedData::applyBrightnessContrast (well, brightness, contrast);
                const auto wellLevel = meanLuminance (wellShown, wellShown.getBounds());
                int difference = 0;

                for (int y = 0; y < shown.getHeight(); ++y)
                    for (int x = 0; x < shown.getWidth(); ++x)
                        difference = juce::jmax (difference, std::abs (luminance (shown.getPixelAt (x, y)) - wellLevel));

                if (difference < worst)
                {
                    worst = difference;
                    worstCase = knob->parameter->getName (50) + " at brightness " + brightnessText + ", contrast " + contrastText;
                }
            }
    }

    EXPECT_EQ (rotaryKnobs, 23);
    EXPECT_GE (worst, minimumDifference) << worstCase;
}
} // namespace
