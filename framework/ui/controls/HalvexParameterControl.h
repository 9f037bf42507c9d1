#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** What every parameter-bound control (knob, switch, box) shares with the editor: the flags of
    the parameter lock, MIDI learn and the left-handed mouse, the padlock icon, the right-click
    menu through which the user changes the flags, and the control messages (ControlMessages.h)
    it sends afterwards through its own action broadcaster.

    The control class derives from a JUCE component first and from this class second, passing
    itself as `control`. The menu ids of the knob and the switch are the MenuItem values; a
    control built with a non-zero `menuIdShift` (the box) adds it to the lock and learn ids.

    Flags are public data: the editor sets the offers after building the control, applies Lock
    All and Unlock All itself through setParameterLock, and reads `locked` when it rebuilds its
    list of locked parameters. Message thread only. */
class HalvexParameterControl : public juce::ActionBroadcaster,
                               private juce::ComponentListener
{
public:
    /** Menu ids of the knob and the switch, before any shift. */
    enum MenuItem
    {
        lockItem = 1,
        unlockItem = 2,
        lockAllItem = 3,
        unlockAllItem = 4,
        learnItem = 5,
        stopLearningItem = 6,
        removeLearnedItem = 7
    };

    /** Lock icon size and its offset from the control's top-left corner. */
    static constexpr int lockIconSize = 13;
    static constexpr int lockIconOffset = 2;

    HalvexParameterControl (juce::Component& control, int menuIdShift);
    ~HalvexParameterControl() override;

    /** Puts the lock icon 2 px right of and below the control's top-left corner: into the
        control's parent when it has one, else into the control. Hidden; clicks pass through. The
        icon does not follow later moves of the control. */
    void placeLockIcon();

    /** Shows the lock icon exactly when the control is visible, offers the lock and is locked.
        Applied by itself whenever the control is shown or hidden, so hiding a control hides an
        icon that lives in its parent. */
    void updateLockIcon();

    /** The Lock or Unlock step of one control: changes the flags and applies the icon rule. It
        sends nothing; the menu sends "LockParameterUpdate" after it. */
    virtual void setParameterLock (bool shouldLock);

    /** Clears `contextMenu` and fills it from the flags. */
    virtual void buildContextMenu();

    /** Applies a chosen menu id; 0 (menu dismissed) and unknown ids do nothing. */
    virtual void contextMenuResult (int result);

    /** Whether a menu trigger opens the menu. */
    virtual bool offersContextMenu() const;

    /** Builds the menu and opens it asynchronously at the mouse position, aimed at `target`.
        A standard item height of 0 keeps the menu's default. A result that arrives after the
        control was destroyed is dropped. */
    void showContextMenu (juce::Component& target, int standardItemHeight);

    /** The event's modifiers as this control reads them (see getControlModifiers). */
    juce::ModifierKeys getModifiers (const juce::MouseEvent& event) const;

    /** Gives the menu the control's current look-and-feel. */
    void adoptLookAndFeel();

    /** The menu id of an item after this control's shift. */
    int getMenuId (MenuItem item) const noexcept { return (int) item + menuIdShift; }

    bool lockEnabled = false;
    bool locked = false;
    bool midiLearnEnabled = false;
    int midiLearnState = 0; ///< 0 idle, 1 learning, 2 learned
    bool removeLearnedCc = false;
    int learnedCc = -1;
    bool leftHanded = false;

    juce::Image lockImage;
    juce::ImageComponent lockIcon;
    juce::PopupMenu contextMenu;

protected:
    /** The Lock or Unlock item, a separator, Lock All and Unlock All. */
    void addParameterLockItems (juce::PopupMenu& menu) const;

    /** The learn items for the current learn state. */
    juce::PopupMenu makeMidiLearnMenu() const;

    juce::Component& control;

private:
    void componentVisibilityChanged (juce::Component&) override;
    std::unique_ptr<juce::Drawable> makeMenuIcon (const char* svgData, int svgSize) const;

    const int menuIdShift;

    JUCE_DECLARE_NON_COPYABLE (HalvexParameterControl)
};

/** A parameter control that also takes part in the random lock (knob and box): the randomizer
    leaves a `randomLocked` control alone. The parameter lock takes the random lock with it. A
    control with shifted menu ids reads the ids below the shift as random-lock choices. */
class HalvexRandomLockControl : public HalvexParameterControl
{
public:
    /** Random-lock menu ids of a control with shifted ids. */
    enum RandomLockItem
    {
        randomLockItem = 1,
        randomUnlockItem = 2,
        randomLockAllItem = 3,
        randomUnlockAllItem = 4
    };

    using HalvexParameterControl::HalvexParameterControl;

    void setParameterLock (bool shouldLock) override;
    void contextMenuResult (int result) override;

    bool randomLockEnabled = false;
    bool randomLocked = false;
};
} // namespace halvex
