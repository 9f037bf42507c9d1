#include "framework/ui/controls/HalvexParameterControl.h"

#include "framework/ui/controls/ControlMessages.h"
#include "framework/ui/controls/ControlModifiers.h"
#include "resources/EmbeddedData.h"

namespace halvex
{
HalvexParameterControl::HalvexParameterControl (juce::Component& controlToServe, int menuIdShift_)
    : lockImage (juce::ImageCache::getFromMemory (EmbeddedData::lock_png, EmbeddedData::lock_pngSize)),
      control (controlToServe),
      menuIdShift (menuIdShift_)
{
    lockIcon.setImage (lockImage);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);
    lockIcon.setVisible (false);
    contextMenu.setLookAndFeel (&control.getLookAndFeel());
    control.addComponentListener (this);
}

HalvexParameterControl::~HalvexParameterControl()
{
    control.removeComponentListener (this);
    contextMenu.setLookAndFeel (nullptr);
}

void HalvexParameterControl::placeLockIcon()
{
    lockIcon.setVisible (false);

    if (auto* parent = control.getParentComponent())
    {
        parent->addChildComponent (lockIcon);
        lockIcon.setBounds (control.getX() + lockIconOffset, control.getY() + lockIconOffset, lockIconSize, lockIconSize);
    }
    else
    {
        control.addChildComponent (lockIcon);
        lockIcon.setBounds (lockIconOffset, lockIconOffset, lockIconSize, lockIconSize);
    }

    lockIcon.setImage (lockImage);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);
}

void HalvexParameterControl::updateLockIcon()
{
    const bool show = control.isVisible() && lockEnabled && locked;
    lockIcon.setVisible (show);

    if (show)
        lockIcon.toFront (false);
}

void HalvexParameterControl::componentVisibilityChanged (juce::Component&)
{
    updateLockIcon();
}

void HalvexParameterControl::setParameterLock (bool shouldLock)
{
    if (lockEnabled)
        locked = shouldLock;

    updateLockIcon();
}

bool HalvexParameterControl::offersContextMenu() const
{
    return lockEnabled || midiLearnEnabled;
}

void HalvexParameterControl::buildContextMenu()
{
    contextMenu.clear();

    if (midiLearnEnabled)
    {
        if (lockEnabled)
        {
            juce::PopupMenu lockMenu;
            addParameterLockItems (lockMenu);
            contextMenu.addSubMenu ("Parameter Lock", lockMenu);
            contextMenu.addSeparator();
        }

        contextMenu.addSubMenu ("MIDI Learn", makeMidiLearnMenu());
        contextMenu.addSeparator();
    }
    else if (lockEnabled)
    {
        addParameterLockItems (contextMenu);
    }
}

void HalvexParameterControl::contextMenuResult (int result)
{
    const int item = result - menuIdShift;

    switch (item)
    {
        case lockItem:
        case unlockItem:
            setParameterLock (item == lockItem);
            sendActionMessage (ControlMessage::lockParameterUpdate);
            break;

        case lockAllItem:
            sendActionMessage (ControlMessage::lockParameterAll);
            break;

        case unlockAllItem:
            sendActionMessage (ControlMessage::unlockParameterAll);
            break;

        case learnItem:
            midiLearnState = 1;
            sendActionMessage (ControlMessage::midiLearning);
            break;

        case stopLearningItem:
            midiLearnState = 0;
            sendActionMessage (ControlMessage::midiLearnCancel);
            break;

        case removeLearnedItem:
            midiLearnState = 0;
            removeLearnedCc = true;
            sendActionMessage (ControlMessage::removeMidiLearned);
            break;

        default:
            break;
    }
}

void HalvexParameterControl::showContextMenu (juce::Component& target, int standardItemHeight)
{
    buildContextMenu();

    if (contextMenu.getNumItems() == 0)
        return;

    // A control added to a window after the window got its look-and-feel is never told of it,
    // so the menu takes the control's look-and-feel of this moment (which also picks the
    // component the menu opens in).
    adoptLookAndFeel();

    auto options = juce::PopupMenu::Options().withTargetComponent (&target).withMousePosition();

    if (standardItemHeight > 0)
        options = options.withStandardItemHeight (standardItemHeight);

    // The menu outlives nothing: once the control is gone its answer has no one to reach.
    contextMenu.showMenuAsync (options, [this, alive = juce::Component::SafePointer<juce::Component> (&control)] (int result)
                               {
                                   if (alive != nullptr)
                                       contextMenuResult (result);
                               });
}

juce::ModifierKeys HalvexParameterControl::getModifiers (const juce::MouseEvent& event) const
{
    return getControlModifiers (event, leftHanded);
}

void HalvexParameterControl::adoptLookAndFeel()
{
    contextMenu.setLookAndFeel (&control.getLookAndFeel());
}

void HalvexParameterControl::addParameterLockItems (juce::PopupMenu& menu) const
{
    juce::PopupMenu::Item lockChoice (locked ? "Unlock" : "Lock");
    lockChoice.itemID = getMenuId (locked ? unlockItem : lockItem);

    // The icon shows the state the item leads away from: a closed padlock on Unlock.
    lockChoice.image = locked ? makeMenuIcon (EmbeddedData::locksolid_svg, EmbeddedData::locksolid_svgSize)
                              : makeMenuIcon (EmbeddedData::unlocksolid_svg, EmbeddedData::unlocksolid_svgSize);
    menu.addItem (std::move (lockChoice));
    menu.addSeparator();
    menu.addItem (getMenuId (lockAllItem), "Lock All");
    menu.addItem (getMenuId (unlockAllItem), "Unlock All");
}

juce::PopupMenu HalvexParameterControl::makeMidiLearnMenu() const
{
    juce::PopupMenu menu;

    switch (midiLearnState)
    {
        case 0:
            menu.addItem (getMenuId (learnItem), "Learn...");
            break;

        case 1:
            menu.addItem (getMenuId (learnItem), "Learning...", false);
            menu.addItem (getMenuId (stopLearningItem), "Stop Learning");
            break;

        case 2:
            menu.addItem (getMenuId (removeLearnedItem), "Remove CC(" + juce::String (learnedCc) + ")");
            break;

        default:
            break;
    }

    return menu;
}

std::unique_ptr<juce::Drawable> HalvexParameterControl::makeMenuIcon (const char* svgData, int svgSize) const
{
    auto icon = juce::Drawable::createFromImageData (svgData, (size_t) svgSize);

    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, control.findColour (juce::Label::textColourId));

    return icon;
}

//==============================================================================
void HalvexRandomLockControl::setParameterLock (bool shouldLock)
{
    if (lockEnabled || randomLockEnabled)
        randomLocked = shouldLock;

    HalvexParameterControl::setParameterLock (shouldLock);
}

void HalvexRandomLockControl::contextMenuResult (int result)
{
    // Only a control whose lock ids are shifted has room for the random-lock ids below them.
    if (getMenuId (lockItem) == lockItem || result < randomLockItem || result > randomUnlockAllItem)
    {
        HalvexParameterControl::contextMenuResult (result);
        return;
    }

    switch (result)
    {
        case randomLockItem:
        case randomUnlockItem:
            if (randomLockEnabled)
                randomLocked = (result == randomLockItem);

            sendActionMessage (ControlMessage::lockRandomUpdate);
            break;

        case randomLockAllItem:
            sendActionMessage (ControlMessage::lockRandomAll);
            break;

        default:
            sendActionMessage (ControlMessage::unlockRandomAll);
            break;
    }
}
} // namespace halvex
