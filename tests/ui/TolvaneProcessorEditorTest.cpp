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
        EXPECT_FALSE (editor->isTimerRunning()) << "an opening at the stored scale writes nothing";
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

TEST_F (TolvaneProcessorEditorTest, AResizeWritesTheScaleAloneAfterTheDelay)
{
    const auto editor = openEditor (1.0);

    // Another instance stores its options while this editor is open: this one's stale
    // in-memory values must not overwrite them.
    processor.brightness = 0.25f;
    processor.caseSoundEnabled = false;
    processor.tailBlockSizeSetting = 4096;
    processor.reduceCPUload = true;
    {
        halvex::GlobalSettings other ("Tolvane", "Marrowkind");
        other.loadPluginSettings (true);
        other.setPluginDouble ("Brightness", -0.1, false);
        other.setPluginInt ("CaseSound", 1, false);
        other.setPluginInt ("TailBlockSize", 256, false);
        other.setPluginString ("SomeoneElsesKey", "kept", false);
        other.savePluginSettings();
    }

    editor->setSize (772, 375);
    ASSERT_TRUE (editor->isTimerRunning());
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&] { return ! editor->isTimerRunning(); }, 5000));

    const auto stored = productSettingsOnDisk();
    ASSERT_NE (stored, nullptr);
    EXPECT_NEAR (stored->getDoubleAttribute ("WindowSize"), 772 / 1030.0, 1e-9);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("Brightness"), -0.1);
    EXPECT_EQ (stored->getStringAttribute ("CaseSound"), "1");
    EXPECT_EQ (stored->getStringAttribute ("TailBlockSize"), "256");
    EXPECT_FALSE (stored->hasAttribute ("ReduceCPUload"));
    EXPECT_FALSE (stored->hasAttribute ("Contrast"));
    EXPECT_EQ (stored->getStringAttribute ("SomeoneElsesKey"), "kept");
}

TEST_F (TolvaneProcessorEditorTest, OpeningAtTheStoredScaleWritesNothing)
{
    {
        halvex::GlobalSettings other ("Tolvane", "Marrowkind");
        other.setPluginDouble ("WindowSize", 1.5, true);
    }

    // This processor read 0.75 before another instance stored 1.5.
    const auto editor = openEditor (0.75);
    tolvane::test::pumpMessagesFor (TolvaneProcessorEditor::settingsSaveDelayMs + 300);

    const auto stored = productSettingsOnDisk();
    ASSERT_NE (stored, nullptr);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("WindowSize"), 1.5);
}

TEST_F (TolvaneProcessorEditorTest, ClosingBeforeTheDelayWritesNothing)
{
    // Earlier editors of this process may have written the settings already.
    halvex::GlobalSettings reader ("Tolvane", "Marrowkind");
    juce::File (reader.getPluginSettingsFile()).deleteFile();

    auto editor = openEditor (1.0);
    editor->setSize (1545, 750);
    editor.reset();

    tolvane::test::pumpMessagesFor (50);
    const auto stored = productSettingsOnDisk();
    EXPECT_TRUE (stored == nullptr || ! stored->hasAttribute ("WindowSize"));
    EXPECT_DOUBLE_EQ (processor.windowSize, 1.5) << "the next editor opens at the last scale";
}

TEST_F (TolvaneProcessorEditorTest, DoubleClickOnTheCornerResetsTheSize)
{
    const auto editor = openEditor (1.5);
    click (*editor, *editor->resizableCorner, 2);

    ASSERT_EQ (editor->getTimerInterval(), TolvaneProcessorEditor::sizeResetDelayMs);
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

    EXPECT_FALSE (editor->isTimerRunning());
    EXPECT_EQ (editor->getWidth(), 1545);
}

TEST_F (TolvaneProcessorEditorTest, EditorAndWindowUseTheProcessorsLookAndFeel)
{
    const auto editor = openEditor (1.0);

    EXPECT_EQ (&editor->getLookAndFeel(), processor.lookAndFeel.get());
    EXPECT_EQ (&editor->getMainWindow()->getLookAndFeel(), processor.lookAndFeel.get());
}
} // namespace
