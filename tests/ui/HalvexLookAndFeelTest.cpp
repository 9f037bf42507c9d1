/*
 * Checks HalvexLookAndFeel, HalvexFonts and MenuScrollZoneCover. The areas covered are the colour
 * scheme against a plain LookAndFeel_V4, fonts built on the embedded faces, fixed sizes and combo
 * box layout, drawing methods probed pixel by pixel in offscreen images, tooltip placement, which
 * component a popup menu goes into, and the cover over cut menu rows. Each fixture owns a GUI
 * initialiser and a fresh look-and-feel. Drawing tests derive from HalvexLookAndFeelDrawing, which
 * renders into a transparent ARGB image and reads pixels back with a small per-channel tolerance.
 */
#include "framework/ui/HalvexFonts.h"
#include "framework/ui/HalvexLookAndFeel.h"
#include "framework/ui/MenuScrollZoneCover.h"

#include <gtest/gtest.h>

namespace
{
// One expected colour: a label for failure output, the colour id and the exact ARGB the
// look-and-feel must return.
struct ColourCase
{
    const char* name;
    int colourId;
    juce::uint32 argb;
};

// The derived colours (darker, brighter, alpha) are checked against their final values, so a
// change of the derivation or of JUCE's colour arithmetic shows here.
const ColourCase colourTable[] = {
    { "menu background", juce::PopupMenu::backgroundColourId, 0x00000000 },
    { "menu text", juce::PopupMenu::textColourId, 0xff202020 },
    { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2 },
    { "menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xff151515 },
    { "menu header", juce::PopupMenu::headerTextColourId, 0xff202020 },
    { "label text", juce::Label::textColourId, 0xff202020 },
    { "label editing", juce::Label::textWhenEditingColourId, 0xff202020 },
    { "combo text", juce::ComboBox::textColourId, 0xffd2d2d2 },
    { "combo arrow", juce::ComboBox::arrowColourId, 0xffd2d2d2 },
    { "bubble background", juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2 },
    { "bubble outline", juce::BubbleComponent::outlineColourId, 0x73969696 },
    { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xffd2d2d2 },
    { "tooltip text", juce::TooltipWindow::textColourId, 0xff202020 },
    { "button", juce::TextButton::buttonColourId, 0x80d2d2d2 },
    { "button on", juce::TextButton::buttonOnColourId, 0xff3b3b3b },
    { "button text off", juce::TextButton::textColourOffId, 0xff000000 },
    { "button text on", juce::TextButton::textColourOnId, 0xff202020 },
    { "toggle text", juce::ToggleButton::textColourId, 0xff202020 },
    { "toggle tick", juce::ToggleButton::tickColourId, 0xff202020 },
    { "editor background", juce::TextEditor::backgroundColourId, 0x00000000 },
    { "editor text", juce::TextEditor::textColourId, 0xff202020 },
    { "editor outline", juce::TextEditor::outlineColourId, 0x00000000 },
    { "editor focused outline", juce::TextEditor::focusedOutlineColourId, 0x00000000 },
    { "editor highlight", juce::TextEditor::highlightColourId, 0xffa1a1a1 },
    { "editor highlighted text", juce::TextEditor::highlightedTextColourId, 0xff181818 },
    { "caret", juce::CaretComponent::caretColourId, 0xff535353 },
    { "scroll thumb", juce::ScrollBar::thumbColourId, 0xffa1a1a1 },
    { "list background", juce::ListBox::backgroundColourId, 0x00000000 },
    { "list text", juce::ListBox::textColourId, 0xff202020 },
    { "slider thumb", juce::Slider::thumbColourId, 0xff788593 },
    { "slider track", juce::Slider::trackColourId, 0xff35495e },
    { "slider background", juce::Slider::backgroundColourId, 0xff18191a },
};

class HalvexLookAndFeelTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    halvex::HalvexLookAndFeel lookAndFeel;
};

// The comparison is exact, with no tolerance, so derived colours must match to the bit.
TEST_F (HalvexLookAndFeelTest, ColourTableHoldsTheSchemeColours)
{
    for (const auto& entry : colourTable)
        EXPECT_EQ (lookAndFeel.findColour (entry.colourId).getARGB(), entry.argb) << entry.name;
}

TEST_F (HalvexLookAndFeelTest, ColoursOutsideTheTableKeepTheBaseValues)
{
    // A default LookAndFeel_V4 supplies the reference for ids the scheme does not set.
    const juce::LookAndFeel_V4 base;

    for (const auto id : { (int) juce::TooltipWindow::outlineColourId,
                           (int) juce::ResizableWindow::backgroundColourId,
                           (int) juce::ComboBox::backgroundColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), base.findColour (id)) << std::hex << id;
}

// A child that sets no look-and-feel of its own gets the scheme through its parent.
TEST_F (HalvexLookAndFeelTest, ComponentsThatUseItInheritTheScheme)
{
    juce::Component parent;
    juce::Label label;
    parent.addAndMakeVisible (label);
    parent.setLookAndFeel (&lookAndFeel);

    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xff202020u);

    // The parent is detached before it is destroyed.
    parent.setLookAndFeel (nullptr);
}
} // namespace

namespace
{
using halvex::HalvexFonts;

// Both the pointer and the name are compared, so a font carrying a separately loaded face of the
// same name still fails.
bool isOpenSans (const juce::Font& font, juce::Typeface::Ptr face)
{
    return font.getTypefacePtr() == face && font.getTypefacePtr()->getName() == "Open Sans";
}

TEST_F (HalvexLookAndFeelTest, FontsAreBuiltOnTheEmbeddedFacesNotTheSystemDefault)
{
    EXPECT_EQ (HalvexFonts::regularTypeface()->getName(), "Open Sans");
    EXPECT_EQ (HalvexFonts::regularTypeface()->getStyle(), "Regular");
    EXPECT_EQ (HalvexFonts::boldTypeface()->getStyle(), "Bold");
    // Two calls return the same pointer, so the face is loaded once and shared.
    EXPECT_EQ (HalvexFonts::regularTypeface(), HalvexFonts::regularTypeface()) << "one face per process";

    const auto regular = HalvexFonts::regular (16.0f);
    EXPECT_TRUE (isOpenSans (regular, HalvexFonts::regularTypeface()));
    EXPECT_FLOAT_EQ (regular.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (regular.getExtraKerningFactor(), 0.0f);
    EXPECT_TRUE (isOpenSans (HalvexFonts::bold (27.0f), HalvexFonts::boldTypeface()));
    // kerned adds 0.01 extra kerning and keeps the face; the plain regular font has none.
    EXPECT_FLOAT_EQ (HalvexFonts::kerned (regular).getExtraKerningFactor(), 0.01f);
    EXPECT_TRUE (isOpenSans (HalvexFonts::kerned (regular), HalvexFonts::regularTypeface()));
}

TEST_F (HalvexLookAndFeelTest, EveryFontOperationAnswersWithOurFaces)
{
    struct Case
    {
        const char* where;
        juce::Font font;
        bool bold;
        float height;
        float kerning;
    };

    juce::TextButton button;
    juce::Slider slider;
    // The look-and-feel picks combo box fonts by component name: the four named boxes get 16, any
    // other name gets 14.
    juce::ComboBox large ("SpringType"), noise ("NoiseType"), type ("Type"), material ("MaterialSwitch"), other ("Other");
    // A label named "pluginName" gets the bold face at 27.
    juce::Label name ("pluginName");

    const Case cases[] = {
        { "text button", lookAndFeel.getTextButtonFont (button, 40), false, 16.0f, 0.0f },
        { "popup menu", lookAndFeel.getPopupMenuFont(), false, 16.0f, 0.01f },
        { "slider popup", lookAndFeel.getSliderPopupFont (slider), false, 14.0f, 0.01f },
        { "SpringType box", lookAndFeel.getComboBoxFont (large), false, 16.0f, 0.01f },
        { "NoiseType box", lookAndFeel.getComboBoxFont (noise), false, 16.0f, 0.01f },
        { "Type box", lookAndFeel.getComboBoxFont (type), false, 16.0f, 0.01f },
        { "MaterialSwitch box", lookAndFeel.getComboBoxFont (material), false, 16.0f, 0.01f },
        { "other box", lookAndFeel.getComboBoxFont (other), false, 14.0f, 0.01f },
        { "product name", lookAndFeel.getLabelFont (name), true, 27.0f, 0.01f },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (isOpenSans (c.font, c.bold ? HalvexFonts::boldTypeface() : HalvexFonts::regularTypeface())) << c.where;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.where;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << c.where;
    }
}

TEST_F (HalvexLookAndFeelTest, TypefaceForAnyFontIsBoldOnlyForExactlyBold)
{
    struct Case
    {
        int styleFlags;
        bool bold;
    };

    // Only the exact bold flag picks the bold face. Bold with italic or underline falls back to
    // regular.
    for (const auto c : { Case { juce::Font::plain, false }, Case { juce::Font::bold, true }, Case { juce::Font::italic, false },
                          Case { juce::Font::bold | juce::Font::italic, false },
                          Case { juce::Font::bold | juce::Font::underlined, false } })
    {
        // The requested family is ignored; every font resolves to one of the two embedded faces.
        const juce::Font font ("Some Other Family", 12.0f, c.styleFlags);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), c.bold ? HalvexFonts::boldTypeface() : HalvexFonts::regularTypeface())
            << c.styleFlags;
    }
}

TEST_F (HalvexLookAndFeelTest, LabelsKeepTheirPointSizeOnOurFaceUnlessTheyOptOut)
{
    // A label named "ignoreFont" opts out and keeps its own font untouched.
    juce::Label plain, bold, boldItalic, ignore ("ignoreFont");
    const auto ownFont = juce::Font ("Serif", 19.0f, juce::Font::italic);
    plain.setFont (juce::Font (20.0f));
    bold.setFont (juce::Font (20.0f, juce::Font::bold));
    boldItalic.setFont (juce::Font (20.0f, juce::Font::bold | juce::Font::italic));
    ignore.setFont (ownFont);

    const auto plainFont = lookAndFeel.getLabelFont (plain);
    EXPECT_TRUE (isOpenSans (plainFont, HalvexFonts::regularTypeface()));
    // Point sizes are compared, not heights, because the same point size can give a different
    // height on a different face.
    EXPECT_NEAR (plainFont.getHeightInPoints(), plain.getFont().getHeightInPoints(), 1e-3);

    EXPECT_TRUE (isOpenSans (lookAndFeel.getLabelFont (bold), HalvexFonts::boldTypeface()));
    // Bold with italic is not exactly bold, so it gets the regular face at the same point size.
    EXPECT_TRUE (isOpenSans (lookAndFeel.getLabelFont (boldItalic), HalvexFonts::regularTypeface()));
    EXPECT_NEAR (lookAndFeel.getLabelFont (boldItalic).getHeightInPoints(), boldItalic.getFont().getHeightInPoints(), 1e-3);

    EXPECT_EQ (lookAndFeel.getLabelFont (ignore), ownFont) << "size and face unchanged";
}

TEST_F (HalvexLookAndFeelTest, FixedSizes)
{
    juce::ScrollBar vertical (true);
    vertical.setSize (10, 100);
    juce::ScrollBar horizontal (false);
    horizontal.setSize (300, 7);

    // The vertical bar is 10 px thick and the horizontal one 7 px; the expected 20 and 14 are
    // twice each thickness.
    EXPECT_EQ (lookAndFeel.getMinimumScrollbarThumbSize (vertical), 20);
    EXPECT_EQ (lookAndFeel.getMinimumScrollbarThumbSize (horizontal), 14);
    EXPECT_EQ (lookAndFeel.getDefaultMenuBarHeight(), 24);
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSize(), 2);
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSizeWithOptions ({}), 2);
}

TEST_F (HalvexLookAndFeelTest, ComboBoxTextTakesTheWholeWidthAndMenusOneColumnButForNoise)
{
    // The empty name stands for any box not in the named set. Its label gets 14 where the named
    // boxes get 16.
    for (const auto* name : { "NoiseType", "SpringType", "" })
    {
        juce::ComboBox box (name);
        box.setSize (180, 30);
        juce::Label label;
        label.setSize (10, 22);

        lookAndFeel.positionComboBoxText (box, label);
        // The label starts 1 px in from the box's corner yet keeps the box's full 180 width, and
        // is 28 high in a 30 px box.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 180, 28)) << name;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), juce::String (name).isEmpty() ? 14.0f : 16.0f) << name;

        const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getTargetComponent(), &box) << name;
        EXPECT_EQ (options.getMinimumWidth(), 180) << name;
        // Only NoiseType menus may use two columns; every other box opens in one.
        EXPECT_EQ (options.getMaximumNumColumns(), juce::String (name) == "NoiseType" ? 2 : 1) << name;
        EXPECT_EQ (options.getStandardItemHeight(), 28) << name;
    }
}

//==============================================================================
// Drawing, probed at the pixels where the colours and the geometry are fixed.

class HalvexLookAndFeelDrawing : public HalvexLookAndFeelTest
{
protected:
    // Each call draws into a new transparent image, so only what the draw call paints has any
    // alpha.
    template <typename Draw>
    static juce::Image drawn (int width, int height, Draw&& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    // An image counts as blank when no pixel has any alpha.
    static bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    // Each channel may differ by up to the tolerance, 2 by default, to allow for antialiasing and
    // rounding.
    static void expectColour (const juce::Image& image, int x, int y, juce::uint32 argb, int tolerance = 2)
    {
        const auto pixel = image.getPixelAt (x, y);
        const juce::Colour expected (argb);
        EXPECT_NEAR (pixel.getAlpha(), expected.getAlpha(), tolerance) << "at " << x << "," << y;
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), tolerance) << "at " << x << "," << y;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), tolerance) << "at " << x << "," << y;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), tolerance) << "at " << x << "," << y;
    }
};

TEST_F (HalvexLookAndFeelDrawing, ButtonBackgroundIsARoundedPanelWithADarkOutline)
{
    juce::TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (60, 30);
    const juce::Colour red (0xffff0000);

    const auto idle = drawn (60, 30, [&] (auto& g) { lookAndFeel.drawButtonBackground (g, button, red, false, false); });
    // The idle fill is the given colour at 0.9 alpha. Highlighting darkens that by 0.15 and a
    // disabled button uses 0.5 alpha.
    expectColour (idle, 30, 15, red.withMultipliedAlpha (0.9f).getARGB());
    expectColour (idle, 30, 0, 0xff000000, 40); // the outline along the top edge
    EXPECT_EQ (idle.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    const auto highlighted = drawn (60, 30, [&] (auto& g) { lookAndFeel.drawButtonBackground (g, button, red, true, false); });
    expectColour (highlighted, 30, 15, red.withMultipliedAlpha (0.9f).darker (0.15f).getARGB());

    button.setEnabled (false);
    const auto disabled = drawn (60, 30, [&] (auto& g) { lookAndFeel.drawButtonBackground (g, button, red, false, false); });
    expectColour (disabled, 30, 15, red.withMultipliedAlpha (0.5f).getARGB());
    button.setEnabled (true);

    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop);
    const auto connected = drawn (60, 30, [&] (auto& g) { lookAndFeel.drawButtonBackground (g, button, red, false, false); });
    // Connecting on left and top squares the top-left corner, while the free bottom-right corner
    // stays round.
    EXPECT_GT (connected.getPixelAt (0, 0).getAlpha(), 0) << "a connected corner stays square";
    EXPECT_EQ (connected.getPixelAt (59, 29).getAlpha(), 0) << "the free corner is still round";

    // A button 1 px wide, 1 px high or empty must paint nothing at all.
    for (const auto size : { juce::Point<int> (1, 30), juce::Point<int> (60, 1), juce::Point<int> (0, 0) })
    {
        button.setSize (size.x, size.y);
        EXPECT_TRUE (isBlank (drawn (60, 30, [&] (auto& g) { lookAndFeel.drawButtonBackground (g, button, red, true, true); })))
            << size.toString();
    }

    button.setLookAndFeel (nullptr);
}

TEST_F (HalvexLookAndFeelDrawing, ToggleButtonsShowARoundTickBoxWithADotWhenOn)
{
    juce::ToggleButton button ("Option");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (120, 30);

    // Height 30: font size 14, tick width 15.4; the ring spans x 2..12.8 and y 10.1..20.9.
    const auto off = drawn (120, 30, [&] (auto& g) { lookAndFeel.drawToggleButton (g, button, false, false); });
    // Points on the ring's left and top edges must be drawn, while its centre stays empty when
    // off.
    EXPECT_GT (off.getPixelAt (2, 15).getAlpha(), 60) << "left of the ring";
    EXPECT_GT (off.getPixelAt (7, 10).getAlpha(), 60) << "top of the ring";
    EXPECT_EQ (off.getPixelAt (7, 15).getAlpha(), 0) << "an empty ring when off";
    EXPECT_EQ (off.getPixelAt (17, 15).getAlpha(), 0) << "the text starts at x = 20";

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = drawn (120, 30, [&] (auto& g) { lookAndFeel.drawToggleButton (g, button, false, false); });
    // When on, a dot fills the ring's centre.
    expectColour (on, 7, 15, 0xff202020, 40);

    // The text is searched for anywhere right of x 20 rather than at a fixed pixel, since glyph
    // positions depend on the font.
    bool textDrawn = false;
    for (int x = 20; x < 118 && ! textDrawn; ++x)
        for (int y = 0; y < 30 && ! textDrawn; ++y)
            textDrawn = on.getPixelAt (x, y).getAlpha() > 0;

    EXPECT_TRUE (textDrawn);
    button.setLookAndFeel (nullptr);
}

TEST_F (HalvexLookAndFeelDrawing, MenuPanelAndHighlightedItem)
{
    const auto panel = drawn (100, 60, [&] (auto& g) { lookAndFeel.drawPopupMenuBackground (g, 100, 60); });
    // The panel fills with the scheme colour and its corner is not fully opaque, showing the
    // rounding.
    expectColour (panel, 50, 30, 0xffd2d2d2);
    EXPECT_LT (panel.getPixelAt (0, 0).getAlpha(), 255) << "rounded corner";

    const juce::Rectangle<int> area (0, 0, 200, 24);
    // The arguments after area are isSeparator, active, highlighted, ticked, hasSubMenu, text,
    // shortcut text, icon and text colour. Only active, highlighted, ticked and icon vary here.
    const auto item = [&] (bool active, bool highlighted, bool ticked, const juce::Drawable* icon)
    {
        return drawn (200, 24, [&] (auto& g)
                      { lookAndFeel.drawPopupMenuItem (g, area, false, active, highlighted, ticked, false, {}, {}, icon, nullptr); });
    };

    // The highlight panel spans (5, 3) to (195, 21) and is 0xffc6c6c6.
    const auto highlighted = item (true, true, false, nullptr);
    expectColour (highlighted, 100, 12, 0xffc6c6c6);
    // x 2 and y 1 lie outside the highlight panel's 5 px and 3 px insets.
    EXPECT_EQ (highlighted.getPixelAt (2, 12).getAlpha(), 0);
    EXPECT_EQ (highlighted.getPixelAt (100, 1).getAlpha(), 0);

    EXPECT_TRUE (isBlank (item (true, false, false, nullptr))) << "no panel when not highlighted";
    // Inactive items still get the highlight panel when highlighted.
    EXPECT_FALSE (isBlank (item (false, true, false, nullptr))) << "an inactive item still gets its panel";

    // The tick dot: 6 x 6 from (14, 8) for an item 24 high.
    const auto ticked = item (true, false, true, nullptr);
    // (17, 11) is the centre of the 6 x 6 dot at (14, 8). The points (11, 11) and (17, 16) lie
    // outside it.
    expectColour (ticked, 17, 11, 0xff202020, 60);
    EXPECT_EQ (ticked.getPixelAt (11, 11).getAlpha(), 0);
    EXPECT_EQ (ticked.getPixelAt (17, 16).getAlpha(), 0);

    // With an icon as well, only the icon shows.
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill (juce::Colours::red);
    // With an icon, the icon's red is what shows where the dot would be.
    const auto withIcon = item (true, false, true, &icon);
    expectColour (withIcon, 17, 11, 0xffff0000, 60);
}

TEST_F (HalvexLookAndFeelDrawing, MenuSeparatorIsOneFaintLineAcrossTheMiddle)
{
    // A 10 px separator draws one row at y 4, inset 5 px at each end, in the text colour at 0.3
    // alpha.
    const auto line = drawn (100, 10, [&] (auto& g)
                             { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });

    expectColour (line, 50, 4, juce::Colour (0xff202020).withAlpha (0.3f).getARGB());
    EXPECT_EQ (line.getPixelAt (50, 3).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (50, 5).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (2, 4).getAlpha(), 0) << "inset by 5";
    EXPECT_EQ (line.getPixelAt (97, 4).getAlpha(), 0) << "inset by 5";

    // A zero-height separator draws nothing.
    EXPECT_TRUE (isBlank (drawn (100, 10, [&] (auto& g)
                                 { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 100, 0 }, true, true, false, false, false, {}, {}, nullptr, nullptr); })));
}

TEST_F (HalvexLookAndFeelDrawing, NoComboBoxFaceNoResizableFrame)
{
    juce::ComboBox box;
    box.setSize (100, 30);

    // Neither draws anything, so the combo box and the window frame show no face of their own.
    EXPECT_TRUE (isBlank (drawn (100, 30, [&] (auto& g) { lookAndFeel.drawComboBox (g, 100, 30, true, 70, 0, 30, 30, box); })));
    EXPECT_TRUE (isBlank (drawn (100, 30, [&] (auto& g) { lookAndFeel.drawResizableFrame (g, 100, 30, juce::BorderSize<int> (4)); })));
}

TEST_F (HalvexLookAndFeelDrawing, MenuScrollZonesCoverTheCutRowsWithAChevronPointingOn)
{
    // A menu taller than its parent scrolls where the mouse rests in these 24 px zones.
    constexpr int width = 200, height = 24;

    // A pixel is counted as chevron when it is fully opaque and darker than brightness 0.3.
    const auto darkPixelsInRow = [] (const juce::Image& image, int y)
    {
        int count = 0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            count += pixel.getAlpha() == 255 && pixel.getBrightness() < 0.3f ? 1 : 0;
        }

        return count;
    };

    for (const bool up : { true, false })
    {
        SCOPED_TRACE (up ? "up" : "down");
        const auto zone = drawn (width, height, [&] (auto& g) { lookAndFeel.drawPopupMenuUpDownArrow (g, width, height, up); });

        // The strip is the menu's own opaque panel, so no cut row shows through it.
        expectColour (zone, 10, up ? 8 : 16, 0xffd2d2d2);
        expectColour (zone, width - 10, up ? 8 : 16, 0xffd2d2d2);

        // The chevron is dark and narrows towards the side where more entries lie.
        const int nearEdge = darkPixelsInRow (zone, up ? 9 : 14);
        const int nearRows = darkPixelsInRow (zone, up ? 14 : 9);
        EXPECT_GT (nearRows, 6);
        EXPECT_LT (nearEdge, nearRows);
    }
}

TEST_F (HalvexLookAndFeelDrawing, TooltipIsALightRoundedPanel)
{
    const auto tip = drawn (200, 40, [&] (auto& g) { lookAndFeel.drawTooltip (g, "x", 200, 40); });

    // Like the menu panel, the tooltip fills with the scheme colour and has a corner that is not
    // fully opaque.
    expectColour (tip, 10, 20, 0xffd2d2d2);
    EXPECT_LT (tip.getPixelAt (0, 0).getAlpha(), 255) << "rounded corner";
}

TEST_F (HalvexLookAndFeelDrawing, CornerResizerIsGreyAndBrightensUnderTheMouse)
{
    const auto over = drawn (64, 64, [&] (auto& g) { lookAndFeel.drawCornerResizer (g, 64, 64, true, false); });
    const auto away = drawn (64, 64, [&] (auto& g) { lookAndFeel.drawCornerResizer (g, 64, 64, false, false); });
    const auto dragging = drawn (64, 64, [&] (auto& g) { lookAndFeel.drawCornerResizer (g, 64, 64, false, true); });

    // Under the mouse the mark is opaque; away from it the same colour drops to a low alpha.
    expectColour (over, 56, 40, 0xffd3d3d3);
    expectColour (away, 56, 40, 0x4cd3d3d3);
    // The dragging flag leaves the drawing unchanged.
    EXPECT_EQ (away.getPixelAt (56, 40), dragging.getPixelAt (56, 40)) << "dragging changes nothing";
    EXPECT_EQ (over.getPixelAt (20, 20).getAlpha(), 0) << "the mark runs down the right and along the bottom only";
    EXPECT_EQ (over.getPixelAt (0, 0).getAlpha(), 0);
}

//==============================================================================
TEST_F (HalvexLookAndFeelTest, TooltipsOpenAwayFromThePointerInsideTheArea)
{
    const juce::Rectangle<int> area (0, 0, 1000, 600);
    const auto bounds = lookAndFeel.getTooltipBounds ("Tip", { 100, 100 }, area);
    // The tip's size is read once so the other positions can be computed from it.
    const juce::Point<int> size (bounds.getWidth(), bounds.getHeight());
    ASSERT_GT (size.x, 18);
    ASSERT_GT (size.y, 9);

    // Normally the tip sits 24 px right of and 6 px below the pointer, so (100, 100) gives (124,
    // 106).
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Tip", { 100, 100 }, area).getPosition(), juce::Point<int> (124, 106));
    // Near the right edge it flips to the left, ending 12 px before the pointer: x = 800 - width -
    // 12.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Tip", { 800, 100 }, area).getPosition(), juce::Point<int> (800 - size.x - 12, 106));
    // Near the bottom it flips above, ending 6 px above the pointer: y = 500 - height - 6.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Tip", { 100, 500 }, area).getPosition(), juce::Point<int> (124, 500 - size.y - 6));

    const juce::Rectangle<int> tiny (0, 0, 10, 5);
    // A tip too big for the area is cut down to exactly the area.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("A much longer tip", { 2, 2 }, tiny), tiny) << "cut to the area";
}

//==============================================================================
// Popup menus open inside the editor: the look-and-feel picks the component they go into.

class MenuParentRule : public HalvexLookAndFeelTest
{
protected:
    /** A chain of nested components; chain[0] is the outermost. */
    std::vector<std::unique_ptr<juce::Component>> makeChain (int length)
    {
        // Each component is owned by the vector and added to the one before it, so chain.back() is
        // the innermost.
        std::vector<std::unique_ptr<juce::Component>> chain;

        for (int i = 0; i < length; ++i)
        {
            // Named by depth, so failure output shows which level came back.
            chain.push_back (std::make_unique<juce::Component> ("level " + juce::String (i)));

            if (i > 0)
                chain[(size_t) i - 1]->addAndMakeVisible (*chain.back());
        }

        return chain;
    }

    // Given to the options as their parent component, so tests can tell when the look-and-feel
    // falls back to it.
    juce::Component fallbackParent { "options parent" };
};

TEST_F (MenuParentRule, TargetsParentOrTheOptionsParent)
{
    auto chain = makeChain (3);
    const auto options = juce::PopupMenu::Options().withParentComponent (&fallbackParent);

    // Without a target, the options' parent is used, or nullptr when there is none so the menu
    // gets its own window. A target with a parent gives that parent, and a target without one
    // gives the options' parent.
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (options), &fallbackParent) << "no target";
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr) << "desktop window";
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (options.withTargetComponent (chain[2].get())), chain[1].get());
    EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (options.withTargetComponent (chain[0].get())), &fallbackParent)
        << "a target without parent";
}

TEST_F (MenuParentRule, MaterialSwitchMenusGoUpFourLevelsStoppingAtTheLastAncestor)
{
    struct Case
    {
        int ancestors;
        int expectedLevel; // index in the chain; -1: the options' parent
    };

    // A target named MaterialSwitch climbs up to four levels but stops at the outermost ancestor.
    // With 5 ancestors it stops at index 1, four above index 5. With 1 to 4 it reaches index 0,
    // and with none the options' parent is used.
    for (const auto c : { Case { 0, -1 }, Case { 1, 0 }, Case { 2, 0 }, Case { 3, 0 }, Case { 4, 0 }, Case { 5, 1 } })
    {
        auto chain = makeChain (c.ancestors + 1);
        auto& target = *chain.back();
        target.setName ("MaterialSwitch");

        const auto options = juce::PopupMenu::Options().withParentComponent (&fallbackParent).withTargetComponent (&target);
        auto* expected = c.expectedLevel < 0 ? &fallbackParent : chain[(size_t) c.expectedLevel].get();
        EXPECT_EQ (lookAndFeel.getParentComponentForMenuOptions (options), expected) << c.ancestors << " ancestors";
    }
}

//==============================================================================
/** A stand-in for a menu window: rows of 21 px stacked from a given top, as JUCE places them
    when the menu has scrolled that far. */
class MenuScrollZoneCoverTest : public HalvexLookAndFeelTest
{
protected:
    // A fake menu window of 200 x 100 with rows 21 high and a 2 px border.
    static constexpr int width = 200, height = 100, rowHeight = 21, border = 2;

    // Clearing the owned rows deletes them, which also takes them out of the window before new
    // ones are laid.
    void layRows (int firstTop, int count)
    {
        rows.clear();

        for (int i = 0; i < count; ++i)
        {
            auto* row = rows.add (new juce::Component());
            // Inserted at index 0 so the cover stays in front of every row.
            window.addAndMakeVisible (row, 0); // beneath the cover, as JUCE's rows are
            row->setBounds (0, firstTop + i * rowHeight, width, rowHeight);
        }
    }

    // Searches the window's children each time, so the cover added by preparePopupMenuWindow is
    // found.
    halvex::MenuScrollZoneCover* cover()
    {
        for (auto* child : window.getChildren())
            if (auto* found = dynamic_cast<halvex::MenuScrollZoneCover*> (child))
                return found;

        return nullptr;
    }

    juce::Component window;
    juce::OwnedArray<juce::Component> rows;
};

TEST_F (MenuScrollZoneCoverTest, HidesOnlyWhatRowsShowBesideTheStripsThatAreDrawn)
{
    using Rect = juce::Rectangle<int>;
    window.setSize (width, height);
    // Preparing the window must add a cover as large as the whole window.
    lookAndFeel.preparePopupMenuWindow (window);
    ASSERT_NE (cover(), nullptr);
    EXPECT_EQ (cover()->getBounds(), window.getLocalBounds());

    struct Case
    {
        const char* name;
        int firstTop, count;
        juce::Array<Rect> hidden;
    };

    // The strips' inner edges lie at 24 and 76; the outline at either side stays in view.
    const Case cases[] = {
        { "all rows fit: no strip", border, 4, {} },
        { "at the top: the lower strip cuts the row from 65", border, 5, { Rect (1, 65, 198, 11) } },
        { "at the end: the upper strip cuts the row from 11", -10, 5, { Rect (1, 24, 198, 8) } },
        { "in between: both", -10, 6, { Rect (1, 24, 198, 8), Rect (1, 74, 198, 2) } },
        { "a row that meets the upper strip's edge exactly", 24 - 2 * rowHeight, 5, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        layRows (c.firstTop, c.count);
        // Each hidden rectangle spans x 1 to 199, leaving the 1 px outline at each side in view.
        const auto hidden = cover()->getCutRowRemainders();
        EXPECT_EQ (hidden.getNumRectangles(), c.hidden.size());

        for (const auto& r : c.hidden)
        {
            EXPECT_TRUE (hidden.containsRectangle (r)) << r.toString();
            // The cover takes the mouse over a hidden remainder, so a half-cut row cannot be
            // picked.
            EXPECT_TRUE (cover()->hitTest (r.getCentreX(), r.getCentreY())) << "takes the mouse from the hidden row";
        }

        // At the window's centre a visible row lies beneath, and the cover lets the mouse through.
        EXPECT_FALSE (cover()->hitTest (width / 2, height / 2)) << "the rows in view take the mouse";
    }

    // What it paints is the menu's panel there, nothing elsewhere.
    layRows (border, 5);
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        // paint is called directly on a fresh transparent image, so only the cover's own drawing
        // appears.
        cover()->paint (g);
    }
    // (100, 70) lies in the hidden 65 to 76 remainder of this five-row layout, where the cover
    // paints the panel colour.
    EXPECT_EQ (image.getPixelAt (100, 70).getARGB(), 0xffd2d2d2);
    EXPECT_EQ (image.getPixelAt (0, 70).getAlpha(), 0) << "the outline";
    // y 60 is a row fully in view, and y 80 is inside the strip, which the menu draws itself.
    EXPECT_EQ (image.getPixelAt (100, 60).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 80).getAlpha(), 0) << "the strip draws itself";
}

TEST_F (MenuScrollZoneCoverTest, FollowsItsWindowsSizeAndGoesWithIt)
{
    auto menuWindow = std::make_unique<juce::Component>();
    menuWindow->setSize (width, height);
    lookAndFeel.preparePopupMenuWindow (*menuWindow);

    // A SafePointer becomes null when its component is deleted, which the last check relies on.
    juce::Component::SafePointer<juce::Component> attached;

    for (auto* child : menuWindow->getChildren())
        attached = dynamic_cast<halvex::MenuScrollZoneCover*> (child);

    ASSERT_TRUE (attached != nullptr);
    // Resizing the window must resize the cover to match.
    menuWindow->setSize (width, 60);
    EXPECT_EQ (attached->getBounds(), menuWindow->getLocalBounds());

    menuWindow.reset();
    // Destroying the window deletes the cover with it.
    EXPECT_TRUE (attached == nullptr) << "deleted with its window";
}
} // namespace
