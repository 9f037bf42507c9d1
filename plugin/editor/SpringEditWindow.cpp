#include "plugin/editor/SpringEditWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"
#include "resources/EmbeddedData.h"

namespace
{
// The switch sits this far from the overlay's right edge and top.
constexpr int switchRightInset = 26;
constexpr int switchTop = 5;
} // namespace

SpringEditWindow::SpringEditWindow (TolvaneAudioProcessor& processor)
    : audioProcessor (&processor)
{
    waveformView = std::make_unique<halvex::FadeAudioThumbnailComponent> (samplesPerThumbSample);
    switchOnImage = juce::ImageFileFormat::loadFrom (EmbeddedData::editbypass_on_png, (size_t) EmbeddedData::editbypass_on_pngSize);
    switchOffImage = juce::ImageFileFormat::loadFrom (EmbeddedData::editbypass_off_png, (size_t) EmbeddedData::editbypass_off_pngSize);

    setAlwaysOnTop (true);
    setBufferedToImage (true);
}

SpringEditWindow::~SpringEditWindow() = default;

bool SpringEditWindow::editsEnabled() const
{
    return audioProcessor->irEditorEnable->get();
}

void SpringEditWindow::showWindow (int)
{
    resized();
    animator.fadeIn (this, fadeMs);
}

void SpringEditWindow::hideWindow()
{
    // A fade-in that has only just begun is still transparent, yet on its way to opaque.
    if (getAlpha() > 0.0f || animator.isAnimating (this))
        animator.fadeOut (this, fadeMs);
}

void SpringEditWindow::resized()
{
    addAndMakeVisible (*waveformView);
    waveformView->setBounds (getLocalBounds());
    waveformView->setShowFades (editsEnabled());

    addAndMakeVisible (enableSwitch);
    enableSwitch.initParameterToggle (audioProcessor->irEditorEnable, switchOffImage, switchOnImage,
                                      getWidth() - switchRightInset, switchTop);
    enableSwitch.addListener (this);
    enableSwitch.setClickingTogglesState (true);
    enableSwitch.setTriggeredOnMouseDown (true);

    // The artwork is stored at twice its displayed size.
    enableSwitch.imageScale = 2;
    enableSwitch.setBounds (enableSwitch.getX(), enableSwitch.getY(), enableSwitch.imageWidth / 2, enableSwitch.imageHeight / 2);
    enableSwitch.placeLockIcon();
}

void SpringEditWindow::paint (juce::Graphics& g)
{
    g.fillAll (fillColour());
}

void SpringEditWindow::mouseDown (const juce::MouseEvent&)
{
    hideWindow();
}

void SpringEditWindow::buttonClicked (juce::Button* button)
{
    if (button != &enableSwitch)
        return;

    auto& enable = *audioProcessor->irEditorEnable;
    enable.beginChangeGesture();
    enable.setValueNotifyingHost (enableSwitch.getToggleState() ? 1.0f : 0.0f);
    enable.endChangeGesture();

    waveformView->setShowFades (editsEnabled());
}

void SpringEditWindow::syncWithParameter()
{
    const bool enabled = editsEnabled();

    if (enabled == enableSwitch.getToggleState())
        return;

    enableSwitch.updateFromParameter();
    waveformView->setShowFades (enabled);
    repaint();
}
