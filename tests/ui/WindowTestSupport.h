#pragma once

#include "plugin/editor/TolvaneProcessorEditor.h"
#include "ui/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tolvane::test
{
/** A processor with its editor open, for tests of the main window's parts. */
class OpenEditorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        closeOpenBoxes();
        editor.reset();
    }

    static bool hasDisplay()
    {
        const char* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != '\0';
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TolvaneAudioProcessor processor;
    std::unique_ptr<TolvaneProcessorEditor> editor = std::make_unique<TolvaneProcessorEditor> (processor);
    TolvanePluginWindow& window = *editor->getMainWindow();
};
} // namespace tolvane::test
