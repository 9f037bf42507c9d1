// Construction and destruction of the main window.

#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

TolvanePluginWindow::TolvanePluginWindow (TolvaneAudioProcessor& processor, TolvaneProcessorEditor& shell)
    : audioProcessor (&processor), editor (&shell)
{
    setSize (canvasWidth, canvasHeight);
    setOpaque (true);

    showBackground();

    optionsMenu.setLookAndFeel (audioProcessor->lookAndFeel.get());
    linksMenu.setLookAndFeel (audioProcessor->lookAndFeel.get());

    setLookAndFeel (audioProcessor->lookAndFeel.get());
}

TolvanePluginWindow::~TolvanePluginWindow()
{
    // A re-render still running must not call back into a window that is gone.
    audioProcessor->sharedData->withdrawImageCallback (pendingImageRefresh);

    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);

    // Menus open inside the window: they go before the members they show.
    juce::PopupMenu::dismissAllActiveMenus();
}

void TolvanePluginWindow::paint (juce::Graphics&)
{
}
