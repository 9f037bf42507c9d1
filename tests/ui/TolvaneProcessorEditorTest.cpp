#include "framework/settings/GlobalSettings.h"
#include "plugin/editor/TolvaneProcessorEditor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
class TolvaneProcessorEditorTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    TolvaneAudioProcessor processor;

    std::unique_ptr<TolvaneProcessorEditor> openEditor (double storedScale)
    {
        processor.windowSize = storedScale;
        return std::make_unique<TolvaneProcessorEditor> (processor);
    }

    static float windowScaleOf (const TolvaneProcessorEditor& editor)
    {
        return editor.getMainWindow()->getTransform().mat00;
    }

    static void click (TolvaneProcessorEditor& editor, juce::Component& on, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &on, &on, now, {}, now, clicks, false);
        editor.mouseDown (event);
    }

    static std::unique_ptr<juce::XmlElement> productSettingsOnDisk()
    {
        halvex::GlobalSettings reader ("Tolvane", "Marrowkind");
        return juce::parseXML (juce::File (reader.getPluginSettingsFile()));
    }
};

TEST_F (TolvaneProcessorEditorTest, OpensAtTheStoredScale)
{
    struct Case { double stored; int width, height; double scale; };

    for (const auto c : { Case { 1.0, 1030, 500, 1.0 },
                          Case { 0.75, 772, 375, 772 / 1030.0 },
                          Case { 0.5, 515, 250, 0.5 },
                          Case { 2.0, 2060, 1000, 2.0 } })
    {
        const auto editor = openEditor (c.stored);

        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        EXPECT_DOUBLE_EQ (processor.windowSize, c.scale) << c.stored;
        EXPECT_FLOAT_EQ (windowScaleOf (*editor), (float) c.scale) << c.stored;
        EXPECT_EQ (editor->getMainWindow()->getBounds(), juce::Rectangle<int> (0, 0, 1030, 500)) << c.stored;
        EXPECT_TRUE (editor->getMainWindow()->isVisible());
        EXPECT_TRUE (editor->isTimerRunning()) << "every opening writes the settings once";
        EXPECT_EQ (editor->getTimerInterval(), TolvaneProcessorEditor::settingsSaveDelayMs);
    }
}

TEST_F (TolvaneProcessorEditorTest, IsResizableWithinLimitsAtAFixedAspectRatio)
{
    const auto editor = openEditor (1.0);
    auto* constrainer = editor->getConstrainer();

    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_NE (editor->resizableCorner, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 515);
    EXPECT_EQ (constrainer->getMinimumHeight(), 250);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2060);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 2.06);

    editor->setBoundsConstrained ({ 0, 0, 4000, 1200 });
    EXPECT_EQ (editor->getWidth(), 2060);
    EXPECT_EQ (editor->getHeight(), 1000);
}

TEST_F (TolvaneProcessorEditorTest, HostSizesGiveAClampedScale)
{
    const auto editor = openEditor (1.0);
    struct Case { int width, height; double scale; };

    for (const auto c : { Case { 2060, 1000, 2.0 }, Case { 824, 400, 0.8 }, Case { 400, 194, 0.5 }, Case { 3000, 1456, 2.0 } })
    {
        editor->setSize (c.width, c.height);

        EXPECT_DOUBLE_EQ (processor.windowSize, c.scale) << c.width;
        EXPECT_FLOAT_EQ (windowScaleOf (*editor), (float) c.scale) << c.width;
        EXPECT_EQ (editor->getMainWindow()->getWidth(), 1030) << c.width;
    }
}

TEST_F (TolvaneProcessorEditorTest, WritesTheSettingsBatchAfterTheDelay)
{
    {
        halvex::GlobalSettings other ("Tolvane", "Marrowkind");
        other.setPluginString ("SomeoneElsesKey", "kept", true);
    }

    processor.brightness = 0.25f;
    processor.contrast = -0.5f;
    processor.caseSoundEnabled = false;
    processor.tailBlockSizeSetting = 4096;
    processor.loadIRinAudioThread = true;
    processor.reduceCPUload = true;
    const auto editor = openEditor (0.75);

    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&] { return ! editor->isTimerRunning(); }, 5000));

    const auto stored = productSettingsOnDisk();
    ASSERT_NE (stored, nullptr);
    EXPECT_NEAR (stored->getDoubleAttribute ("WindowSize"), 772 / 1030.0, 1e-9);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("Brightness"), 0.25);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("Contrast"), -0.5);
    EXPECT_EQ (stored->getStringAttribute ("CaseSound"), "0");
    EXPECT_EQ (stored->getStringAttribute ("TailBlockSize"), "4096");
    EXPECT_EQ (stored->getStringAttribute ("LoadIRinAudioThread"), "1");
    EXPECT_EQ (stored->getStringAttribute ("ReduceCPUload"), "1");
    EXPECT_EQ (stored->getStringAttribute ("SomeoneElsesKey"), "kept");
}

TEST_F (TolvaneProcessorEditorTest, ClosingBeforeTheDelayWritesNothing)
{
    // Earlier editors of this process may have written the settings already.
    halvex::GlobalSettings reader ("Tolvane", "Marrowkind");
    juce::File (reader.getPluginSettingsFile()).deleteFile();

    openEditor (1.5).reset();

    tolvane::test::pumpMessagesFor (50);
    const auto stored = productSettingsOnDisk();
    EXPECT_TRUE (stored == nullptr || ! stored->hasAttribute ("WindowSize"));
    EXPECT_DOUBLE_EQ (processor.windowSize, 1.5) << "the next editor opens at the last scale";
}

TEST_F (TolvaneProcessorEditorTest, DoubleClickOnTheCornerResetsTheSize)
{
    const auto editor = openEditor (1.5);
    click (*editor, *editor->resizableCorner, 2);

    ASSERT_EQ (editor->getTimerInterval(), TolvaneProcessorEditor::sizeResetDelayMs) << "replaces the pending save";
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&] { return ! editor->isTimerRunning(); }, 2000));

    EXPECT_EQ (editor->getWidth(), 1030);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_DOUBLE_EQ (processor.windowSize, 1.0);
    EXPECT_FLOAT_EQ (windowScaleOf (*editor), 1.0f);

    const auto stored = productSettingsOnDisk();
    ASSERT_NE (stored, nullptr);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("WindowSize"), 1.0);
}

TEST_F (TolvaneProcessorEditorTest, OtherClicksLeaveTheSizeAlone)
{
    const auto editor = openEditor (1.5);

    click (*editor, *editor->resizableCorner, 1);
    click (*editor, *editor->getMainWindow(), 2);

    EXPECT_EQ (editor->getTimerInterval(), TolvaneProcessorEditor::settingsSaveDelayMs);
    EXPECT_EQ (editor->getWidth(), 1545);
}

TEST_F (TolvaneProcessorEditorTest, EditorAndWindowUseTheProcessorsLookAndFeel)
{
    const auto editor = openEditor (1.0);

    EXPECT_EQ (&editor->getLookAndFeel(), processor.lookAndFeel.get());
    EXPECT_EQ (&editor->getMainWindow()->getLookAndFeel(), processor.lookAndFeel.get());
}
} // namespace
