// The interface images: the background and the refresh after a brightness or contrast change.

#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

void TolvanePluginWindow::showBackground()
{
    addAndMakeVisible (background);
    background.setImage (audioProcessor->sharedData->uiImages[0]);
    background.setBounds (getLocalBounds());
    background.setInterceptsMouseClicks (false, false);
}

void TolvanePluginWindow::updateGraphics()
{
    auto& shared = *audioProcessor->sharedData;

    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (halvex::LoadingOverlay::dotsIntervalMs);

    // One refresh at a time per window: a newer request replaces the one still waiting.
    shared.withdrawImageCallback (pendingImageRefresh);
    // The callback runs on the images' thread while it holds the message-manager lock, so the
    // window cannot go meanwhile; a window that went first has withdrawn it.
    pendingImageRefresh = shared.requestImageUpdate (audioProcessor->brightness, audioProcessor->contrast,
                                                     [safeWindow = juce::Component::SafePointer<TolvanePluginWindow> (this)]
                                                     {
                                                         if (safeWindow != nullptr)
                                                             safeWindow->refreshAfterImageUpdate();
                                                     });
}

void TolvanePluginWindow::refreshAfterImageUpdate()
{
    pendingImageRefresh = 0;
    initTopBar();
    initUI();

    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}
