#pragma once

#include "framework/parameters/HalvexParameterChoice.h"
#include "framework/ui/controls/HalvexParameterControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace halvex
{
/** A combo box bound to a choice parameter. Item ids are the parameter's choice index + 1.

    Beyond the combo box it can show a picture per item in place of its text, fade in a left and
    a right chevron while the mouse is over it, and step to the previous or next item on a press
    near either side instead of opening the list. Steps wrap around and are rate-limited: one is
    applied at once, further ones within 100 ms wait and the last of them is applied 100 ms
    later. A step, a wheel turn and the open list hold off the editor's periodic sync with the
    parameter (updateFromParameter), so the user's choice stays on screen while the editor
    writes it.

    The box never writes its parameter: the editor learns of a new selection through the combo
    box listener and converts it with getNormalisedSelection. Message thread only. */
class HalvexBox : public juce::ComboBox,
                  public HalvexRandomLockControl,
                  public juce::MultiTimer
{
public:
    /** The timers of the holds and the rate limit, by id. */
    enum TimerId
    {
        arrowFlashTimer = 0,  ///< a step's arrow flash fades back
        listOpenTimer = 1,    ///< watches the open list; holds the sync until 50 ms after it closes
        syncHoldTimer = 2,    ///< holds the sync while it runs
        stepLimitTimer = 10,  ///< further steps wait while it runs
        pendingStepTimer = 11 ///< applies the step that had to wait
    };

    static constexpr int stepHoldMs = 1000;
    static constexpr int listCloseHoldMs = 50;
    static constexpr int listWatchMs = 100;
    static constexpr int stepIntervalMs = 100;
    static constexpr int arrowFlashMs = 250;
    static constexpr int arrowFadeMs = 70;
    static constexpr float arrowHoverAlpha = 0.42f;
    static constexpr float arrowFlashAlpha = 0.9f;

    HalvexBox();
    ~HalvexBox() override;

    /** Drops all pictures, then all items. */
    void clearItems (juce::NotificationType notification);

    /** Adds an item, and its picture when the image is valid. The last call decides whether
        stepping skips the last item. */
    void addItemWithText (const juce::String& text, int itemId, const juce::Image& image, bool skipLast);

    /** Adds either listener when it is not null. */
    void addListeners (juce::ComboBox::Listener* comboListener, juce::ActionListener* actionListener);

    /** Binds the box to its parameter (not owned), places it, takes the parameter's choice over,
        offers the locks and, when items came with pictures, switches to the picture look. */
    void attachToParameter (HalvexParameterChoice* parameterToUse, int x, int y, int width, int height);

    /** Takes the parameter's choice over into the selection without notifying the listeners.
        Unless forced, it does nothing while a hold runs or the list is open. */
    void updateFromParameter (bool force);

    /** The selection as the parameter's normalised value; 0 without a parameter. */
    float getNormalisedSelection() const;

    /** One step on or back, wrapping around and skipping disabled items. */
    void selectNextItem();
    void selectPreviousItem();

    /** Switches the hover arrows and click zones on or off. With three zones, a press in the
        left fifth steps back, in the right fifth steps on, and in the middle opens the list;
        otherwise each half steps. `size` is the side of the square arrow areas, -1 for the box
        height - 8. The arrows are placed for the box's present size. */
    void setHoverArrows (bool enabled, bool threeZones, int size);

    /** Moves each arrow area this far in from its side (negative: out) and places them again. */
    void setHoverArrowInset (int inset);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    juce::MouseCursor getMouseCursor() override;
    void resized() override;
    void lookAndFeelChanged() override;
    void timerCallback (int timerId) override;

    bool skipLastItem = false;
    int pendingIndex = 1;
    juce::Array<juce::Image> images;
    juce::ImageComponent picture;
    bool pictureMode = false;
    std::unique_ptr<juce::Drawable> leftArrow;
    std::unique_ptr<juce::Drawable> rightArrow;
    bool hoverArrows = false;
    bool threeZoneClicks = false;
    int arrowSize = 20;
    int arrowInset = 0;
    juce::ComponentAnimator arrowAnimator;
    int lastSetId = -1;
    HalvexParameterChoice* parameter = nullptr;

private:
    enum class Direction { back, on };

    void step (Direction direction);
    int findStepTarget (Direction direction) const;
    bool isItemAtIndexEnabled (int index) const;
    bool isSyncHeld() const;
    void showSelectedPicture();
    void keepPictureAndArrowsInFront();
    void fadeArrows (float alpha);
    void flashArrow (juce::Drawable* arrow);
    std::unique_ptr<juce::Drawable> makeArrow (const char* svgData, int svgSize, juce::Rectangle<float> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexBox)
};
} // namespace halvex
