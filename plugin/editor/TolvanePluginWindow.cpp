// Construction and destruction of the main window.

#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

TolvanePluginWindow::TolvanePluginWindow (TolvaneAudioProcessor& processor, TolvaneProcessorEditor& shell)
    : audioProcessor (&processor), editor (&shell), imageHold (processor.sharedData)
{
    loadingOverlay.setAlwaysOnTop (true);

    // Drawings that change only with their values are kept as images between repaints.
    for (auto* widget : std::initializer_list<juce::Component*> { &filterGraph, &filterGraphLines, &filterGraphNumbers,
                                                                  &inputBandwidthLink, &noiseEnvelopeLink, &fadeInCurveLink,
                                                                  &fadeOutCurveLink, &pitchSeparator, &endSeparator,
                                                                  &disabledOverlay })
        widget->setBufferedToImage (true);

    loadingProgress.progress = 0.0;
    loadingProgress.setInterceptsMouseClicks (false, false);

    setSize (canvasWidth, canvasHeight);
    setOpaque (true);

    loadTopBarImages();
    initTopBar();

    // Every change message of either spring slot (a response became ready) reaches the window.
    for (auto& engine : audioProcessor->springEngines)
        engine.addChangeListener (this);

    initUI();
    initMorePopupMenu();

    optionsMenu.setLookAndFeel (audioProcessor->lookAndFeel.get());
    linksMenu.setLookAndFeel (audioProcessor->lookAndFeel.get());

    startTimer (controlsTimer, audioProcessor->editorTimerInterval);
    startTimer (equaliserTimer, equaliserIntervalMs);

    // Overlays start hidden (the edit overlay shows when it was open last time); the later a
    // child is added, the higher it lies.
    addChildComponent (springInfoWindow);
    springInfoWindow.addChangeListener (this);
    addChildComponent (springEditWindow);
    addChildComponent (aboutWindow);
    aboutWindow.setBounds (getLocalBounds());
    addChildComponent (notificationWindow);
    notificationWindow.setBounds (getLocalBounds());
    addChildComponent (loadingOverlay);
    loadingOverlay.setBounds (getLocalBounds());

    setLookAndFeel (audioProcessor->lookAndFeel.get());
}

TolvanePluginWindow::~TolvanePluginWindow()
{
    // A re-render still running must not call back into a window that is gone.
    audioProcessor->sharedData->withdrawImageCallback (pendingImageRefresh);

    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);

    for (auto& engine : audioProcessor->springEngines)
        engine.removeChangeListener (this);

    springInfoWindow.removeChangeListener (this);

    // Menus open inside the window: they go before the members they show.
    juce::PopupMenu::dismissAllActiveMenus();
}

void TolvanePluginWindow::paint (juce::Graphics&)
{
}

void TolvanePluginWindow::fitButtonToHalfImage (halvex::HalvexButton& button)
{
    button.imageScale = 2;
    button.setBounds (button.getX(), button.getY(), button.imageWidth / 2, button.imageHeight / 2);
    button.placeLockIcon();
}
