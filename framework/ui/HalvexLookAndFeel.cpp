#include "framework/ui/HalvexLookAndFeel.h"

#include "framework/ui/HalvexFonts.h"

namespace halvex
{
HalvexLookAndFeel::HalvexLookAndFeel()
{
    setUsingNativeAlertWindows (true);
    setColourTable();
}

void HalvexLookAndFeel::setColourTable()
{
    using namespace juce;

    const Colour dark (darkArgb);
    const Colour light (lightArgb);
    const Colour sliderBlue (0xff35495e);

    // Every standard component shows dark text on light panels; ids not set here keep
    // the base look-and-feel's colours.
    setColour (PopupMenu::backgroundColourId, Colours::transparentBlack);
    setColour (PopupMenu::textColourId, dark);
    setColour (PopupMenu::highlightedBackgroundColourId, light);
    setColour (PopupMenu::highlightedTextColourId, dark.darker (0.5f));
    setColour (PopupMenu::headerTextColourId, dark);

    setColour (Label::textColourId, dark);
    setColour (Label::textWhenEditingColourId, dark);

    setColour (ComboBox::textColourId, light);
    setColour (ComboBox::arrowColourId, light);

    setColour (BubbleComponent::backgroundColourId, light.withAlpha (0.95f));
    setColour (BubbleComponent::outlineColourId, light.darker (0.4f).withAlpha (0.45f));

    setColour (TooltipWindow::backgroundColourId, light);
    setColour (TooltipWindow::textColourId, dark);

    setColour (TextButton::buttonColourId, light.withAlpha (0.5f));
    setColour (TextButton::buttonOnColourId, dark.brighter (0.14f));
    setColour (TextButton::textColourOffId, Colours::black);
    setColour (TextButton::textColourOnId, dark);

    setColour (ToggleButton::textColourId, dark);
    setColour (ToggleButton::tickColourId, dark);

    setColour (TextEditor::backgroundColourId, Colours::transparentBlack);
    setColour (TextEditor::textColourId, dark);
    setColour (TextEditor::outlineColourId, Colours::transparentBlack);
    setColour (TextEditor::focusedOutlineColourId, Colours::transparentBlack);
    setColour (TextEditor::highlightColourId, light.darker (0.3f));
    setColour (TextEditor::highlightedTextColourId, dark.darker (0.3f));
    setColour (CaretComponent::caretColourId, dark.brighter (0.3f));

    setColour (ScrollBar::thumbColourId, light.darker (0.3f));

    setColour (ListBox::backgroundColourId, Colours::transparentBlack);
    setColour (ListBox::textColourId, dark);

    setColour (Slider::thumbColourId, sliderBlue.brighter (0.5f));
    setColour (Slider::trackColourId, sliderBlue);
    setColour (Slider::backgroundColourId, Colour (0xff18191a));
}

int HalvexLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

juce::Typeface::Ptr HalvexLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return HalvexFonts::typefaceFor (font);
}

juce::Font HalvexLookAndFeel::getLabelFont (juce::Label& label)
{
    if (label.getName() == "pluginName")
        return HalvexFonts::kerned (HalvexFonts::bold (27.0f));

    if (label.getName() == "ignoreFont")
        return label.getFont();

    // The label keeps its size in points and takes the matching one of our two faces.
    const auto font = label.getFont();
    return juce::Font (getTypefaceForFont (font)).withPointHeight (font.getHeightInPoints());
}

juce::Font HalvexLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return HalvexFonts::kerned (HalvexFonts::regular (14.0f));
}

void HalvexLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // The boxes draw their own faces: no box and no arrow here.
}

juce::Font HalvexLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    const auto& name = box.getName();
    const bool large = name == "SpringType" || name == "NoiseType" || name == "Type" || name == "MaterialSwitch";
    return HalvexFonts::kerned (HalvexFonts::regular (large ? 16.0f : 14.0f));
}

void HalvexLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text takes the whole width: there is no arrow to leave room for.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options HalvexLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (box.getName() == "NoiseType" ? 2 : 1)
        .withStandardItemHeight (label.getHeight());
}

void HalvexLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
}
} // namespace halvex
