#include "framework/ui/PluginNotifications.h"

#include "framework/ui/NotificationFeed.h"

namespace halvex
{
namespace
{
constexpr const char* pluginVersion = HALVEX_PLUGIN_VERSION;
} // namespace

PluginNotifications::PluginNotifications (const juce::String& key, NotificationSource noticeSource)
    : juce::Thread ("MarrowkindPN"),
      productKey (key),
      source (std::move (noticeSource)),
      notificationSettings ("Tolvane", "Marrowkind"),
      request (source.limits)
{
}

PluginNotifications::~PluginNotifications()
{
    signalThreadShouldExit();
    request.cancel();
    stopThread (-1);
}

juce::File PluginNotifications::getCacheFile() const
{
    return juce::File (notificationSettings.getNewsCacheFile());
}

void PluginNotifications::checkForNotifications()
{
    {
        const juce::ScopedLock lock (listLock);
        notifications.clearQuick();
        notifications.minimiseStorageOverheads();
    }

    notificationSettings.loadVendorSettings (true);
    notificationSettings.loadPluginSettings (true);

    if (! notificationSettings.getVendorBool (notificationsSwitchKey, true))
        return;

    const auto cacheFile = getCacheFile();

    if (cacheFile.existsAsFile())
    {
        const auto age = juce::Time::getCurrentTime() - cacheFile.getLastModificationTime();

        if (age.inHours() <= cacheLifetimeHours)
            parseNotifications();
    }
    else
    {
        cacheFile.create();
    }

    startThread (juce::Thread::Priority::normal);
}

void PluginNotifications::parseNotifications()
{
    adoptFeed (readNotificationFeed (getCacheFile(), pluginVersion));
}

void PluginNotifications::adoptFeed (NotificationFeed feed)
{
    // The new list was built aside and is swapped in whole: a reader sees the old or the new list.
    {
        const juce::ScopedLock lock (listLock);
        notifications.swapWith (feed.notifications);
    }

    if (feed.flaggedUnread)
        unread.store (1);
}

juce::Array<Notification> PluginNotifications::getNotifications() const
{
    const juce::ScopedLock lock (listLock);
    return notifications;
}

int PluginNotifications::getNumNotifications() const
{
    const juce::ScopedLock lock (listLock);
    return notifications.size();
}

void PluginNotifications::run()
{
    const juce::URL address (source.endpoint + productKey + ".mkn");
    const auto reply = request.post (address);

    if (threadShouldExit() || ! reply.has_value() || ! isAcceptableReply (reply->statusCode, reply->body))
        return;

    getCacheFile().replaceWithText (reply->body, false, false, "\r\n");
    adoptFeed (parseNotificationFeed (reply->body, pluginVersion));
}
} // namespace halvex
