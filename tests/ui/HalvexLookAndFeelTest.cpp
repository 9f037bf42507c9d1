#include "framework/ui/HalvexLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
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

TEST_F (HalvexLookAndFeelTest, ColourTableHoldsTheSchemeColours)
{

    for (const auto& entry : colourTable)
        EXPECT_EQ (lookAndFeel.findColour (entry.colourId).getARGB(), entry.argb) << entry.name;
}

TEST_F (HalvexLookAndFeelTest, ColoursOutsideTheTableKeepTheBaseValues)
{
    const juce::LookAndFeel_V4 base;

    for (const auto id : { (int) juce::TooltipWindow::outlineColourId,
                           (int) juce::ResizableWindow::backgroundColourId,
                           (int) juce::ComboBox::backgroundColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), base.findColour (id)) << std::hex << id;
}

TEST_F (HalvexLookAndFeelTest, ComponentsThatUseItInheritTheScheme)
{
    juce::Component parent;
    juce::Label label;
    parent.addAndMakeVisible (label);
    parent.setLookAndFeel (&lookAndFeel);

    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xff202020u);

    parent.setLookAndFeel (nullptr);
}
} // namespace
