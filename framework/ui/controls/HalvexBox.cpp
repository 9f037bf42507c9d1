#include "framework/ui/controls/HalvexBox.h"

#include "resources/EmbeddedData.h"

namespace halvex
{
namespace
{
// The box's lock and learn ids sit above the four random-lock ids.
constexpr int boxMenuIdShift = 4;
} // namespace

HalvexBox::HalvexBox()
    : juce::ComboBox (juce::String()),
      HalvexRandomLockControl (static_cast<juce::Component&> (*this), boxMenuIdShift)
{
    placeLockIcon();
}

HalvexBox::~HalvexBox()
{
    setLookAndFeel (nullptr);
    contextMenu.setLookAndFeel (nullptr);
    arrowAnimator.cancelAllAnimations (false);

    for (const auto id : { arrowFlashTimer, listOpenTimer, syncHoldTimer, stepLimitTimer, pendingStepTimer })
        stopTimer (id);
}

void HalvexBox::clearItems (juce::NotificationType notification)
{
    images.clear();
    clear (notification);
}

void HalvexBox::addItemWithText (const juce::String& text, int itemId, const juce::Image& image, bool skipLast)
{
    addItem (text, itemId);

    if (image.isValid())
        images.add (image);

    skipLastItem = skipLast;
}

void HalvexBox::addListeners (juce::ComboBox::Listener* comboListener, juce::ActionListener* actionListener)
{
    if (comboListener != nullptr)
        addListener (comboListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void HalvexBox::attachToParameter (HalvexParameterChoice* parameterToUse, int x, int y, int width, int height)
{
    parameter = parameterToUse;
    setBounds (x, y, width, height);
    setJustificationType (juce::Justification::centred);
    setScrollWheelEnabled (true);

    updateFromParameter (false);

    lockEnabled = true;
    randomLockEnabled = true;

    if (! images.isEmpty())
    {
        pictureMode = true;
        picture.setInterceptsMouseClicks (false, false);
        picture.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (picture);
        picture.setBounds (0, 0, width, height);
        showSelectedPicture();
        keepPictureAndArrowsInFront();
    }

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    adoptLookAndFeel();
}

bool HalvexBox::isSyncHeld() const
{
    return isTimerRunning (arrowFlashTimer) || isTimerRunning (listOpenTimer) || isTimerRunning (syncHoldTimer)
           || isPopupActive();
}

void HalvexBox::updateFromParameter (bool force)
{
    if (parameter == nullptr)
        return;

    if (! force && isSyncHeld())
        return;

    const int id = parameter->getIndex() + 1;

    if (getSelectedId() == id && lastSetId == id)
        return;

    lastSetId = id;
    setSelectedId (id, juce::dontSendNotification);
    showSelectedPicture();
    repaint();
}

float HalvexBox::getNormalisedSelection() const
{
    if (parameter == nullptr)
        return 0.0f;

    const auto& range = parameter->getNormalisableRange();
    const auto index = range.snapToLegalValue ((float) (getSelectedId() - 1));
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (index));
}

void HalvexBox::selectNextItem()
{
    step (Direction::on);
}

void HalvexBox::selectPreviousItem()
{
    step (Direction::back);
}

bool HalvexBox::isItemAtIndexEnabled (int index) const
{
    const int id = getItemId (index);
    return id == 0 || isItemEnabled (id); // a position past the list counts as enabled
}

int HalvexBox::findStepTarget (Direction direction) const
{
    const int n = getNumItems();
    const int selected = getSelectedItemIndex();

    if (direction == Direction::on)
    {
        auto wrap = [n, this] (int index)
        {
            if (index >= n)
                index = 0;

            if (skipLastItem && index >= n - 1)
                index = 0;

            return index;
        };

        int next = wrap (selected + 1);

        if (n > 1)
            for (int tries = 0; tries < 2 * n; ++tries)
            {
                next = wrap (next);

                if (isItemAtIndexEnabled (next))
                    break;

                ++next;
            }

        return next;
    }

    auto wrap = [n, this] (int index)
    {
        if (index < 0)
            index = n - 1;

        if (skipLastItem && index == n - 1)
            index = juce::jmax (0, n - 2);

        return index;
    };

    int previous = wrap (selected - 1);

    if (n > 1)
        for (int tries = 0; tries < 2 * n; ++tries)
        {
            previous = wrap (previous);

            if (isItemAtIndexEnabled (previous))
                break;

            --previous;
        }

    return previous;
}

void HalvexBox::step (Direction direction)
{
    startTimer (syncHoldTimer, stepHoldMs);

    pendingIndex = findStepTarget (direction);

    if (isTimerRunning (stepLimitTimer))
    {
        startTimer (pendingStepTimer, stepIntervalMs);
    }
    else
    {
        setSelectedItemIndex (pendingIndex, juce::sendNotificationAsync);
        startTimer (stepLimitTimer, stepIntervalMs);
    }

    showSelectedPicture();

    if (hoverArrows)
        flashArrow (direction == Direction::on ? rightArrow.get() : leftArrow.get());
}

void HalvexBox::showSelectedPicture()
{
    if (pictureMode)
        picture.setImage (images[getSelectedItemIndex()]); // an empty image when there is none
}

void HalvexBox::keepPictureAndArrowsInFront()
{
    if (pictureMode)
        picture.toFront (false);

    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
        if (arrow != nullptr)
            arrow->toFront (false);
}

void HalvexBox::flashArrow (juce::Drawable* arrow)
{
    if (arrow != nullptr)
        arrow->setAlpha (arrowFlashAlpha);

    repaint();
    startTimer (arrowFlashTimer, arrowFlashMs);
}

std::unique_ptr<juce::Drawable> HalvexBox::makeArrow (const char* svgData, int svgSize, juce::Rectangle<float> area)
{
    auto arrow = juce::Drawable::createFromImageData (svgData, (size_t) svgSize);

    if (arrow == nullptr)
        return nullptr;

    addChildComponent (*arrow);
    arrow->setTransformToFit (area, juce::RectanglePlacement::centred);
    arrow->replaceColour (juce::Colours::black, findColour (juce::ComboBox::arrowColourId));
    arrow->setInterceptsMouseClicks (false, false);
    arrow->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    arrow->setAlpha (0.0f);
    arrow->setVisible (false);
    return arrow;
}

void HalvexBox::setHoverArrows (bool enabled, bool threeZones, int size)
{
    hoverArrows = enabled;
    threeZoneClicks = threeZones;
    arrowSize = size;

    if (! enabled)
        return;

    const int side = size == -1 ? getHeight() - 8 : size;
    const int top = size == -1 ? 4 : (getHeight() - size) / 2;

    leftArrow = makeArrow (EmbeddedData::chevronleft_svg, EmbeddedData::chevronleft_svgSize,
                           juce::Rectangle<int> (arrowInset, top, side, side).toFloat());
    rightArrow = makeArrow (EmbeddedData::chevronright_svg, EmbeddedData::chevronright_svgSize,
                            juce::Rectangle<int> (getWidth() - side - arrowInset, top, side, side).toFloat());
}

void HalvexBox::setHoverArrowInset (int inset)
{
    arrowInset = inset;
    setHoverArrows (hoverArrows, threeZoneClicks, arrowSize);
}

void HalvexBox::fadeArrows (float alpha)
{
    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
        if (arrow != nullptr)
            arrowAnimator.animateComponent (arrow, arrow->getBounds(), alpha, arrowFadeMs, true, 1.0, 1.0);
}

void HalvexBox::mouseMove (const juce::MouseEvent&)
{
    if (hoverArrows && leftArrow != nullptr && ! leftArrow->isVisible() && ! arrowAnimator.isAnimating())
        fadeArrows (arrowHoverAlpha);
}

void HalvexBox::mouseEnter (const juce::MouseEvent& event)
{
    mouseMove (event);
}

void HalvexBox::mouseExit (const juce::MouseEvent&)
{
    if (hoverArrows)
        fadeArrows (0.0f);
}

void HalvexBox::mouseDown (const juce::MouseEvent& event)
{
    const auto modifiers = getModifiers (event);
    const auto press = event.getEventRelativeTo (this);

    if (modifiers.isRightButtonDown() || modifiers.isCtrlDown())
    {
        if (lockEnabled)
            showContextMenu (*this, 0);

        return;
    }

    auto openList = [&]
    {
        startTimer (listOpenTimer, listWatchMs);
        // The list opens for the swapped buttons of a left-handed user too.
        const juce::MouseEvent copy (press.source, press.position, modifiers, press.pressure, press.orientation,
                                     press.rotation, press.tiltX, press.tiltY, this, press.originalComponent,
                                     press.eventTime, press.mouseDownPosition, press.mouseDownTime,
                                     press.getNumberOfClicks(), press.mouseWasDraggedSinceMouseDown());
        juce::ComboBox::mouseDown (copy);
    };

    const int x = press.x;
    const int width = getWidth();

    if (! hoverArrows)
        openList();
    else if (threeZoneClicks)
    {
        const int fifth = width / 5;

        if (x >= 4 * fifth)
            selectNextItem();
        else if (x > fifth)
            openList();
        else
            selectPreviousItem();
    }
    else if (x < width / 2)
        selectPreviousItem();
    else
        selectNextItem();
}

void HalvexBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The text label under the picture forwards the wheel to this box itself; its copy as a
    // listener would reach the parent a second time.
    if (event.eventComponent != this && isParentOf (event.eventComponent))
        return;

    const int before = getSelectedItemIndex();
    juce::ComboBox::mouseWheelMove (event, wheel);

    if (getSelectedItemIndex() != before)
    {
        // Like a step, a turn holds the sync off, or the next refresh would undo it before the
        // editor has written it.
        startTimer (syncHoldTimer, stepHoldMs);
        showSelectedPicture();
    }
}

juce::MouseCursor HalvexBox::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void HalvexBox::resized()
{
    if (pictureMode)
        picture.setBounds (getLocalBounds());
    else
        juce::ComboBox::resized();
}

void HalvexBox::lookAndFeelChanged()
{
    // The combo box makes a new text label on top of its children: the picture covers it again.
    juce::ComboBox::lookAndFeelChanged();
    keepPictureAndArrowsInFront();
    adoptLookAndFeel();
}

void HalvexBox::timerCallback (int timerId)
{
    switch (timerId)
    {
        case arrowFlashTimer:
            stopTimer (arrowFlashTimer);

            for (auto* arrow : { leftArrow.get(), rightArrow.get() })
                if (arrow != nullptr && arrow->isVisible())
                    arrow->setAlpha (arrowHoverAlpha);
            break;

        case listOpenTimer:
            if (! isPopupActive())
            {
                startTimer (syncHoldTimer, listCloseHoldMs);
                stopTimer (listOpenTimer);
            }
            break;

        case pendingStepTimer:
            stopTimer (pendingStepTimer);
            setSelectedItemIndex (pendingIndex, juce::sendNotificationAsync);
            showSelectedPicture();
            startTimer (stepLimitTimer, stepIntervalMs);
            break;

        default:
            stopTimer (timerId); // the holds and the step limit only need to have run
            break;
    }
}
} // namespace halvex
