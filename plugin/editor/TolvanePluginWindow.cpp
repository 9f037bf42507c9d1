#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/processor/TolvaneAudioProcessor.h"

TolvanePluginWindow::TolvanePluginWindow (TolvaneAudioProcessor& processor, TolvaneProcessorEditor& shell)
    : audioProcessor (&processor), editor (&shell)
{
    setLookAndFeel (audioProcessor->lookAndFeel.get());
    setSize (canvasWidth, canvasHeight);
}

TolvanePluginWindow::~TolvanePluginWindow()
{
    setLookAndFeel (nullptr);
}
