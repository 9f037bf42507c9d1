#include "framework/ui/HalvexLookAndFeel.h"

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
} // namespace halvex
