#pragma once

#include "framework/ui/controls/HalvexParameterControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The framework's control for a continuous parameter: a slider drawn as one frame of a
    vertical filmstrip, chosen from its value (the parameter's normalised value, 0 to 1).

    Around it: a value display in one of four bubble styles (0 caption under the knob, 1 JUCE
    bubble popup, 2 rounded value bubble that fades in and out below the knob, 3 nothing), a
    text-entry bubble (shift-click or "Edit Value"), reset to the default by alt-click or
    double-click, wheel stepping of discrete parameters with wrap-around, and the lock protocol
    of HalvexParameterControl.

    The knob never writes its parameter except from the text-entry bubble: slider changes and
    drags go to its Slider::Listener, which turns them into parameter changes. The editor sets
    the public members directly after initKnob. Message thread only. */
class HalvexKnob : public juce::Slider,
                   public HalvexRandomLockControl,
                   public juce::Label::Listener,
                   public juce::MultiTimer
{
public:
    /** Menu id of "Edit Value", after the shared lock and learn ids. */
    static constexpr int editValueItem = 8;

    enum BubbleStyle
    {
        captionStyle = 0,
        popupStyle = 1,
        valueBubbleStyle = 2,
        plainStyle = 3
    };

    class PopupDisplayComponent;
    class HalvexBubbleKnob;
    class HalvexBubbleEditValueKnob;

    explicit HalvexKnob (const juce::String& name = {});
    ~HalvexKnob() override;

    /** Binds the knob to `parameterToUse` (may be null), shows `filmstripImage` with
        `framesInImage` frames stacked vertically and places the knob at (x, y). May be called
        again to rebind or to change the image; it rewrites the range, the value and the offers. */
    void initKnob (juce::RangedAudioParameter* parameterToUse, const juce::Image& filmstripImage, int framesInImage,
                   int x, int y, juce::Slider::SliderStyle sliderStyle);

    void setParameter (juce::RangedAudioParameter* parameterToUse);
    void setFilmstrip (const juce::Image& image, int framesInImage);

    /** Draws the frames without colour (a switched-off look), from the same filmstrip: only the
        frame on show is copied and desaturated, so a long strip needs no colourless twin. */
    void setDrawnWithoutColour (bool shouldDrawWithoutColour);
    bool isDrawnWithoutColour() const noexcept { return drawnWithoutColour; }

    /** Sizes the knob to one frame divided by `imageScale`; in the caption style, with the extra
        caption width and the gap for the caption under the frame. */
    void setKnobBounds (int x, int y, int captionExtraWidth, int captionX, int gap);

    /** Sets the slider's range and keeps `valueSpan` in step with it. */
    void setValueRange (double minimum, double maximum, double interval);

    /** The parameter's reading of a typed text (normalised); 0 without a parameter. */
    float getValueForText (const juce::String& text) const;

    /** Gives the menu and the caption a look-and-feel of their own. */
    void setControlLookAndFeel (juce::LookAndFeel* newLookAndFeel);

    /** Opens the text-entry bubble under the knob with the parameter's text selected. */
    void showEditBubble();

    /** The value text of the caption and the bubbles: the parameter's text ("na" unbound). */
    juce::String getTextFromValue (double value) override;

    bool offersContextMenu() const override;
    void buildContextMenu() override;
    void contextMenuResult (int result) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void timerCallback (int timerID) override;

    /** The frame `paint` draws for the current value; -1 without frames. */
    int getCurrentFrame() const;

    juce::RangedAudioParameter* parameter = nullptr;
    juce::String parameterName;
    double valueSpan = 1.0;

    juce::Image filmstrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int imageScale = 1;

    int bubbleStyle = popupStyle;
    float bubbleAlpha = 0.95f;
    int bubbleDistance = 10;
    int bubbleArrowLength = 15;
    int bubblePlacement = 15;
    juce::Component* bubbleHost = nullptr;
    bool bubblesInHost = true;
    juce::Point<float> bubbleOffset;

    bool editValueEnabled = false;
    int editBubbleWidth = -1;
    bool showBubbleOnHover = false;
    bool showNameInValueText = false;
    bool hideBubble = false;

    bool captionShowsName = false;
    juce::Label caption;
    juce::Font captionFont;
    float captionInset = 0.0f;
    float captionOffsetX = 0.0f;
    float captionGap = 10.0f;
    int captionEditWidth = 70;

    std::unique_ptr<PopupDisplayComponent> popupBubble;
    std::unique_ptr<HalvexBubbleKnob> valueBubble;
    std::unique_ptr<HalvexBubbleEditValueKnob> editBubble;

    /** True from a press (and every drag) until the release: the editor leaves a held knob alone. */
    bool mouseIsDown = false;

private:
    juce::String getValueText() { return getTextFromValue (getValue()); }
    int getScale() const noexcept { return juce::jmax (1, imageScale); }
    int getCaptionY() const noexcept { return (frameHeight + 6) / getScale(); }
    void setCaptionText (const juce::String& text);

    void showPopupBubble();
    void showValueBubble (bool onHover);
    void createEditBubble();

    bool drawnWithoutColour = false;
    /** The colourless copy of one frame, and which frame it is; -1 when there is none. */
    juce::Image colourlessFrame;
    int colourlessFrameIndex = -1;

    // Whether the slider saw the current press: after an alt reset, a shift edit or a menu
    // press, drags and the release must not move the value without a drag of their own.
    bool pressReachedSlider = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexKnob)
};
} // namespace halvex
