/*
 * Checks how the plugin window builds itself on a fresh processor: its canvas, child components
 * and colours, the button fitting helper, and how the shared image holder decodes and re-renders
 * the artwork for the open windows. Each test opens one or more editors on the fixture's processor
 * and then reads the window's members directly. Image refreshes run off the message thread, so the
 * tests pump messages until the new background is published or an overlay hides. Editors are
 * opened and closed in every order the refresh can overlap, and a parameterised pair checks that
 * an open popup menu is dismissed when its editor goes.
 */
#include "framework/settings/GlobalSettings.h"
#include "plugin/editor/TolvaneProcessorEditor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using tolvane::test::pumpMessagesFor;
using tolvane::test::pumpMessagesUntil;

// The fixture owns its processor directly, with no prepare, so each test opens editors on an
// unprepared processor.
class TolvanePluginWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The image holder is shared by the whole process: leave it at the plain images. An
        // editor that stayed open long enough saved its brightness, which the next processor
        // of the process would start from.
        waitForImages (0.0f);
        juce::File (halvex::GlobalSettings ("Tolvane", "Marrowkind").getPluginSettingsFile()).deleteFile();
    }

    // Each call gives a new editor on the same processor, so tests can hold several windows at
    // once.
    std::unique_ptr<TolvaneProcessorEditor> openEditor()
    {
        return std::make_unique<TolvaneProcessorEditor> (processor);
    }

    /** Asks for images with the given brightness and waits until they are published. */
    void waitForImages (float brightness)
    {
        // The callback sets done, which the pumped message loop watches; the wait is bounded to 30
        // s.
        std::atomic<bool> done { false };
        processor.sharedData->requestImageUpdate (brightness, 0.0f, [&] { done = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 30000));
    }

    // Compares against the first shared image, the one the holder currently publishes.
    static bool showsCurrentBackground (const TolvanePluginWindow& window, const SharedData& shared)
    {
        return window.background.getImage() == shared.uiImages[0];
    }

    /** A point whose red channel moves freely with the brightness either way. */
    static juce::Point<int> midGreyPoint (const juce::Image& image)
    {
        // Scans every 7th pixel in both directions for a red value from 40 to 189, so a shift of
        // 32 either way stays inside 8 to 221 and never clips.
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                if (juce::isPositiveAndBelow (image.getPixelAt (x, y).getRed() - 40, 150))
                    return { x, y };

        // Returns the origin after recording a failure, so the test continues with a point that
        // proves nothing.
        ADD_FAILURE() << "the background has no mid-grey pixel";
        return {};
    }

    // Popup menus need an X display; an unset or empty DISPLAY counts as none.
    static bool hasDisplay()
    {
        const char* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != '\0';
    }

    // Declared before the processor so the GUI system is set up before it is built and torn down
    // after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    TolvaneAudioProcessor processor;
};

TEST_F (TolvanePluginWindowTest, ABuiltWindowCoversTheCanvasWithTheBackgroundImage)
{
    const auto editor = openEditor();
    auto& window = *editor->getMainWindow();

    // An editor at default size gives a 1030 × 500 window at the origin.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1030, 500));
    EXPECT_TRUE (window.isOpaque());
    EXPECT_EQ (&window.getLookAndFeel(), processor.lookAndFeel.get());
    EXPECT_EQ (window.audioProcessor, &processor);
    EXPECT_EQ (window.editor, editor.get());

    EXPECT_EQ (window.background.getParentComponent(), &window);
    EXPECT_TRUE (window.background.isVisible());
    EXPECT_EQ (window.background.getBounds(), window.getLocalBounds());
    EXPECT_TRUE (showsCurrentBackground (window, *processor.sharedData));
    // The background image is twice the window width, 2060 for 1030 pixels.
    EXPECT_EQ (window.background.getImage().getWidth(), 2060);

    // Starting both flags at true makes sure the call overwrote them.
    bool clicksSelf = true, clicksChildren = true;
    window.background.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);

    EXPECT_EQ (window.pluginNameLabel.getName(), "pluginName");
    EXPECT_EQ (window.settings.getPluginName(), "Tolvane");
    EXPECT_EQ (window.settings.getVendorName(), "Marrowkind");
    // lastPowerState matches the bypass value at build time.
    EXPECT_EQ (window.lastPowerState, processor.bypass->get()) << "the panel was built for this state";

    // Every EQ display value starts at -1.
    for (const auto value : window.eqDisplayValues)
        EXPECT_EQ (value, -1.0f);

    // The two option colours as opaque ARGB values.
    EXPECT_EQ (window.selectedOptionColour.getARGB(), 0xffba6b36u);
    EXPECT_EQ (window.otherOptionColour.getARGB(), 0xffd2d2d2u);
}

TEST_F (TolvanePluginWindowTest, TheArtworkIsDecodedOnlyWhileAWindowIsOpen)
{
    // A processor without an editor holds no artwork; open windows share it, and it goes with
    // the last one (here at once: no retention time).
    auto& shared = *processor.sharedData;
    // A retention time of 0 makes the holder drop the artwork at once when the last window closes.
    shared.setRetentionMs (0);
    EXPECT_FALSE (shared.hasImages());

    auto first = openEditor();
    ASSERT_TRUE (shared.hasImages());
    EXPECT_TRUE (showsCurrentBackground (*first->getMainWindow(), shared));

    auto second = openEditor();
    // Both windows show the same image object, so the artwork is decoded once for both.
    EXPECT_EQ (second->getMainWindow()->background.getImage(), first->getMainWindow()->background.getImage())
        << "one decoding for both";
    first.reset();
    EXPECT_TRUE (shared.hasImages()) << "the other window still shows them";

    second.reset();
    EXPECT_FALSE (shared.hasImages());
    // After the last window the first image slot holds no valid image.
    EXPECT_FALSE (shared.uiImages[0].isValid());
}

TEST_F (TolvanePluginWindowTest, OverlaysStartHiddenAndWidgetsAreReadyToDraw)
{
    const auto editor = openEditor();
    auto& window = *editor->getMainWindow();

    EXPECT_EQ (window.loadingOverlay.getParentComponent(), &window);
    EXPECT_FALSE (window.loadingOverlay.isVisible());
    // Always on top and covering the whole window, so a visible overlay takes every click.
    EXPECT_TRUE (window.loadingOverlay.isAlwaysOnTop());
    EXPECT_EQ (window.loadingOverlay.getBounds(), window.getLocalBounds());
    // The overlay must be the last child, which paints above all others.
    EXPECT_EQ (window.getChildren().getLast(), &window.loadingOverlay) << "the overlay lies above everything";

    // Each of these widgets has a cached component image, so it paints from a buffer.
    for (auto* widget : std::initializer_list<juce::Component*> { &window.filterGraph, &window.filterGraphLines,
                                                                  &window.filterGraphNumbers, &window.inputBandwidthLink,
                                                                  &window.noiseEnvelopeLink, &window.fadeInCurveLink,
                                                                  &window.fadeOutCurveLink, &window.pitchSeparator,
                                                                  &window.endSeparator, &window.disabledOverlay })
        EXPECT_NE (widget->getCachedComponentImage(), nullptr) << "buffered to an image";

    // These widgets must let clicks pass to what lies below them; only their own click flag is
    // checked.
    for (auto* clickThrough : std::initializer_list<juce::Component*> { &window.loadingProgress, &window.presetTopBox,
                                                                        &window.toolsTopBox, &window.notificationBadge })
    {
        // Starting at true shows the call set the flag.
        bool self = true, children = true;
        clickThrough->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
    }

    EXPECT_EQ (window.loadingProgress.progress, 0.0);
    EXPECT_EQ (window.notificationBadge.count, 0);
}

TEST_F (TolvanePluginWindowTest, ButtonsAreFittedToHalfTheirImageWithTheLockIconAtTheirCorner)
{
    const auto editor = openEditor();
    auto& window = *editor->getMainWindow();
    // A 47 × 30 image halves to 23 × 15 with integer division.
    const juce::Image offImage (juce::Image::ARGB, 47, 30, true), onImage (juce::Image::ARGB, 47, 30, true);

    halvex::HalvexButton inWindow;
    window.addAndMakeVisible (inWindow);
    inWindow.initButton (offImage, onImage, 100, 60, nullptr);
    // Fitting gives an image scale of 2, keeps the button's position and puts the 13 × 13 lock
    // icon 2 pixels in from its top left.
    window.fitButtonToHalfImage (inWindow);

    EXPECT_EQ (inWindow.imageScale, 2);
    // Position (100, 60) from initButton stays; only the size comes from the halved image.
    EXPECT_EQ (inWindow.getBounds(), juce::Rectangle<int> (100, 60, 23, 15));
    EXPECT_EQ (inWindow.lockIcon.getParentComponent(), &window);
    // With the button in the window, the icon goes into the window at the button's position plus 2
    // on each axis.
    EXPECT_EQ (inWindow.lockIcon.getBounds(), juce::Rectangle<int> (102, 62, 13, 13));
    EXPECT_FALSE (inWindow.lockIcon.isVisible());
    EXPECT_TRUE (inWindow.lockIcon.getImage().isValid());
    bool self = true, children = true;
    inWindow.lockIcon.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);

    halvex::HalvexButton alone;
    alone.initButton (offImage, onImage, 5, 5, nullptr);
    window.fitButtonToHalfImage (alone);
    // Without a parent, the icon's bounds are relative to the button: (2, 2).
    EXPECT_EQ (alone.lockIcon.getParentComponent(), &alone) << "without a parent, the icon goes into the button";
    EXPECT_EQ (alone.lockIcon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
}

TEST_F (TolvanePluginWindowTest, AnImageRefreshShowsTheNewlyRenderedBackground)
{
    const auto editor = openEditor();
    auto& window = *editor->getMainWindow();
    const auto before = window.background.getImage();
    // The probe point is chosen on the plain image, before any brightness change.
    const auto probe = midGreyPoint (before);

    // A brightness of 0.25 must raise the probe's red value by exactly 32.
    processor.brightness = 0.25f;
    window.updateGraphics();
    EXPECT_TRUE (window.loadingOverlay.isVisible()) << "blocks clicks until the new images are in";
    EXPECT_TRUE (window.loadingOverlay.isTimerRunning());

    // The background changes only once the refresh is published, so the wait ends at that moment.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.background.getImage() != before; }, 30000));
    EXPECT_FALSE (window.loadingOverlay.isVisible());
    EXPECT_FALSE (window.loadingOverlay.isTimerRunning());
    EXPECT_TRUE (showsCurrentBackground (window, *processor.sharedData));
    // Exact red shift at the probe; the probe's range keeps it from clipping.
    EXPECT_EQ (window.background.getImage().getPixelAt (probe.x, probe.y).getRed(), before.getPixelAt (probe.x, probe.y).getRed() + 32);
}

TEST_F (TolvanePluginWindowTest, ClosingWhileARefreshRunsLeavesTheOtherEditorsRefresh)
{
    // Two editors ask for a refresh; the first closes before the images are ready. Its
    // refresh must never reach it, and the second must still be refreshed.
    auto first = openEditor();
    const auto second = openEditor();
    auto& secondWindow = *second->getMainWindow();
    const auto before = secondWindow.background.getImage();
    const auto probe = midGreyPoint (before);

    // Negative brightness darkens: the probe's red must drop by 32.
    processor.brightness = -0.25f;
    first->getMainWindow()->updateGraphics();
    secondWindow.updateGraphics();
    // The first editor closes while both refresh requests are pending.
    first.reset();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return secondWindow.background.getImage() != before; }, 30000));
    EXPECT_FALSE (secondWindow.loadingOverlay.isVisible()) << "its overlay does not stay up for ever";
    EXPECT_TRUE (showsCurrentBackground (secondWindow, *processor.sharedData));
    // The second window gets the darkened image, proving its request survived the first window's
    // close.
    EXPECT_EQ (secondWindow.background.getImage().getPixelAt (probe.x, probe.y).getRed(), before.getPixelAt (probe.x, probe.y).getRed() - 32);
}

TEST_F (TolvanePluginWindowTest, ClosingRightAfterAskingForARefresh)
{
    // Three editors each ask for a refresh with brightness 0.1, 0.2 and 0.3 and close at once, so
    // no requester is alive when the images are ready.
    for (int i = 0; i < 3; ++i)
    {
        auto editor = openEditor();
        processor.brightness = 0.1f * (float) (i + 1);
        editor->getMainWindow()->updateGraphics();
        editor.reset();
    }

    waitForImages (0.3f); // the thread has finished every pass once this returns
    pumpMessagesFor (50);
}

class WindowWithOpenMenu : public TolvanePluginWindowTest,
                           public ::testing::WithParamInterface<bool>
{
protected:
    // An open popup menu shows up as a visible child named "menu" of the window.
    static bool hasOpenMenu (const juce::Component& window)
    {
        for (auto* child : window.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return true;

        return false;
    }
};

TEST_P (WindowWithOpenMenu, ClosesWithoutTouchingWhatIsGone)
{
    // Skips rather than fails on machines without a display.
    if (! hasDisplay())
        GTEST_SKIP() << "menus need a display";

    auto editor = openEditor();
    // On the desktop and visible, so a menu can open inside the window.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& window = *editor->getMainWindow();
    auto& knob = window.knobs[0];

    // True opens a knob's own context menu, false the window's links menu targeted at the
    // background.
    if (GetParam())
    {
        // A control's own right-click menu.
        window.addAndMakeVisible (knob);
        knob.setBounds (100, 100, 60, 60);
        knob.lockEnabled = true;
        knob.showContextMenu (knob, 0);
    }
    else
    {
        // Two items with empty actions give the links menu something to show.
        window.linksMenu.addItem ("First", [] {});
        window.linksMenu.addItem ("Second", [] {});
        window.linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window.background));
    }

    // Messages are pumped until the menu is visible, so the editor closes with the menu open.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return hasOpenMenu (window); }, 5000)) << "the menu opens inside the window";

    // The editor goes first; the pumped messages after it must not reach the destroyed window or
    // knob.
    editor.reset();
    pumpMessagesFor (200);
    // dismissAllActiveMenus returns true if it had a menu to dismiss, so false means closing the
    // editor already removed it.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu is left open";
}

// Names the two runs ControlMenu and WindowMenu after the menu kind they open.
INSTANTIATE_TEST_SUITE_P (MenuKinds, WindowWithOpenMenu, ::testing::Bool(),
                          [] (const auto& test) { return test.param ? "ControlMenu" : "WindowMenu"; });
} // namespace
