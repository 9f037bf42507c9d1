#pragma once

#include "framework/ui/controls/HalvexButton.h"
#include "framework/ui/waveform/FadeAudioThumbnailComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TolvaneAudioProcessor;

/** The overlay over the spring-model picture while the user edits the impulse response: the
    prepared response's waveform with its fade curves, and in its top-right corner a small
    switch bound to "IR Editor Enable". The knobs that make the edits belong to the main
    window's edit row; the window hands the view its fades and responses.

    The fade curves show exactly while the edits are enabled. Message thread only. */
class SpringEditWindow : public juce::Component,
                         public juce::Button::Listener
{
public:
    static constexpr int fadeMs = 35;
    static constexpr int samplesPerThumbSample = 10;

    explicit SpringEditWindow (TolvaneAudioProcessor& processor);
    ~SpringEditWindow() override;

    /** Lays the overlay out and fades it in. The argument is not used (the window passes 1). */
    void showWindow (int);
    /** Fades the overlay out; nothing when it is transparent and not fading in. */
    void hideWindow();
    /** Brings the switch and the fade drawing in step with "IR Editor Enable" (a host may
        automate it); never writes the parameter. The window's controls timer calls it. */
    void syncWithParameter();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    static juce::Colour fillColour() noexcept { return juce::Colour (0xff202121).darker (0.63f).withAlpha (0.93f); }

    juce::ComponentAnimator animator;
    std::unique_ptr<halvex::FadeAudioThumbnailComponent> waveformView;
    halvex::HalvexButton enableSwitch;
    juce::Image switchOnImage;
    juce::Image switchOffImage;
    TolvaneAudioProcessor* audioProcessor;

private:
    bool editsEnabled() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringEditWindow)
};
