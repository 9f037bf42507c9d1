#include "framework/ui/controls/HalvexKnob.h"

#include "framework/ui/HalvexFonts.h"
#include "framework/ui/MenuMetrics.h"
#include "framework/ui/controls/HalvexKnobBubbles.h"
#include "framework/ui/controls/ValueTextEntry.h"

namespace halvex
{
namespace
{
constexpr int captionTimer = 0;
constexpr int captionHeight = 16;
} // namespace

HalvexKnob::HalvexKnob (const juce::String& name)
    : juce::Slider (name),
      HalvexRandomLockControl (static_cast<juce::Component&> (*this), 0),
      captionFont (HalvexFonts::regular (14.0f))
{
}

HalvexKnob::~HalvexKnob()
{
    contextMenu.setLookAndFeel (nullptr);
    caption.setLookAndFeel (nullptr);
    valueBubble.reset();
    popupBubble.reset();
    editBubble.reset();
}

//==============================================================================
void HalvexKnob::initKnob (juce::RangedAudioParameter* parameterToUse, const juce::Image& filmstripImage,
                           int framesInImage, int x, int y, juce::Slider::SliderStyle sliderStyle)
{
    setParameter (parameterToUse);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setSliderStyle (sliderStyle);

    if (parameter != nullptr)
    {
        const int steps = juce::jmax (2, parameter->getNumSteps());
        setValueRange (0.0, 1.0, 1.0 / (steps - 1));
        setValue (parameter->getValue(), juce::dontSendNotification);

        if (! captionShowsName)
            caption.setText (getValueText(), juce::dontSendNotification);

        setDoubleClickReturnValue (true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);

        if (bubbleStyle != plainStyle)
        {
            lockEnabled = true;
            editValueEnabled = true;
            randomLockEnabled = true;
        }

        setTitle (parameter->getName (50));
    }
    else
    {
        setValueRange (0.0, 1.0, 0.001);
        setValue (0.5, juce::dontSendNotification);

        if (! captionShowsName)
            caption.setText (getValueText(), juce::dontSendNotification);

        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    }

    setFilmstrip (filmstripImage, framesInImage);
    captionGap = bubbleStyle == captionStyle ? 10.0f : 0.0f;
    setKnobBounds (x, y, 0, 0, (int) captionGap);

    if (sliderStyle == LinearHorizontal)
        setMouseDragSensitivity (juce::jmax (8, getWidth() / 2));
    else if (sliderStyle == LinearVertical)
        setMouseDragSensitivity (juce::jmax (8, getHeight() / 2));
}

void HalvexKnob::setParameter (juce::RangedAudioParameter* parameterToUse)
{
    parameter = parameterToUse;
    parameterName = parameter != nullptr ? parameter->getName (50) : juce::String();

    if (captionShowsName && ! isMouseOver() && ! caption.isMouseOver() && ! caption.isBeingEdited())
        caption.setText (parameterName, juce::dontSendNotification);
}

void HalvexKnob::setFilmstrip (const juce::Image& image, int framesInImage)
{
    filmstrip = image;
    colourlessFrame = {};
    colourlessFrameIndex = -1;

    if (image.isValid() && framesInImage > 0)
    {
        numFrames = framesInImage;
        frameHeight = image.getHeight() / framesInImage;
        frameWidth = image.getWidth();
    }
    else
    {
        numFrames = 0;
    }

    if (bubbleStyle == captionStyle)
    {
        addAndMakeVisible (caption);
        caption.setFont (captionFont);
        caption.setJustificationType (juce::Justification::centred);
        caption.setText (parameterName, juce::dontSendNotification);
        caption.setEditable (false, true, false);
        caption.removeListener (this);
        caption.addListener (this);
        caption.removeMouseListener (this);
        caption.addMouseListener (this, true);
    }
    else
    {
        caption.setVisible (false);
    }

    repaint();
}

void HalvexKnob::setKnobBounds (int x, int y, int captionExtraWidth, int captionX, int gap)
{
    const int scale = getScale();

    if (bubbleStyle != captionStyle)
    {
        setBounds (x, y, juce::roundToInt ((float) frameWidth / (float) scale),
                   juce::roundToInt ((float) frameHeight / (float) scale));
        return;
    }

    captionInset = (float) captionExtraWidth * 0.5f;
    captionOffsetX = (float) captionX;
    captionGap = (float) gap;
    setBounds (x, y, (captionExtraWidth + frameWidth) / scale,
               (int) ((captionGap + (float) frameHeight) / (float) scale + (float) captionHeight));
    caption.setBounds ((int) captionOffsetX, getCaptionY(), getWidth(), captionHeight);
}

void HalvexKnob::setValueRange (double minimum, double maximum, double interval)
{
    setRange (minimum, maximum, interval);
    valueSpan = getMaximum() - getMinimum();
}

float HalvexKnob::getValueForText (const juce::String& text) const
{
    return parameter != nullptr ? parameter->getValueForText (text) : 0.0f;
}

void HalvexKnob::setControlLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    contextMenu.setLookAndFeel (newLookAndFeel);
    caption.setLookAndFeel (newLookAndFeel);
}

juce::String HalvexKnob::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";

    const auto text = parameter->getText ((float) value, 4);
    return showNameInValueText ? parameterName + ": " + text : text;
}

int HalvexKnob::getCurrentFrame() const
{
    if (numFrames <= 0)
        return -1;

    const double proportion = valueSpan > 0.0 ? (getValue() - getMinimum()) / valueSpan : 0.0;
    return juce::jlimit (0, numFrames - 1, (int) (proportion * (numFrames - 1)));
}

void HalvexKnob::paint (juce::Graphics& g)
{
    const int frame = getCurrentFrame();

    if (frame < 0)
        return;

    const int scale = getScale();

    if (drawnWithoutColour)
    {
        if (frame != colourlessFrameIndex)
        {
            colourlessFrame = filmstrip.getClippedImage ({ 0, frame * frameHeight, frameWidth, frameHeight }).createCopy();
            colourlessFrame.desaturate();
            colourlessFrameIndex = frame;
        }

        g.drawImage (colourlessFrame, (int) captionInset, 0, frameWidth / scale, frameHeight / scale, 0, 0, frameWidth, frameHeight);
        return;
    }

    g.drawImage (filmstrip, (int) captionInset, 0, frameWidth / scale, frameHeight / scale,
                 0, frame * frameHeight, frameWidth, frameHeight);
}

void HalvexKnob::setDrawnWithoutColour (bool shouldDrawWithoutColour)
{
    if (drawnWithoutColour == shouldDrawWithoutColour)
        return;

    drawnWithoutColour = shouldDrawWithoutColour;
    colourlessFrame = {};
    colourlessFrameIndex = -1;
    repaint();
}

void HalvexKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    adoptLookAndFeel();
}

//==============================================================================
bool HalvexKnob::offersContextMenu() const
{
    return editValueEnabled || lockEnabled || randomLockEnabled || midiLearnEnabled;
}

void HalvexKnob::buildContextMenu()
{
    contextMenu.clear();

    if (editValueEnabled)
    {
        contextMenu.addItem (editValueItem, "Edit Value");

        if (! midiLearnEnabled && ! lockEnabled)
            return;

        contextMenu.addSeparator();
    }

    if (midiLearnEnabled)
    {
        contextMenu.addSubMenu ("MIDI Learn", makeMidiLearnMenu());
        contextMenu.addSeparator();
    }

    if (lockEnabled)
    {
        juce::PopupMenu lockMenu;
        addParameterLockItems (lockMenu);
        contextMenu.addSubMenu ("Parameter Lock", lockMenu);
    }
}

void HalvexKnob::contextMenuResult (int result)
{
    if (result == editValueItem)
        showEditBubble();
    else
        HalvexRandomLockControl::contextMenuResult (result);
}

//==============================================================================
void HalvexKnob::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    pressReachedSlider = false;
    const auto modifiers = getModifiers (e);

    if (modifiers.isAltDown())
    {
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    if (editValueEnabled)
    {
        if (modifiers.isShiftDown())
        {
            showEditBubble();
            return;
        }

        if (modifiers.isRightButtonDown())
        {
            showContextMenu (*this, menuItemHeight);
            return;
        }

        if (editBubble != nullptr)
            editBubble->startTimer (150);
    }
    else if (modifiers.isRightButtonDown())
    {
        if (offersContextMenu())
            showContextMenu (*this, menuItemHeight);

        return;
    }

    // A linear slider jumps to the pressed position: the bubbles show the value after the press.
    pressReachedSlider = true;
    juce::Slider::mouseDown (e);

    if (bubbleStyle == popupStyle)
    {
        if (popupBubble == nullptr)
            showPopupBubble();
    }
    else if (bubbleStyle == valueBubbleStyle)
    {
        if (editValueEnabled && editBubble != nullptr)
            editBubble->startTimer (250);

        showValueBubble (false);
    }
}

void HalvexKnob::mouseDrag (const juce::MouseEvent& e)
{
    mouseIsDown = true;

    if (! pressReachedSlider)
        return;

    const auto modifiers = getModifiers (e);
    juce::Slider::mouseDrag (e);

    if (bubbleStyle == captionStyle)
    {
        setCaptionText (getValueText());
    }
    else if (bubbleStyle == popupStyle)
    {
        showPopupBubble();
    }
    else if (bubbleStyle == valueBubbleStyle && ! modifiers.isShiftDown())
    {
        if (editValueEnabled && editBubble != nullptr)
            editBubble->startTimer (150);

        showValueBubble (false);
    }

    // Turning the knob makes a typed value stale: the entry gives way at once.
    if (editValueEnabled && editBubble != nullptr)
    {
        editBubble->stopTimer();

        if (editBubble->getAlpha() > 0.0f)
            editBubble->fadeOut (300);
    }
}

void HalvexKnob::mouseUp (const juce::MouseEvent& e)
{
    mouseIsDown = false;

    if (bubbleStyle == popupStyle && popupBubble != nullptr)
        popupBubble->startTimer (500);
    else if (bubbleStyle == valueBubbleStyle && valueBubble != nullptr)
        valueBubble->startTimer (500);

    if (pressReachedSlider)
        juce::Slider::mouseUp (e);

    pressReachedSlider = false;
}

void HalvexKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Slider::mouseDoubleClick (e);

    if (bubbleStyle == valueBubbleStyle && valueBubble != nullptr)
    {
        showValueBubble (false);
        valueBubble->startTimer (600);
    }
}

void HalvexKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (parameter != nullptr && parameter->isDiscrete() && parameter->getNumSteps() > 1)
    {
        const double step = 1.0 / (parameter->getNumSteps() - 1);
        double delta = wheel.deltaY > 0.0f ? step : -step;

        if (wheel.isReversed)
            delta = -delta;

        double newValue = std::round ((getValue() + delta) / step) * step;

        if (newValue > getMaximum())
            newValue = getMinimum();
        else if (newValue < getMinimum())
            newValue = getMaximum();

        setValue (newValue, juce::sendNotificationSync);
    }
    else
    {
        juce::Slider::mouseWheelMove (e, wheel);
    }

    if (bubbleStyle == captionStyle)
    {
        setCaptionText (getValueText());
    }
    else if (bubbleStyle == popupStyle)
    {
        const bool existed = popupBubble != nullptr;
        showPopupBubble();

        if (existed)
            popupBubble->startTimer (500);
    }
    else if (bubbleStyle == valueBubbleStyle)
    {
        if (editValueEnabled && editBubble != nullptr)
            editBubble->startTimer (150);

        const bool existed = valueBubble != nullptr;
        showValueBubble (false);

        if (existed)
            valueBubble->startTimer (600);
    }
}

void HalvexKnob::mouseEnter (const juce::MouseEvent&)
{
    if (bubbleStyle == captionStyle)
        startTimer (captionTimer, 200);

    if (showBubbleOnHover)
    {
        if (editValueEnabled && editBubble != nullptr)
            editBubble->startTimer (250);

        showValueBubble (true);
    }
}

void HalvexKnob::mouseExit (const juce::MouseEvent&)
{
    if (bubbleStyle == captionStyle)
    {
        if (! caption.isBeingEdited())
            startTimer (captionTimer, 450);
    }
    else if (bubbleStyle == popupStyle)
    {
        if (popupBubble != nullptr)
            popupBubble->startTimer (500);
    }
    else if (bubbleStyle == valueBubbleStyle && valueBubble != nullptr)
    {
        if (showBubbleOnHover)
        {
            valueBubble->stopTimer();

            if (valueBubble->getAlpha() > 0.0f)
                valueBubble->fadeOut (20);
        }
        else
        {
            valueBubble->startTimer (500);
        }
    }
}

//==============================================================================
void HalvexKnob::showPopupBubble()
{
    if (popupBubble == nullptr)
    {
        auto& knobLookAndFeel = getLookAndFeel();
        popupBubble = std::make_unique<PopupDisplayComponent> (*this, knobLookAndFeel.getSliderPopupFont (*this), bubbleAlpha);
        popupBubble->setAlwaysOnTop (true);
        popupBubble->setAllowedPlacement (knobLookAndFeel.getSliderPopupPlacement (*this));
        popupBubble->setAllowedPlacement (bubblePlacement);
        popupBubble->setLookAndFeel (&knobLookAndFeel);
        popupBubble->setAlpha (bubbleAlpha);

        if (bubblesInHost && bubbleHost != nullptr)
            bubbleHost->addChildComponent (*popupBubble);
    }

    popupBubble->setVisible (true);
    popupBubble->setText (getValueText());
    popupBubble->setPosition (this, bubbleDistance, bubbleArrowLength);
    popupBubble->repaint();
}

void HalvexKnob::showValueBubble (bool onHover)
{
    if (valueBubble == nullptr)
    {
        valueBubble = std::make_unique<HalvexBubbleKnob> (*this, getLookAndFeel().getSliderPopupFont (*this), bubbleAlpha);
        valueBubble->setAlwaysOnTop (true);
        valueBubble->setLookAndFeel (&getLookAndFeel());
        valueBubble->setAlpha (0.0f);
        valueBubble->setVisible (false);
        valueBubble->setInterceptsMouseClicks (false, false);

        if (bubblesInHost && bubbleHost != nullptr)
            bubbleHost->addChildComponent (*valueBubble);
    }

    auto& bubble = *valueBubble;
    bubble.animator.cancelAnimation (&bubble, true);
    bubble.text = getValueText();

    const int textWidth = bubble.font.getStringWidth (bubble.text);
    bubble.setBounds (getX() + (int) bubbleOffset.x + (getWidth() - (textWidth + 20)) / 2,
                      getY() + (int) bubbleOffset.y + getHeight() + 5,
                      textWidth + 21,
                      (int) (bubble.font.getHeight() * 1.6f) + 3);
    bubble.repaint();

    if (bubble.getAlpha() < bubbleAlpha)
    {
        bubble.stopTimer();
        bubble.fadeIn (onHover ? 10 : 300);
    }
}

void HalvexKnob::createEditBubble()
{
    editBubble = std::make_unique<HalvexBubbleEditValueKnob> (*this, bubbleAlpha);
    editBubble->setAlwaysOnTop (true);
    editBubble->setLookAndFeel (&getLookAndFeel());
    editBubble->setAlpha (0.0f);
    editBubble->setVisible (false);
    editBubble->setWantsKeyboardFocus (true);

    if (bubbleHost != nullptr)
        bubbleHost->addChildComponent (*editBubble);
}

void HalvexKnob::showEditBubble()
{
    if (parameter == nullptr)
        return;

    const bool created = editBubble == nullptr;

    if (created)
    {
        createEditBubble();
    }
    else if (editBubble->getAlpha() <= bubbleAlpha)
    {
        editBubble->stopTimer();
        editBubble->fadeIn (300);
    }

    auto& bubble = *editBubble;
    const auto text = parameter->getText (parameter->getValue(), 12);
    const int width = editBubbleWidth > 0 ? editBubbleWidth : juce::jmax (50, getWidth());

    bubble.setBounds (getX() + (int) bubbleOffset.x - (width - getWidth()) / 2,
                      getY() + (int) bubbleOffset.y + getHeight() + 5, width, 28);
    bubble.editor.setBounds (0, -2, width, 28);
    bubble.editor.setText (text, false);
    bubble.repaint();

    if (created)
    {
        bubble.stopTimer();
        bubble.fadeIn (300);
    }

    bubble.editor.selectAll();
    bubble.editor.grabKeyboardFocus();
}

//==============================================================================
void HalvexKnob::setCaptionText (const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
}

void HalvexKnob::timerCallback (int timerID)
{
    if (timerID != captionTimer)
        return;

    if (caption.isBeingEdited())
    {
        stopTimer (captionTimer);
    }
    else if (isMouseOverOrDragging() || caption.isMouseOver())
    {
        setCaptionText (getValueText());
    }
    else
    {
        if (captionShowsName)
            setCaptionText (parameterName);

        stopTimer (captionTimer);
    }
}

void HalvexKnob::editorShown (juce::Label*, juce::TextEditor&)
{
    caption.setBounds ((int) ((float) getWidth() / 2.0f - (float) captionEditWidth / 2.0f + captionOffsetX),
                       getCaptionY(), getWidth(), captionHeight);
}

void HalvexKnob::editorHidden (juce::Label*, juce::TextEditor&)
{
    caption.setBounds ((int) captionOffsetX, getCaptionY(), getWidth(), captionHeight);
    startTimer (captionTimer, 50);
}

void HalvexKnob::labelTextChanged (juce::Label*)
{
    const auto typed = caption.getText();

    // A text that means no value leaves the knob where it was.
    if (parameter == nullptr || isReadableValueText (*parameter, typed))
        setValue (getValueForText (typed), juce::sendNotification);

    if (! captionShowsName)
        setCaptionText (getValueText());
}
} // namespace halvex
