#pragma once

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/controls/HalvexBox.h"
#include "framework/ui/controls/HalvexButton.h"
#include "framework/ui/controls/HalvexKnob.h"
#include "framework/ui/widgets/HalvexTopBox.h"
#include "framework/ui/widgets/HalvexTopNotificationAmount.h"
#include "framework/ui/widgets/LoadingOverlay.h"
#include "plugin/editor/widgets/Connectors.h"
#include "plugin/editor/widgets/DisabledOverlay.h"
#include "plugin/editor/widgets/FilterGraph.h"
#include "plugin/editor/widgets/FilterGraphLines.h"
#include "plugin/editor/widgets/FilterGraphNumbers.h"
#include "plugin/editor/widgets/HalvexLabel.h"
#include "plugin/editor/widgets/LoadingProgress.h"
#include "plugin/processor/SharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class TolvaneAudioProcessor;
class TolvaneProcessorEditor;

/** The editor's one main component, laid out on the fixed 1030 x 500 canvas that the editor
    shell scales: the top bar, every control, the equaliser graph and the overlays. It keeps a
    direct pointer to the processor and is the single listener of all its controls.

    One large class by design, as the processor is: its operations live in files by
    responsibility (TolvanePluginWindow*.cpp). Its members are public, like the processor's:
    the editor's parts and its tests reach them directly. Everything runs on the message
    thread, except the image refresh, which runs on the shared images' thread while it holds
    the message-manager lock. */
class TolvanePluginWindow : public juce::Component
{
public:
    static constexpr int canvasWidth = 1030;
    static constexpr int canvasHeight = 500;

    TolvanePluginWindow (TolvaneAudioProcessor& processor, TolvaneProcessorEditor& editor);
    ~TolvanePluginWindow() override;

    /** Draws nothing: the background image covers the window. */
    void paint (juce::Graphics& g) override;

    /** Re-renders every interface image with the processor's brightness and contrast, then
        rebuilds the window from the new images. The loading overlay blocks clicks meanwhile. */
    void updateGraphics();

    /** Artwork is stored at twice its displayed size: shows the button at half its image's size
        at its current position, and puts its lock icon at its top-left corner. */
    void fitButtonToHalfImage (halvex::HalvexButton& button);

    //==============================================================================
    static constexpr int numTopBarButtons = 9;
    static constexpr int numKnobs = 26;
    static constexpr int numButtons = 11;
    static constexpr int numSwitches = 7;

    halvex::LoadingOverlay loadingOverlay;
    juce::ImageComponent background;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    std::array<juce::Image, 17> topBarImages;
    juce::Label pluginNameLabel { "pluginName" };
    std::unique_ptr<juce::Drawable> logo;
    halvex::HalvexTopBox presetTopBox;
    halvex::HalvexTopBox toolsTopBox;
    halvex::HalvexTopNotificationAmount notificationBadge;
    /** Name area, previous and next preset, save, delete, randomizer, notifications, options, power. */
    std::array<halvex::HalvexButton, numTopBarButtons> topBarButtons;

    bool lastPowerState = false;

    juce::Array<halvex::HalvexKnob*> knobList;
    /** By parameter: Input, Input LP, Input HP, Drive, Pre-Delay, Stereo Width, Emphasis,
        Compress, Noise, Bass Gain, Bass Frequency, Mid Gain, Mid Frequency, Mid Q, Treble Gain,
        Treble Frequency, Wet, Dry, IR Pitch, IR Start, IR End, IR Fade In, IR Fade In Curve,
        IR Fade Out, IR Fade Out Curve, then the output meter, which has no parameter. */
    std::array<halvex::HalvexKnob, numKnobs> knobs;
    juce::Array<halvex::HalvexButton*> switchList;
    /** The HQ, Decay, Phase Invert, Noise Envelope, EQ Mode and EQ Enable switches, the info and
        edit buttons, the previous-model and next-model buttons, the Soft Clip switch. */
    std::array<halvex::HalvexButton, numButtons> buttons;
    juce::ImageComponent bandwidthMarker;
    juce::Array<halvex::HalvexBox*> boxList;
    halvex::HalvexBox pictureBox;
    halvex::HalvexBox modelListBox;

    FilterGraph filterGraph;
    FilterGraphLines filterGraphLines;
    FilterGraphNumbers filterGraphNumbers;
    InputBandwidthLink inputBandwidthLink;
    StraightLink noiseEnvelopeLink;
    StraightLink fadeInCurveLink;
    StraightLink fadeOutCurveLink;
    StraightLine pitchSeparator;
    StraightLine endSeparator;
    DisabledOverlay disabledOverlay;

    juce::Label lengthLabel;
    LoadingProgress loadingProgress;

    juce::OwnedArray<HalvexLabel> captionLabels;
    juce::OwnedArray<HalvexLabel> smallCaptionLabels;
    juce::OwnedArray<HalvexLabel> optionLabels;
    juce::OwnedArray<HalvexLabel> sectionLabels;
    /** The off and on labels of each switch, in the order of switchStates. */
    std::array<HalvexLabel*, 2 * numSwitches> switchOptionLabels {};

    /** Last seen states of Decay, HQ, Phase Invert, Noise Envelope, EQ Enable, EQ Mode, Soft Clip. */
    std::array<int, numSwitches> switchStates { -1, -1, -1, -1, -1, -1, -1 };
    juce::Colour selectedOptionColour { 0xffba6b36 };
    juce::Colour otherOptionColour { 0xffd2d2d2 };

    juce::Array<juce::Component*> editPanelComponents;
    juce::Array<juce::Component*> mainPanelComponents;

    juce::Random random;
    halvex::GlobalSettings settings { juce::String ("Tolvane").removeCharacters (" "),
                                      juce::String ("Marrowkind").removeCharacters (" ") };
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::array<float, 7> eqDisplayValues { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };

    TolvaneAudioProcessor* audioProcessor;
    TolvaneProcessorEditor* editor;

private:
    /** Shows the shared background image over the whole window; it takes no clicks. Runs again
        after every image refresh, so the window shows the freshly rendered picture. */
    void showBackground();

    /** Rebuilds the window from freshly rendered images; runs under the message-manager lock. */
    void refreshAfterImageUpdate();

    /** The image refresh this window waits for, withdrawn when the window goes first. */
    SharedData::CallbackId pendingImageRefresh = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvanePluginWindow)
};
