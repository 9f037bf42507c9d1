#include "plugin/editor/AboutWindow.h"

#include "framework/ui/HalvexFonts.h"
#include "resources/EmbeddedData.h"

namespace
{
constexpr int logoTop = 11;
constexpr int logoHeight = 48;
constexpr int firstCaptionTop = 125;
constexpr int rowSpacing = 45;
constexpr int rowTextOffset = 16;

struct Row
{
    const char* caption;
    const char* text;
};

const Row rows[AboutWindow::numRows] = {
    { "Made by", "Marrowkind" },
    { "Spring units", "23 recorded hardware reverbs" },
    { "Built with", "JUCE and the Open Sans faces" },
    { "Licence", "GNU GPL 3.0 or later" },
};

void setUpLabel (juce::Component& parent, juce::Label& label, juce::Rectangle<int> bounds, const juce::Font& font,
                 const juce::String& text)
{
    parent.addAndMakeVisible (label);
    label.setBounds (bounds);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    label.setText (text, juce::dontSendNotification);
}
} // namespace

AboutWindow::AboutWindow()
{
    setAlwaysOnTop (true);
}

AboutWindow::~AboutWindow() = default;

juce::String AboutWindow::versionText()
{
    return juce::String ("Version ") + TOLVANE_VERSION + " (Linux " + "CLAP" + ")";
}

juce::String AboutWindow::bubbleTextForLogoClick (int logoClicks)
{
    switch (logoClicks)
    {
        case logoClicksForBubble: return "You are uncommonly curious!";
        case 6:  return "Still clicking? Nothing hides here.";
        case 8:  return "Really, there is nothing more.";
        case 10: return "Go and make some noise instead.";
        case 38: return "Thirty-eight. We admire the stamina.";
        case 42: return "42: the answer, at last.";
        default: return {};
    }
}

juce::Rectangle<int> AboutWindow::getLogoBand() const
{
    return { boxX, boxY + logoTop, boxWidth, logoHeight };
}

void AboutWindow::resized()
{
    boxX = (getWidth() - boxWidth) / 2;
    boxY = (getHeight() - boxHeight) / 2;
    layoutContent();
}

void AboutWindow::paint (juce::Graphics& g)
{
    const auto box = juce::Rectangle<int> (boxX + 1, boxY + 1, boxWidth - 2, boxHeight - 2).toFloat();

    g.setColour (fillColour);
    g.fillRoundedRectangle (box, 9.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (box, 9.0f, 1.0f);
}

void AboutWindow::layoutContent()
{
    const int x = boxX, y = boxY, w = boxWidth;

    logo = juce::Drawable::createFromImageData (EmbeddedData::marrowkindlogo_svg, (size_t) EmbeddedData::marrowkindlogo_svgSize);

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (juce::Rectangle<int> (x, y + logoTop, w, logoHeight).toFloat(), juce::RectanglePlacement::centred);
        logo->replaceColour (juce::Colours::black, findColour (juce::Label::textColourId));
    }

    setUpLabel (*this, nameLabel, { x, y + 73, w, 20 }, halvex::HalvexFonts::bold (16.0f), "Tolvane");
    setUpLabel (*this, versionLabel, { x, y + 93, w, 20 }, halvex::HalvexFonts::regular (12.0f), versionText());

    for (int r = 0; r < numRows; ++r)
    {
        const int captionTop = y + firstCaptionTop + r * rowSpacing;
        setUpLabel (*this, rowCaptions[(size_t) r], { x, captionTop, w, 22 }, halvex::HalvexFonts::bold (14.0f), rows[r].caption);
        setUpLabel (*this, rowTexts[(size_t) r], { x, captionTop + rowTextOffset, w, 22 }, halvex::HalvexFonts::regular (14.0f),
                    rows[r].text);
    }

    addChildComponent (curiousBubble);
    curiousBubble.setBounds (x + 15, y + 78, w - 30, 38);
    curiousBubble.setText (bubbleTextForLogoClick (logoClicksForBubble));
    curiousBubble.setFont (halvex::HalvexFonts::regular (14.0f));
    curiousBubble.addMouseListener (this, true);
}

void AboutWindow::showWindow (int clicks)
{
    resized();
    fadeAnimator.fadeIn (this, fadeMs);

    clicksToClose = clicks;
    closeClickCount = 0;
    logoClickCount = 0;

    if (curiousBubble.getAlpha() > 0.0f)
        fadeBubbleOut();
}

void AboutWindow::fadeBubbleOut()
{
    curiousBubble.animator.fadeOut (&curiousBubble, bubbleFadeMs);
    curiousBubble.sendChangeMessage();
}

void AboutWindow::mouseDown (const juce::MouseEvent& event)
{
    // The bubble takes its own clicks: it fades out and tells its listeners by itself.
    if (event.eventComponent == &curiousBubble)
        return;

    const auto position = event.getEventRelativeTo (this).getPosition();
    const auto band = getLogoBand();

    if (position.x >= band.getX() && position.x <= band.getRight() && position.y >= band.getY() && position.y <= band.getBottom())
    {
        ++logoClickCount;

        if (logoClickCount == logoClicksForBubble)
        {
            curiousBubble.animator.fadeIn (&curiousBubble, bubbleFadeMs);
            curiousBubble.sendChangeMessage();
        }
        else if (const auto text = bubbleTextForLogoClick (logoClickCount); text.isNotEmpty())
        {
            curiousBubble.setText (text);
        }

        return;
    }

    ++closeClickCount;

    if (closeClickCount >= clicksToClose && getAlpha() > 0.0f)
        fadeAnimator.fadeOut (this, fadeMs);
}
