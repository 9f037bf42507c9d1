// The notifications button's action: the panel filled from the notification service.

#include "plugin/editor/TolvanePluginWindow.h"

#include "framework/ui/PluginNotifications.h"
#include "plugin/processor/TolvaneAudioProcessor.h"

void TolvanePluginWindow::showNotifications()
{
    auto& service = audioProcessor->notifications;
    const juce::String placeholderType = halvex::NotificationFormat::placeholderMarker;

    notificationWindow.clearEntries();

    // The same maker-wide switch the service reads, read from disk again: another instance's
    // options menu may have changed it.
    settings.loadVendorSettings (true);

    if (! settings.getVendorBool (halvex::PluginNotifications::notificationsSwitchKey, true))
    {
        notificationWindow.addEntry ("Notifications are switched off",
                                     "Switch them on again with \"Show Notifications\" in the options menu.", "#",
                                     placeholderType);
        notificationWindow.showPanel (1);
        return;
    }

    const auto notices = service.getNotifications();

    for (const auto& notice : notices)
        notificationWindow.addEntry (notice.title, notice.text, notice.link, notice.type);

    if (notices.isEmpty())
        notificationWindow.addEntry ("No notifications", "You are up to date: there is nothing new to show.", "#",
                                     placeholderType);

    notificationWindow.showPanel (1);

    notificationBadge.setSize (11, 16);
    notificationBadge.count = 0;
    notificationBadge.repaint();
    service.markAllRead();
}

void TolvanePluginWindow::updateNotificationsButton()
{
    topBarButtons[6].setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);
}
