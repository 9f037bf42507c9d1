#pragma once

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/controls/HalvexBox.h"
#include "framework/ui/controls/HalvexButton.h"
#include "framework/ui/controls/HalvexKnob.h"
#include "framework/ui/dialogs/FileDialogs.h"
#include "framework/ui/presets/ComboboxSubmenu.h"
#include "framework/ui/NotificationWindow.h"
#include "framework/ui/widgets/HalvexTopBox.h"
#include "framework/ui/widgets/HalvexTopNotificationAmount.h"
#include "framework/ui/widgets/LoadingOverlay.h"
#include "plugin/editor/AboutWindow.h"
#include "plugin/editor/SpringEditWindow.h"
#include "plugin/editor/SpringInfoWindow.h"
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
class TolvanePluginWindow : public juce::Component,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public juce::ComboBox::Listener,
                            public juce::ChangeListener,
                            public juce::ActionListener,
                            public juce::MultiTimer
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

    //==============================================================================
    // The top bar, the preset actions, the randomizer and the about box
    // (TolvanePluginWindowTopBar.cpp, TolvanePluginWindowPresets.cpp,
    // TolvanePluginWindowRandomizer.cpp, AboutWindow.cpp).

    /** Decodes the sixteen top-bar pictures into topBarImages 1 to 16; once, at construction. */
    void loadTopBarImages();

    /** Places and wires the top bar: background, logo and name with the links menu, the preset
        group, the notifications, options and power buttons. Runs again after every image
        refresh and leaves the same state; it empties the three control lists, which the main
        panel refills, and puts the power switch first in switchList. */
    void initTopBar();

    /** Asks for a file through the save dialog, starting at the current preset (or, for a preset
        that is not the user's, in the user's folder of the presets folder). */
    void savePreset();

    /** The save dialog's answer: a cancelled dialog does nothing; a name without ".mkp" gets
        it; an existing file is replaced only after the user has confirmed it; then the preset is
        written and shown as the current one, or the failure is shown. */
    void saveChosenPresetFile (const juce::File& chosen);

    /** Writes the preset to the file and shows it as current; shows the failure otherwise. */
    void writePresetFile (const juce::File& target);

    /** The browser announced a chosen preset: loads it (nothing when no preset is current; an
        unreadable file changes nothing and is reported) and brings every control, the model
        buttons, the meter, the graph and the edit panel in step with the new values. */
    void loadChosenPreset();

    /** Asks before moving the current preset file to the trash; shows why when that fails. Does
        nothing while no preset is current. */
    void deletePreset();

    /** Gives every knob and switch that is not locked, and the spring model unless its box is
        locked, a random value (from `random`); each parameter is written once, inside a change
        gesture of its own. */
    void randomizeParameters();

    static constexpr const char* saveDialogTitle = "Save Preset";
    static constexpr const char* presetFilePattern = "*.mkp";
    static constexpr const char* presetExtension = ".mkp";
    /** Joins the presets folder and a file name: new presets go to the user's own folder. */
    static constexpr const char* userPresetsPath = "/User/";
    /** A preset whose path holds this (lower case) is saved to the user's folder, not in place. */
    static constexpr const char* factoryPresetMarker = "factory";
    static constexpr const char* saveFailedTitle = "Could not save preset";
    static constexpr const char* deleteFailedTitle = "Could not delete preset";
    static constexpr const char* loadFailedTitle = "Could not load preset";

    halvex::ComboboxSubmenu presetBrowser;
    AboutWindow aboutWindow;
    /** Where the save dialog comes from; tests answer it themselves. Not owned. */
    halvex::FileDialogs* fileDialogs = &halvex::FileDialogs::system();

    //==============================================================================
    // The main panel, the road between controls and parameters, the timers, the lock list and
    // the case sound (TolvanePluginWindowLayout.cpp, ...Road.cpp, ...Timers.cpp, ...Locks.cpp).

    /** The window's timers, by id: all four do nothing while the window is not showing. */
    enum TimerId
    {
        controlsTimer = 0,    ///< repeating: controls, meter, progress, labels
        equaliserTimer = 1,   ///< repeating: the equaliser curve
        impulseViewTimer = 2, ///< one-shot, after an engine's change message: the waveform view
        lockRestoreTimer = 3  ///< one-shot, after every build of the panel: the lock icons
    };

    /** Indices of the shared interface images the panel uses. */
    enum UiImage
    {
        vuImage = 1, ///< drawn without colour while switched off
        mainKnobImage = 3,
        eqSmallImage = 4,
        eqLargeImage = 5,
        greenRightImage = 6,
        greenLeftImage = 7,
        orangeKnobImage = 8,
        orangeKnobSmallImage = 9,
        bgSwitchOnImage = 10,
        bgSwitchOffImage = 11,
        mainSwitchOnImage = 12,
        mainSwitchOffImage = 13,
        moreOnImage = 14,
        moreOffImage = 15,
        editOnImage = 16,
        editOffImage = 17,
        closeOnImage = 18,
        closeOffImage = 19,
        backOnImage = 20,
        backOffImage = 21,
        forwardOnImage = 22,
        forwardOffImage = 23,
        greenCoverImage = 24,
        noModelImage = 25
    };

    static constexpr int equaliserIntervalMs = 115;
    static constexpr int impulseViewDelayMs = 15;
    static constexpr int lockRestoreDelayMs = 1000;
    static constexpr int caseSoundLeftZone = 22;  ///< a press left of this x knocks the case
    static constexpr int caseSoundRightZone = 21; ///< ... and one this close to the right edge
    static constexpr int editBubbleCloseMs = 100;
    static constexpr int filmstripFrames = 129;

    /** Binds every knob, switch and spring-model box, lays out the main panel with its
        captions, fills the control and panel lists and starts the lock restore. Runs after
        construction and after every image refresh; each run leaves the same panel. */
    void initUI();

    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback (int timerID) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void actionListenerCallback (const juce::String& message) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    /** "Total Length: r sec  |  Edit Length: t sec" of the playing slot, two decimals each;
        empty while no unit is selected, since the slots still hold the last unit's response. */
    juce::String getLengthText() const;
    /** Colours each switch's option labels by its state; only changed states unless forced. */
    void updateSwitchLabels (bool force);
    /** Shows the edit row or the main row to match the spring edit overlay and keeps the choice
        in the processor; only on a change unless forced. */
    void updateEditPanel (bool force);
    /** Hands the four fade parameters to the waveform view. */
    void updateFadeView();
    /** Hands the fades and the selected slot's prepared response to the waveform view. */
    void updateImpulseView();
    /** Rebuilds the processor's locked-parameter list from the controls' flags. */
    void updateParameterLockList();

    /** The model's description over its picture; the info button opens it. */
    SpringInfoWindow springInfoWindow;
    /** The impulse-response waveform with its fades and the edits' enable switch over the
        picture; the edit button opens it, and the edit row shows while it is open. */
    SpringEditWindow springEditWindow { *audioProcessor };

private:
    void addKnob (halvex::HalvexKnob& knob, juce::RangedAudioParameter* parameter, int image, int x, int y);
    void addSwitch (halvex::HalvexButton& button, halvex::HalvexParameterBool* parameter, int offImage, int onImage,
                    int x, int y);
    void addSpringModelItems (halvex::HalvexBox& box, bool withPictures);
    void setEditButtonImages (bool closeImages);
    void setInfoButtonImages (bool closeImages);
    void createCaptions();
    void styleCaptions();
    void showEqualiserCurve();

    void pullControlsFromParameters();
    void updateModelButtons();
    /** The info button shows with a unit to describe, and also while the info overlay is
        open; the edit button likewise with the edit overlay: each is its overlay's close
        button. */
    void showModelButtons (bool modelChosen);
    /** Gives the info overlay the description of the model that "Spring Type" selects, when it
        shows another model's. */
    void updateModelInfo();
    /** Shows the model's description in the info overlay; an index without a model ("none")
        gives an empty one. */
    void showModelInfo (int modelIndex);
    void updateGraphActivity();
    void updateMeter();
    void updatePowerState();
    void updateLoadingProgress();
    void updateEqualiserCurve();
    void writeSwitchParameter (halvex::HalvexParameterBool& parameter, float value);

    /** Locks the controls whose parameter is in the list and unlocks those that are locked but
        no longer in it, without messages; remembers the text it applied. */
    void applyLockList (const juce::StringArray& names, const juce::String& text);
    void applyLockToAll (bool shouldLock);
    /** A host can load another state while the window is open: its lock list then replaces the
        flags of the controls. */
    void followProcessorLockList();

    bool isPowered() const;
    bool isGraphActive() const;
    int getModelCount() const;
    int getSelectedModelIndex() const;
    const juce::Image& uiImage (int index) const;

    /** Knobs whose drag opened a change gesture, so each release closes only its own. JUCE's
        slider also reports resets and wheel steps as drags; those write without a gesture. */
    juce::Array<juce::Slider*> knobsInGesture;
    /** The lock text last applied to or taken from the controls; empty until the restore ran. */
    juce::String appliedLockText;
    bool lockListApplied = false;
    // End of the main panel's block.

public:
    //==============================================================================
    // Options menu, option actions and the notification panel
    // (TolvanePluginWindowOptions*.cpp, TolvanePluginWindowNotifications.cpp)

    /** The values the tail block size sub-menu offers; 0 stands for "Auto". */
    static const juce::Array<int> tailBlockSizes;
    /** The steps of the brightness and contrast sub-menus: label and value. */
    static const std::array<std::pair<const char*, float>, 13> adjustmentSteps;
    /** The interface sizes: scale and editor size. */
    struct InterfaceSize
    {
        const char* text;
        double scale;
        int width, height;
    };
    static const std::array<InterfaceSize, 3> interfaceSizes;

    halvex::NotificationWindow notificationWindow { 300 };

    /** Empties the options menu and builds it again from the current settings; every entry
        carries its own action. Runs before every showing, so the ticks show the settings of
        the moment. */
    void initMorePopupMenu();
    /** The options button's action: builds the menu and shows it under the button. */
    void showOptionsMenu (juce::Component& optionsButton);
    /** The notifications button's action: fills the panel from the notification service (or
        with a row that says why there is nothing), shows it and clears the unread badge. */
    void showNotifications();
    /** The notifications button shows itself pressed exactly while the panel is open. */
    void updateNotificationsButton();

    /** The option actions, one per menu entry. Each changed product setting is written alone,
        so another instance's options stay as it stored them. */
    void setTailBlockSize (int size);
    void toggleImpulseLoadingInAudioThread();
    void toggleReduceCPUload();
    void toggleCaseSound();
    void copySettings();
    void pasteSettings();
    void setNotificationsEnabled (bool enabled);
    void toggleLeftHandedMouse();
    void toggleAccelerateGui();
    void setBrightness (float value);
    void setContrast (float value);
    void resetPicture();
    void setInterfaceSize (const InterfaceSize& size);
    void openWebPage();
    void showAbout();

private:
    /** Shows the shared background image over the whole window; it takes no clicks. Runs again
        after every image refresh, so the window shows the freshly rendered picture. */
    void showBackground();

    /** Rebuilds the window from freshly rendered images; runs under the message-manager lock. */
    void refreshAfterImageUpdate();

    /** The image refresh this window waits for, withdrawn when the window goes first. */
    SharedData::CallbackId pendingImageRefresh = 0;
    /** Keeps the shared images decoded while the window lives. */
    SharedData::ImageHold imageHold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvanePluginWindow)
};
