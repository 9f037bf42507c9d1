#include "plugin/editor/TolvanePluginWindow.h"

#include "plugin/editor/TolvaneEditableProcessor.h"

TolvanePluginWindow::TolvanePluginWindow (TolvaneEditableProcessor& processor, TolvaneProcessorEditor& shell)
    : audioProcessor (processor), editor (shell)
{
    setLookAndFeel (&audioProcessor.getLookAndFeel());
    setSize (canvasWidth, canvasHeight);
}

TolvanePluginWindow::~TolvanePluginWindow()
{
    setLookAndFeel (nullptr);
}
