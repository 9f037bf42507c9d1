#include "plugin/editor/TolvaneProcessorEditor.h"

#include "plugin/editor/TolvaneEditorSettings.h"

namespace
{
constexpr juce::uint32 backgroundArgb = 0xff2c2c2d;
}

TolvaneProcessorEditor::TolvaneProcessorEditor (TolvaneAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audioProcessor (owner)
{
    setLookAndFeel (audioProcessor.lookAndFeel.get());
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    const auto scale = audioProcessor.windowSize;
    setSize ((int) (TolvanePluginWindow::canvasWidth * scale), (int) (TolvanePluginWindow::canvasHeight * scale));
    setOpaque (true);

    window = std::make_unique<TolvanePluginWindow> (audioProcessor, *this);
    addAndMakeVisible (*window);

    // The first layout with the window also starts the save timer: every opening of the
    // editor writes the settings once.
    resized();

    // The shell sees the mouse-downs of the corner (its double-click resets the size) and of
    // the whole window, nested children included.
    if (resizableCorner != nullptr)
        resizableCorner->addMouseListener (this, true);

    window->addMouseListener (this, true);
}

TolvaneProcessorEditor::~TolvaneProcessorEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();

    if (resizableCorner != nullptr)
        resizableCorner->removeMouseListener (this);

    window->removeMouseListener (this);
    window.reset();
}

void TolvaneProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundArgb));
}

void TolvaneProcessorEditor::resized()
{
    if (window == nullptr)
        return;

    const auto scale = juce::jlimit (minimumScale, maximumScale, getWidth() / (double) TolvanePluginWindow::canvasWidth);
    audioProcessor.windowSize = scale;
    window->setTransform (juce::AffineTransform::scale ((float) scale));
    window->setTopLeftPosition (0, 0);

    // A drag of the corner resizes many times: the settings are written at most once per delay.
    if (! isTimerRunning())
        startTimer (settingsSaveDelayMs);
}

void TolvaneProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (resizableCorner != nullptr && event.eventComponent == resizableCorner.get() && event.getNumberOfClicks() > 1)
        startTimer (sizeResetDelayMs);
}

void TolvaneProcessorEditor::timerCallback()
{
    if (getTimerInterval() == sizeResetDelayMs)
    {
        audioProcessor.windowSize = 1.0;
        setSize (TolvanePluginWindow::canvasWidth, TolvanePluginWindow::canvasHeight);
        repaint();

        if (window != nullptr)
            window->repaint();
    }

    saveEditorSettings (audioProcessor);
    stopTimer();
}
