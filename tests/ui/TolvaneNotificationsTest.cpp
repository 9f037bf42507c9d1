// The notifications button's action in the main window: the panel filled from the service,
// the placeholder rows, the unread badge and the read marks.

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/PluginNotifications.h"
#include "plugin/editor/TolvaneProcessorEditor.h"
#include "processor/ProcessorTestSupport.h"
#include "support/MessagePump.h"
#include "ui/ControlTestSupport.h"
#include "ui/MenuWalk.h"
#include "ui/WebLinksTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using halvex::NotificationFormat::placeholderMarker;

class TolvaneNotificationsTest : public tolvane::test::ProcessorTest
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TolvaneAudioProcessor>();
        editor = std::make_unique<TolvaneProcessorEditor> (*processor);
        window = editor->getMainWindow();
        // As the top bar shows it.
        window->notificationBadge.count = processor->notifications.hasUnreadNotifications();
    }

    void TearDown() override { editor.reset(); }

    /** Switches notifications on (the test processes start with them off) without a fetch: the
        processor was built while they were off. */
    void switchNotifications (bool on)
    {
        halvex::GlobalSettings other ("Tolvane", "Marrowkind");
        other.loadVendorSettings (true);
        other.setVendorInt (halvex::PluginNotifications::notificationsSwitchKey, on ? 1 : 0, true);
    }

    /** The service reads a notice from its cache, as after a fetch. */
    void receiveNotice (const juce::String& version, const juce::String& type)
    {
        halvex::GlobalSettings paths ("Tolvane", "Marrowkind");
        ASSERT_TRUE (juce::File (paths.getNewsCacheFile())
                         .replaceWithText ("<MarrowkindNotice version=\"" + version + "\" type=\"" + type + "\"/>"));
        processor->notifications.parseNotifications();
        window->notificationBadge.count = processor->notifications.hasUnreadNotifications();
    }

    juce::StringArray rowTitles()
    {
        juce::StringArray titles;
        auto& list = window->notificationWindow.entryList;

        for (int i = 0; i < list.getNumEntries(); ++i)
            titles.add (list.getEntry (i)->content.getText().upToFirstOccurrenceOf ("\n", false, false));

        return titles;
    }

    std::unique_ptr<TolvaneAudioProcessor> processor;
    std::unique_ptr<TolvaneProcessorEditor> editor;
    TolvanePluginWindow* window = nullptr;
};

TEST_F (TolvaneNotificationsTest, ThePanelIsAnInvisibleOverlayOfTheWindowBelowTheLoadingOverlay)
{
    auto& panel = window->notificationWindow;

    EXPECT_EQ (panel.getParentComponent(), window);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), window->getLocalBounds());
    EXPECT_EQ (panel.panelWidth, 300);
    EXPECT_LT (window->getIndexOfChildComponent (&panel), window->getIndexOfChildComponent (&window->loadingOverlay));
}

TEST_F (TolvaneNotificationsTest, AnUpdateNoticeIsListedAndTheBadgeCleared)
{
    switchNotifications (true);
    receiveNotice ("1.4", "update,unread");
    ASSERT_EQ (window->notificationBadge.count, 1);

    window->showNotifications();

    auto& panel = window->notificationWindow;
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.clickLimit, 1);
    EXPECT_EQ (rowTitles(), juce::StringArray ("New Version Available: v.1.4"));
    EXPECT_EQ (panel.entryList.getEntry (0)->link, halvex::NotificationFormat::accountPage);
    EXPECT_EQ (window->notificationBadge.count, 0);
    EXPECT_EQ (window->notificationBadge.getBounds().getWidth(), 11);
    EXPECT_EQ (window->notificationBadge.getBounds().getHeight(), 16);
    EXPECT_EQ (processor->notifications.hasUnreadNotifications(), 0);

    // The row opens the account page through the launcher.
    tolvane::test::RecordingWebLinkLauncher browser;
    const halvex::ScopedWebLinkLauncher useIt (browser);
    auto& row = *panel.entryList.getEntry (0);
    row.mouseDown (tolvane::test::makeMouseEvent (row, { 40.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (browser.opened, juce::StringArray (halvex::NotificationFormat::accountPage));

    // Opening it again rebuilds the rows rather than adding to them.
    window->showNotifications();
    EXPECT_EQ (rowTitles().size(), 1);
}

TEST_F (TolvaneNotificationsTest, WithNothingToShowAPlaceholderRowSaysSo)
{
    switchNotifications (true);
    receiveNotice ("1.3.5", "update,unread");
    window->notificationBadge.count = 3;

    window->showNotifications();

    ASSERT_EQ (window->notificationWindow.entryList.getNumEntries(), 1);
    const auto& row = *window->notificationWindow.entryList.getEntry (0);
    EXPECT_EQ (rowTitles(), juce::StringArray ("No notifications"));
    EXPECT_FALSE (row.hasLink());
    EXPECT_TRUE (window->notificationWindow.isVisible());
    EXPECT_EQ (window->notificationBadge.count, 0);
    EXPECT_EQ (processor->notifications.hasUnreadNotifications(), 0);
}

TEST_F (TolvaneNotificationsTest, SwitchedOffTheyLeaveTheBadgeAndTheUnreadMarkAlone)
{
    switchNotifications (true);
    receiveNotice ("2.0", "update,unread");
    switchNotifications (false);

    window->showNotifications();

    EXPECT_EQ (rowTitles(), juce::StringArray ("Notifications are switched off"));
    EXPECT_FALSE (window->notificationWindow.entryList.getEntry (0)->hasLink());
    EXPECT_TRUE (window->notificationWindow.isVisible());
    EXPECT_EQ (window->notificationBadge.count, 1);
    EXPECT_EQ (processor->notifications.hasUnreadNotifications(), 1);
}
} // namespace

namespace
{
TEST_F (TolvaneNotificationsTest, TheBellShowsThePanelUnderIt)
{
    auto& bell = window->topBarButtons[6];
    ASSERT_EQ (bell.getTitle(), "Notifications");

    bell.triggerClick();
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&] { return window->notificationWindow.isVisible(); }, 3000));

    // Its top-right corner hangs 24 px below a point at the bell.
    auto& panel = window->notificationWindow;
    EXPECT_EQ (panel.anchorX, bell.getX() + 19);
    EXPECT_EQ (panel.anchorY, bell.getY() + 3);
    EXPECT_EQ (panel.getPanelArea().getTopLeft(), juce::Point<float> (617.5f, 43.5f));
    EXPECT_EQ (rowTitles(), juce::StringArray ("Notifications are switched off"));
}

TEST_F (TolvaneNotificationsTest, TheBellLooksPressedExactlyWhileThePanelIsOpen)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "the window's timers run only while it shows";

    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& bell = window->topBarButtons[6];
    auto& panel = window->notificationWindow;

    bell.triggerClick();
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&] { return panel.isVisible() && panel.getAlpha() == 1.0f; }, 5000));
    tolvane::test::pumpMessagesFor (200);
    EXPECT_TRUE (bell.getToggleState());

    panel.mouseDown (tolvane::test::makeMouseEvent (panel, { 10.0f, 300.0f }, juce::ModifierKeys::leftButtonModifier));
    ASSERT_FALSE (panel.isVisible());
    EXPECT_TRUE (tolvane::test::pumpMessagesUntil ([&] { return ! bell.getToggleState(); }, 5000));
}

TEST_F (TolvaneNotificationsTest, TheOptionsButtonShowsTheMenuBuiltAtThatMoment)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "menus need a display";

    editor->addToDesktop (0);
    editor->setVisible (true);

    auto& optionsButton = window->topBarButtons[7];
    ASSERT_EQ (optionsButton.getTitle(), "Options");

    processor->caseSoundEnabled = false;
    optionsButton.triggerClick();
    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; },
                                                   5000));

    const auto* caseSound = tolvane::test::findMenuItem (window->optionsMenu, { "Case Sound" });
    ASSERT_NE (caseSound, nullptr);
    EXPECT_FALSE (caseSound->isTicked) << "the ticks show the settings of the moment";

    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getParentComponent(), window) << "the menu opens inside the editor";

    // The fourth entry is "Case Sound": choosing it runs its action.
    for (const auto& key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey,
                             juce::KeyPress::downKey, juce::KeyPress::returnKey })
        menu->keyPressed (juce::KeyPress (key));

    ASSERT_TRUE (tolvane::test::pumpMessagesUntil ([&] { return processor->caseSoundEnabled.load(); }, 5000));
}
} // namespace
