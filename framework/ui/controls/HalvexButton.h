#pragma once

#include "framework/parameters/HalvexParameterBool.h"
#include "framework/ui/controls/HalvexParameterControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The framework's image button, used two ways:
    - a plain image button (initButton) that fires on press and shows its on image from the
      press until 80 ms after the release;
    - an on/off switch bound to a bool parameter (initParameterToggle), with the parameter lock
      of HalvexParameterControl.

    A click never writes the parameter from inside the button: it reaches the Button::Listener,
    which writes it inside a change gesture. Only trigger mode pulses the parameter itself.
    The mouse wheel turns only bound switches on and off; over anything else it scrolls the
    parent. Message thread only. */
class HalvexButton : public juce::ImageButton,
                     public HalvexParameterControl,
                     public juce::Timer
{
public:
    HalvexButton();
    ~HalvexButton() override;

    /** A plain image button at (x, y), sized to the off image (50 x 50 without one). */
    void initButton (const juce::Image& offImage, const juce::Image& onImage, int x, int y,
                     juce::Button::Listener* listener);

    /** A switch at (x, y) showing `parameterToUse` (may be null: no lock then), sized to its
        off image divided by `imageScale`. */
    void initParameterToggle (HalvexParameterBool* parameterToUse, const juce::Image& offImage,
                              const juce::Image& onImage, int x, int y);

    /** Off image for normal and hover, on image while down or on. With `resize`, sizes the
        button to the off image divided by `imageScale` and places the lock icon. */
    void setButtonImages (const juce::Image& offImage, const juce::Image& onImage, bool resize, float opacity);

    void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);

    /** Shows the parameter's state, without notification. */
    void updateFromParameter();

    /** The on image while the toggle state is on, else the off image. */
    virtual juce::Image getToggleStateImage() const;

    /** A button without the lock offer counts as locked after any lock or unlock. */
    void setParameterLock (bool shouldLock) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;

    int imageScale = 1;
    int imageWidth = 1;
    int imageHeight = 1;
    bool isTrigger = false;
    int menuOnGrandparent = 0;
    HalvexParameterBool* parameter = nullptr;

private:
    void normaliseImageScale();
    void writeTriggerValue (float value);

    // Whether the current press opened the menu (or would have): its release is no click.
    bool pressWasMenuTrigger = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexButton)
};
} // namespace halvex
