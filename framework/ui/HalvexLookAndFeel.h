#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The one look-and-feel of the maker's editors: dark text on light-grey panels, every font on
    the embedded Open Sans faces (see HalvexFonts), and its own drawing of text and toggle
    buttons, popup menus, tooltips, combo-box text and the corner resizer.

    A few decisions follow a component's name (exact, case-sensitive):
    - combo boxes "SpringType", "NoiseType", "Type", "MaterialSwitch" get the larger font, and
      "NoiseType" may open a menu of two columns;
    - a popup menu whose target is "MaterialSwitch" opens inside the target's fourth ancestor;
    - the label "pluginName" gets the product-name font; the label "ignoreFont" keeps its own.

    The processor owns one instance; editors, windows and menus borrow it. Construction only
    fills the colour table: no file, typeface or thread is touched. */
class HalvexLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The two colours the whole scheme is built from. */
    static constexpr juce::uint32 darkArgb = 0xff202020;
    static constexpr juce::uint32 lightArgb = 0xffd2d2d2;

    /** Grey of the corner resizer while the mouse is over it; at 30 % alpha otherwise. */
    static constexpr juce::uint32 cornerArgb = 0xffd3d3d3;

    HalvexLookAndFeel();
    ~HalvexLookAndFeel() override = default;

    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    /** Lays a MenuScrollZoneCover over the new menu window's rows. */
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    int getDefaultMenuBarHeight() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    /** How much a highlighted menu item's panel is darkened. */
    const float menuHighlightDarkening = 0.06f;
    /** Alpha of the menu panel and of the highlighted item's panel; also the horizontal scale
        of a menu item's shortcut-key font. */
    const float menuHighlightAlpha = 1.0f;
    /** Vertical offset of the dot of a ticked menu item. */
    const float menuTickOffsetY = 0.0f;

private:
    void setColourTable();
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexLookAndFeel)
};
} // namespace halvex
