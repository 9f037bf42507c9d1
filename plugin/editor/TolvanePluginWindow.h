#pragma once

#include "framework/settings/GlobalSettings.h"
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

    //==============================================================================
    juce::ImageComponent background;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    std::array<juce::Image, 17> topBarImages;
    juce::Label pluginNameLabel { "pluginName" };
    std::unique_ptr<juce::Drawable> logo;

    bool lastPowerState = false;

    juce::ImageComponent bandwidthMarker;
    juce::Label lengthLabel;

    std::array<int, 7> switchStates { -1, -1, -1, -1, -1, -1, -1 };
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
