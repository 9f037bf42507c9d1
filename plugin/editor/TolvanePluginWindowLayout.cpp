// The main panel: every knob, switch and spring-model box at its place with its artwork, the
// connectors, the equaliser graph and the captions.

#include "plugin/editor/TolvanePluginWindow.h"

#include "framework/ui/HalvexFonts.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

#include <algorithm>

namespace
{
// The order in which the spring boxes list the models, by model index.
constexpr std::array<int, 23> modelListOrder { 0, 8, 17, 18, 1, 12, 13, 9, 20, 21, 16, 19, 22, 2, 3, 14, 15, 11, 4, 5, 6, 7, 10 };

// Item id of "none": choice index 29 of "Spring Type", one of its "off" entries.
constexpr int noModelItemId = 30;

constexpr int captionHeight = 12;
const juce::Colour captionColour { 0xffd2d2d2 };

constexpr auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;

juce::Rectangle<int> captionUnder (const juce::Component& control, int widen, int gap)
{
    return { control.getX() - widen / 2, control.getBottom() + gap, control.getWidth() + widen, captionHeight };
}
} // namespace

const juce::Image& TolvanePluginWindow::uiImage (int index) const
{
    return audioProcessor->sharedData->uiImages[(size_t) index];
}

void TolvanePluginWindow::initUI()
{
    auto& p = *audioProcessor;
    const bool powered = isPowered();

    // The panel takes its power-dependent look from this state, so the timer must compare
    // against it: a switch-off before the first tick would otherwise leave the powered look.
    lastPowerState = powered;

    // The output meter: a knob without parameter that only displays, under the mouse nothing.
    auto& meter = knobs[25];
    addAndMakeVisible (meter);
    meter.bubbleStyle = halvex::HalvexKnob::plainStyle;
    meter.caption.setVisible (false);
    meter.bubbleHost = nullptr;
    meter.setEnabled (false);
    meter.initKnob (nullptr, uiImage (vuImage), filmstripFrames, 47, 71, rotary);
    meter.setDrawnWithoutColour (! powered);
    meter.setInterceptsMouseClicks (false, false);
    meter.imageScale = 2;
    meter.setKnobBounds (meter.getX(), meter.getY(), 0, 0, 0);
    meter.placeLockIcon();

    // The top bar empties these and puts the power switch first before each run; emptying them
    // here as well keeps every run of the panel alike whatever ran before it.
    knobList.clearQuick();
    boxList.clearQuick();
    switchList.removeIf ([this] (halvex::HalvexButton* button)
                         { return std::find_if (topBarButtons.begin(), topBarButtons.end(),
                                                [button] (const auto& own) { return &own == button; }) == topBarButtons.end(); });

    addKnob (knobs[0], p.input, mainKnobImage, 47, 269);
    addKnob (knobs[2], p.inputHighPassFrequency, greenLeftImage, 45, 200);
    knobs[2].setSliderStyle (juce::Slider::LinearHorizontal);
    knobs[2].setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    addKnob (knobs[1], p.inputLowPassFrequency, greenRightImage, 139, 200);
    knobs[1].setSliderStyle (juce::Slider::LinearHorizontal);
    knobs[1].setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);

    addAndMakeVisible (bandwidthMarker);
    bandwidthMarker.setImage (uiImage (greenCoverImage));
    bandwidthMarker.setBounds (140, 202, 3, 18);
    bandwidthMarker.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (inputBandwidthLink);
    inputBandwidthLink.setBounds (knobs[0].getX() + 30, knobs[0].getY() - 34, 25, 21);

    addKnob (knobs[3], p.drive, mainKnobImage, 169, 269);
    addKnob (knobs[17], p.dry, mainKnobImage, 47, 385);
    addKnob (knobs[16], p.wet, mainKnobImage, 169, 385);
    addAndMakeVisible (loadingProgress);
    loadingProgress.setBounds (390, 56, 169, 8);

    // The large box shows the model's picture; its arrows step through the models.
    boxList.add (&pictureBox);
    addAndMakeVisible (pictureBox);
    pictureBox.clearItems (juce::dontSendNotification);
    addSpringModelItems (pictureBox, true);
    pictureBox.attachToParameter (p.springType, 288, 103, 375, 170);
    pictureBox.addListeners (this, this);
    pictureBox.lockIcon.setBounds (10, 35, halvex::HalvexParameterControl::lockIconSize,
                                   halvex::HalvexParameterControl::lockIconSize);
    pictureBox.setHoverArrows (true, true, 45);
    pictureBox.setHoverArrowInset (-2);

    // The overlays lie over the picture, just short of the box's lower edge.
    const auto overPicture = pictureBox.getBounds().withTrimmedBottom (3);
    springInfoWindow.setBounds (overPicture);
    springEditWindow.setBounds (overPicture);

    addAndMakeVisible (disabledOverlay);
    disabledOverlay.setBounds (pictureBox.getX(), pictureBox.getY(), pictureBox.getWidth(), pictureBox.getHeight() - 3);

    if (powered)
        disabledOverlay.setVisible (false);

    // The small list names the model; the picture box holds the lock of "Spring Type".
    boxList.add (&modelListBox);
    addAndMakeVisible (modelListBox);
    modelListBox.setName ("SpringType");
    modelListBox.clearItems (juce::dontSendNotification);
    addSpringModelItems (modelListBox, false);
    modelListBox.attachToParameter (p.springType, 365, 75, 220, 25);
    modelListBox.lockEnabled = false;
    modelListBox.randomLockEnabled = false;
    modelListBox.randomLocked = true;
    modelListBox.addListeners (this, this);

    editPanelComponents.clearQuick();
    mainPanelComponents.clearQuick();

    auto& previousModel = buttons[8];
    auto& nextModel = buttons[9];
    editPanelComponents.add (&previousModel);
    addAndMakeVisible (previousModel);
    previousModel.initButton (uiImage (backOffImage), uiImage (backOnImage), modelListBox.getX() - 15, modelListBox.getY() + 1, this);
    fitButtonToHalfImage (previousModel);
    editPanelComponents.add (&nextModel);
    addAndMakeVisible (nextModel);
    nextModel.initButton (uiImage (forwardOffImage), uiImage (forwardOnImage),
                          modelListBox.getRight() - previousModel.getWidth() + 17, modelListBox.getY() + 1, this);
    fitButtonToHalfImage (nextModel);

    auto& infoButton = buttons[6];
    auto& editButton = buttons[7];
    addAndMakeVisible (infoButton);
    // A rebuild after new images keeps an open info overlay's close images.
    setInfoButtonImages (springInfoWindow.isVisible());
    addAndMakeVisible (editButton);
    setEditButtonImages (false);
    updateModelButtons();

    addKnob (knobs[4], p.preDelay, mainKnobImage, 280, 385);
    addKnob (knobs[5], p.stereoWidth, mainKnobImage, 387, 385);
    addKnob (knobs[6], p.emphasis, mainKnobImage, 494, 385);
    addKnob (knobs[7], p.compress, mainKnobImage, 601, 385);

    // The main row.
    addSwitch (buttons[1], p.decay, mainSwitchOffImage, mainSwitchOnImage, 315, 299);
    addSwitch (buttons[0], p.hq, mainSwitchOffImage, mainSwitchOnImage, 388, 299);
    addSwitch (buttons[2], p.phaseInvert, mainSwitchOffImage, mainSwitchOnImage, 462, 299);
    auto& noiseKnob = knobs[8];
    addKnob (noiseKnob, p.noise, orangeKnobImage, 541, 289);
    noiseKnob.editBubbleWidth = 50;
    addSwitch (buttons[3], p.noiseEnvelopeSwitch, mainSwitchOffImage, mainSwitchOnImage, 609, 299);
    addAndMakeVisible (noiseEnvelopeLink);
    noiseEnvelopeLink.setBounds (noiseKnob.getX() + 38, noiseKnob.getY() + 38, 30, 9);

    for (auto* component : std::initializer_list<juce::Component*> { &buttons[1], &buttons[0], &buttons[2], &noiseKnob,
                                                                      &buttons[3], &noiseEnvelopeLink })
        mainPanelComponents.add (component);

    // The edit row: the impulse-response knobs, which the randomizer never touches.
    const auto addEditKnob = [this] (halvex::HalvexKnob& knob, juce::RangedAudioParameter* parameter, int image, int x, int y)
    {
        addKnob (knob, parameter, image, x, y);
        knob.editBubbleWidth = 50;
        knob.randomLockEnabled = false;
        knob.randomLocked = true;
        editPanelComponents.add (&knob);
    };
    const auto addEditDrawing = [this] (juce::Component& drawing, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (drawing);
        drawing.setBounds (bounds);
        editPanelComponents.add (&drawing);
    };

    addEditKnob (knobs[18], p.irPitch, orangeKnobImage, 300, 301);
    addEditDrawing (pitchSeparator, { knobs[18].getX() + 36, knobs[18].getY() + 2, 6, 45 });
    addEditKnob (knobs[19], p.irStart, orangeKnobImage, 351, 301);
    addEditKnob (knobs[20], p.irEnd, orangeKnobImage, 396, 301);
    addEditDrawing (endSeparator, { knobs[20].getX() + 36, knobs[20].getY() + 2, 6, 45 });
    addEditKnob (knobs[21], p.irFadeIn, orangeKnobImage, 448, 301);
    addEditKnob (knobs[22], p.irFadeInCurve, orangeKnobSmallImage, 510, 305);
    addEditDrawing (fadeInCurveLink, { knobs[21].getX() + 35, knobs[21].getY() + 38, 21, 9 });
    addEditKnob (knobs[23], p.irFadeOut, orangeKnobImage, 560, 301);
    addEditKnob (knobs[24], p.irFadeOutCurve, orangeKnobSmallImage, 622, 305);
    addEditDrawing (fadeOutCurveLink, { knobs[23].getX() + 39, knobs[23].getY() + 38, 17, 9 });

    addAndMakeVisible (lengthLabel);
    lengthLabel.setBounds (304, 270, 346, 25);
    lengthLabel.setJustificationType (juce::Justification::centred);
    lengthLabel.setFont (halvex::HalvexFonts::regular (14.0f));
    lengthLabel.setColour (juce::Label::textColourId, captionColour);
    lengthLabel.setInterceptsMouseClicks (false, false);
    lengthLabel.setText (getLengthText(), juce::dontSendNotification);

    // The equaliser graph: grid, curve and frequency labels, bottom to top.
    addAndMakeVisible (filterGraphLines);
    filterGraphLines.setBounds (714, 73, 268, 128);
    addAndMakeVisible (filterGraph);
    filterGraph.setBounds (714, 74, 268, 126);
    addAndMakeVisible (filterGraphNumbers);
    filterGraphNumbers.setBounds (714, 73, 268, 128);
    updateGraphActivity();
    showEqualiserCurve();

    addKnob (knobs[10], p.bassFrequency, eqSmallImage, 712, 243);
    addKnob (knobs[9], p.bassGain, eqLargeImage, 710, 332);
    addKnob (knobs[12], p.midFrequency, eqSmallImage, 789, 243);
    addKnob (knobs[13], p.midQ, eqSmallImage, 857, 243);
    addKnob (knobs[11], p.midGain, eqLargeImage, 821, 332);
    addKnob (knobs[15], p.trebleFrequency, eqSmallImage, 934, 243);
    addKnob (knobs[14], p.trebleGain, eqLargeImage, 933, 332);
    addSwitch (buttons[5], p.eqEnable, bgSwitchOffImage, bgSwitchOnImage, knobs[9].getX() + 32, 440);
    addSwitch (buttons[4], p.eqMode, bgSwitchOffImage, bgSwitchOnImage, knobs[11].getX() + 7, 440);
    addSwitch (buttons[10], p.softClip, bgSwitchOffImage, bgSwitchOnImage, knobs[14].getX() - 18, 440);

    for (auto* knob : knobList)
    {
        knob->bubbleStyle = halvex::HalvexKnob::valueBubbleStyle;
        knob->caption.setVisible (false);
        knob->bubblesInHost = true;
        knob->bubbleHost = this;
        knob->bubbleDistance = 10;
        knob->bubbleArrowLength = -1;
        knob->addListener (this);
        knob->addActionListener (this);
        knob->bubblePlacement = juce::BubbleComponent::below;
        knob->bubbleAlpha = 0.95f;
        knob->imageScale = 2;
        knob->setKnobBounds (knob->getX(), knob->getY(), 0, 0, 0);
        knob->placeLockIcon();
    }

    for (auto* button : switchList)
    {
        button->addListeners (this, this);
        button->imageScale = 2;
        button->setBounds (button->getX(), button->getY(), button->imageWidth / 2, button->imageHeight / 2);
        button->placeLockIcon();
    }

    for (auto* knob : knobList)
        knob->leftHanded = p.leftHandedMouse;

    for (auto* button : switchList)
        button->leftHanded = p.leftHandedMouse;

    for (auto* box : boxList)
        box->leftHanded = p.leftHandedMouse;

    startTimer (lockRestoreTimer, lockRestoreDelayMs);

    createCaptions();
    styleCaptions();

    updateSwitchLabels (true);
    updateFadeView();
    updateImpulseView();

    // The edit overlay was open when the editor last closed (or before the images changed).
    if (p.editPanelOpen)
    {
        springEditWindow.showWindow (1);
        setEditButtonImages (true);
    }

    updateEditPanel (true);
}

void TolvanePluginWindow::addKnob (halvex::HalvexKnob& knob, juce::RangedAudioParameter* parameter, int image, int x, int y)
{
    knobList.add (&knob);
    addAndMakeVisible (knob);
    knob.initKnob (parameter, uiImage (image), filmstripFrames, x, y, rotary);
}

void TolvanePluginWindow::addSwitch (halvex::HalvexButton& button, halvex::HalvexParameterBool* parameter, int offImage,
                                     int onImage, int x, int y)
{
    switchList.add (&button);
    addAndMakeVisible (button);
    button.initParameterToggle (parameter, uiImage (offImage), uiImage (onImage), x, y);
}

void TolvanePluginWindow::addSpringModelItems (halvex::HalvexBox& box, bool withPictures)
{
    const auto& shared = *audioProcessor->sharedData;

    for (const int model : modelListOrder)
    {
        const auto record = shared.springModels[model];
        const auto picture = withPictures && (size_t) model < shared.modelPictures.size() ? shared.modelPictures[(size_t) model]
                                                                                        : juce::Image();
        box.addItemWithText (record.name + " - " + record.springCountText, model + 1, picture, false);
    }

    box.addSeparator();
    box.addItemWithText ("none", noModelItemId, withPictures ? uiImage (noModelImage) : juce::Image(), false);
}

void TolvanePluginWindow::setEditButtonImages (bool closeImages)
{
    auto& editButton = buttons[7];
    editButton.initButton (uiImage (closeImages ? closeOffImage : editOffImage), uiImage (closeImages ? closeOnImage : editOnImage),
                           292, 76, this);
    fitButtonToHalfImage (editButton);
}

void TolvanePluginWindow::setInfoButtonImages (bool closeImages)
{
    auto& infoButton = buttons[6];
    infoButton.initButton (uiImage (closeImages ? closeOffImage : moreOffImage), uiImage (closeImages ? closeOnImage : moreOnImage),
                           635, 76, this);
    fitButtonToHalfImage (infoButton);
}

void TolvanePluginWindow::showEqualiserCurve()
{
    auto& p = *audioProcessor;
    auto& eq = p.equaliser;
    eq.setDisplayBassFrequency (true, p.bassFrequency->get());
    eq.setDisplayBassGain (true, juce::Decibels::gainToDecibels (p.bassGain->get(), -100.0f));
    eq.setDisplayMidQ (true, p.midQ->get());
    eq.setDisplayMidFrequency (true, p.midFrequency->get());
    eq.setDisplayMidGain (true, juce::Decibels::gainToDecibels (p.midGain->get(), -100.0f));
    eq.setDisplayTrebleFrequency (true, p.trebleFrequency->get());
    eq.setDisplayTrebleGain (true, juce::Decibels::gainToDecibels (p.trebleGain->get(), -100.0f));

    const auto curve = eq.computeResponseCurve();
    filterGraph.setCurve (std::vector<float> (curve.begin(), curve.end()));
    filterGraph.repaint();
}

//==============================================================================
void TolvanePluginWindow::createCaptions()
{
    for (auto* labels : { &captionLabels, &smallCaptionLabels, &optionLabels, &sectionLabels })
        labels->clear();

    const auto caption = [] (juce::OwnedArray<HalvexLabel>& labels, const juce::String& text, juce::Rectangle<int> bounds)
    {
        auto* label = labels.add (new HalvexLabel (juce::String(), text));
        label->setBounds (bounds);
        return label;
    };

    // Each switch's two option labels sit centred over its two ends and set its value on a click.
    const auto option = [this, &caption] (int slot, const juce::String& text, const halvex::HalvexButton& button,
                                          halvex::HalvexParameterBool* parameter)
    {
        const bool onEnd = (slot % 2) == 1;
        const int x = (onEnd ? button.getRight() : button.getX()) - 30;
        auto* label = caption (optionLabels, text, { x, button.getY() - 14, button.getWidth() + 20, captionHeight });
        const float value = onEnd ? 1.0f : 0.0f;
        label->onClick = [this, parameter, value] { writeSwitchParameter (*parameter, value); };
        switchOptionLabels[(size_t) slot] = label;
        return label;
    };

    auto& p = *audioProcessor;
    const auto& decaySwitch = buttons[1];
    const auto& hqSwitch = buttons[0];
    const auto& phaseSwitch = buttons[2];
    const auto& envelopeSwitch = buttons[3];
    const auto& enableSwitch = buttons[5];
    const auto& modeSwitch = buttons[4];
    const auto& clipSwitch = buttons[10];
    const auto& inputHighPass = knobs[2];

    caption (captionLabels, "BANDWIDTH", { inputHighPass.getX() - 4, inputHighPass.getBottom() + 8, 2 * inputHighPass.getWidth(), captionHeight });
    caption (captionLabels, "INPUT", captionUnder (knobs[0], 20, 10));
    caption (captionLabels, "DRIVE", captionUnder (knobs[3], 20, 10));
    caption (captionLabels, "DRY", captionUnder (knobs[17], 20, 10));
    caption (captionLabels, "WET", captionUnder (knobs[16], 20, 10));
    caption (captionLabels, "PRE DELAY", captionUnder (knobs[4], 30, 10));
    caption (captionLabels, "STEREO WIDTH", captionUnder (knobs[5], 30, 10));
    caption (captionLabels, "EMPHASIS", captionUnder (knobs[6], 20, 10));
    caption (captionLabels, "COMPRESS", captionUnder (knobs[7], 20, 10));

    juce::Array<juce::Component*> mainRow, editRow;

    mainRow.add (caption (smallCaptionLabels, "DECAY", captionUnder (decaySwitch, 20, 5)));
    mainRow.add (option (0, "SHORT", decaySwitch, p.decay));
    mainRow.add (option (1, "LONG", decaySwitch, p.decay));
    mainRow.add (caption (smallCaptionLabels, "PHASE", captionUnder (phaseSwitch, 20, 5)));
    mainRow.add (option (4, " OFF", phaseSwitch, p.phaseInvert));
    mainRow.add (option (5, "INVERT", phaseSwitch, p.phaseInvert));
    mainRow.add (caption (smallCaptionLabels, "HQ", captionUnder (hqSwitch, 20, 5)));
    mainRow.add (option (2, " OFF", hqSwitch, p.hq));
    mainRow.add (option (3, "ON ", hqSwitch, p.hq));

    // The noise caption lines up with the switch captions, not with its own knob.
    const auto& noiseKnob = knobs[8];
    mainRow.add (caption (smallCaptionLabels, "NOISE", { noiseKnob.getX() - 10, hqSwitch.getBottom() + 5, noiseKnob.getWidth() + 20, captionHeight }));
    mainRow.add (caption (smallCaptionLabels, "ENV", captionUnder (envelopeSwitch, 20, 5)));
    mainRow.add (option (6, " OFF", envelopeSwitch, p.noiseEnvelopeSwitch));
    mainRow.add (option (7, "ON ", envelopeSwitch, p.noiseEnvelopeSwitch));

    // The curve captions line up with the captions of their fades.
    const auto curveCaption = [&] (const juce::Component& curveKnob, const juce::Component& fadeKnob)
    {
        return caption (smallCaptionLabels, "CURVE", { curveKnob.getX() - 10, fadeKnob.getBottom() + 5, curveKnob.getWidth() + 20, captionHeight });
    };

    editRow.add (caption (smallCaptionLabels, "PITCH", captionUnder (knobs[18], 30, 5)));
    editRow.add (caption (smallCaptionLabels, "START", captionUnder (knobs[19], 30, 5)));
    editRow.add (caption (smallCaptionLabels, "END", captionUnder (knobs[20], 30, 5)));
    editRow.add (caption (smallCaptionLabels, "FADE IN", captionUnder (knobs[21], 30, 5)));
    editRow.add (curveCaption (knobs[22], knobs[21]));
    editRow.add (caption (smallCaptionLabels, "FADE OUT", captionUnder (knobs[23], 30, 5)));
    editRow.add (curveCaption (knobs[24], knobs[23]));

    const auto section = [&] (const juce::String& text, const juce::Component& gainKnob)
    {
        caption (sectionLabels, text, { gainKnob.getX() - 10, gainKnob.getY() - 116, gainKnob.getWidth() + 20, captionHeight });
    };

    section ("BASS", knobs[9]);
    caption (captionLabels, "FREQ", captionUnder (knobs[10], 20, 10));
    caption (captionLabels, "GAIN", captionUnder (knobs[9], 20, 10));
    section ("MID", knobs[11]);
    caption (captionLabels, "FREQ", captionUnder (knobs[12], 20, 10));
    caption (captionLabels, "Q", captionUnder (knobs[13], 20, 10));
    caption (captionLabels, "GAIN", captionUnder (knobs[11], 20, 10));
    section ("TREBLE", knobs[14]);
    caption (captionLabels, "FREQ", captionUnder (knobs[15], 20, 10));
    caption (captionLabels, "GAIN", captionUnder (knobs[14], 20, 10));

    caption (smallCaptionLabels, "ENABLE", captionUnder (enableSwitch, 20, 5));
    option (8, " OFF", enableSwitch, p.eqEnable);
    option (9, "ON ", enableSwitch, p.eqEnable);
    caption (smallCaptionLabels, "MODE", captionUnder (modeSwitch, 20, 5));
    option (10, " MIX", modeSwitch, p.eqMode);
    option (11, "WET ", modeSwitch, p.eqMode);
    caption (smallCaptionLabels, "SOFT CLIP", captionUnder (clipSwitch, 20, 5));
    option (12, " OFF", clipSwitch, p.softClip);
    option (13, "ON ", clipSwitch, p.softClip);

    mainPanelComponents.addArray (mainRow);
    editPanelComponents.addArray (editRow);
}

void TolvanePluginWindow::styleCaptions()
{
    struct Style
    {
        juce::OwnedArray<HalvexLabel>& labels;
        juce::Font font;
        juce::Colour colour;
        bool clickable;
    };

    const Style styles[] {
        { captionLabels, halvex::HalvexFonts::regular (14.0f), captionColour, false },
        { smallCaptionLabels, halvex::HalvexFonts::regular (12.0f), captionColour, false },
        { optionLabels, halvex::HalvexFonts::regular (10.5f), captionColour, true },
        { sectionLabels, halvex::HalvexFonts::bold (14.0f), captionColour.darker (0.09f), false },
    };

    for (const auto& style : styles)
    {
        for (auto* label : style.labels)
        {
            addAndMakeVisible (label);
            label->setJustificationType (juce::Justification::centred);
            label->setFont (style.font);
            label->setColour (juce::Label::textColourId, style.colour);

            if (! style.clickable)
                label->setInterceptsMouseClicks (false, false);
        }
    }
}
