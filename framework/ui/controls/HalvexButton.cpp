#include "framework/ui/controls/HalvexButton.h"

#include "framework/ui/MenuMetrics.h"
#include "framework/ui/controls/ControlModifiers.h"

namespace halvex
{
namespace
{
constexpr int initialSide = 50;
constexpr int plainReleaseMs = 80;
constexpr int triggerReleaseMs = 100;
} // namespace

HalvexButton::HalvexButton()
    : juce::ImageButton (juce::String()),
      HalvexParameterControl (static_cast<juce::Component&> (*this), 0)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

HalvexButton::~HalvexButton()
{
    contextMenu.setLookAndFeel (nullptr);
}

void HalvexButton::initButton (const juce::Image& offImage, const juce::Image& onImage, int x, int y,
                               juce::Button::Listener* listener)
{
    setBounds (x, y, initialSide, initialSide);
    setButtonImages (offImage, onImage, false, 1.0f);

    if (listener != nullptr)
        addListener (listener);

    setTriggeredOnMouseDown (true);
}

void HalvexButton::initParameterToggle (HalvexParameterBool* parameterToUse, const juce::Image& offImage,
                                        const juce::Image& onImage, int x, int y)
{
    setBounds (x, y, initialSide, initialSide);
    setButtonImages (offImage, onImage, false, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    parameter = parameterToUse;

    if (parameter != nullptr)
    {
        lockEnabled = true;
        updateFromParameter();
        setTitle (parameter->getName (50));
    }

    normaliseImageScale();
    setSize (imageWidth / imageScale, imageHeight / imageScale);
    placeLockIcon();
    adoptLookAndFeel();
}

void HalvexButton::setButtonImages (const juce::Image& offImage, const juce::Image& onImage, bool resize, float opacity)
{
    const auto clear = juce::Colours::transparentBlack;
    setImages (true, true, true, offImage, opacity, clear, juce::Image(), opacity, clear, onImage, opacity, clear, 0.0f);

    imageWidth = offImage.isValid() ? offImage.getWidth() : 0;
    imageHeight = offImage.isValid() ? offImage.getHeight() : 0;

    if (resize)
    {
        normaliseImageScale();
        setBounds (getX(), getY(), imageWidth / imageScale, imageHeight / imageScale);
        placeLockIcon();
    }
}

void HalvexButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void HalvexButton::updateFromParameter()
{
    // The parameter's own rule decides: a switch is on from 0.5 up.
    if (parameter != nullptr)
        setToggleState (parameter->get(), juce::dontSendNotification);
}

juce::Image HalvexButton::getToggleStateImage() const
{
    return getToggleState() ? getDownImage() : getNormalImage();
}

void HalvexButton::setParameterLock (bool shouldLock)
{
    locked = lockEnabled ? shouldLock : true;
    updateLockIcon();
}

//==============================================================================
void HalvexButton::mouseDown (const juce::MouseEvent& e)
{
    pressWasMenuTrigger = isContextMenuPress (getModifiers (e));

    if (pressWasMenuTrigger)
    {
        if (offersContextMenu())
            showContextMenu (menuOnGrandparent != 0 ? getAncestorOrLast (*this, 2) : *this, menuItemHeight);

        return;
    }

    if (! getClickingTogglesState())
        setToggleState (true, juce::dontSendNotification);

    if (isTrigger)
    {
        setToggleState (true, juce::dontSendNotification);
        writeTriggerValue (1.0f);
    }

    juce::ImageButton::mouseDown (e);
}

void HalvexButton::mouseUp (const juce::MouseEvent& e)
{
    // The release belongs to its press: a menu press leaves no on image to clear and no
    // trigger to end, whichever button the release reports.
    if (! pressWasMenuTrigger)
    {
        if (! getClickingTogglesState())
            startTimer (plainReleaseMs);

        if (isTrigger)
        {
            juce::Timer::callAfterDelay (triggerReleaseMs, [safeButton = juce::Component::SafePointer<HalvexButton> (this)]
                                         {
                                             if (safeButton == nullptr)
                                                 return;

                                             safeButton->setToggleState (false, juce::sendNotification);

                                             if (safeButton != nullptr)
                                                 safeButton->writeTriggerValue (0.0f);
                                         });
        }
    }

    pressWasMenuTrigger = false;
    juce::ImageButton::mouseUp (e);
}

void HalvexButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    stopTimer();
}

void HalvexButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only a switch has a state worth scrolling; an action button would fire on every notch.
    if (parameter == nullptr || ! getClickingTogglesState())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    constexpr float threshold = 0.01f;

    if (wheel.deltaY > threshold || wheel.deltaX < -threshold)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -threshold || wheel.deltaX > threshold)
        setToggleState (false, juce::sendNotification);
}

void HalvexButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    adoptLookAndFeel();
}

bool HalvexButton::keyPressed (const juce::KeyPress&)
{
    return false;
}

//==============================================================================
void HalvexButton::normaliseImageScale()
{
    if (imageScale < 1 || imageScale > 3)
        imageScale = 1;
}

void HalvexButton::writeTriggerValue (float value)
{
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}
} // namespace halvex
