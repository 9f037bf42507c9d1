#pragma once

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/Notification.h"
#include "framework/ui/NotificationFeed.h"
#include "framework/ui/NotificationRequest.h"

#include <atomic>

namespace halvex
{
/** Where the notice files come from, and how long a fetch may take. */
struct NotificationSource
{
    juce::String endpoint = "https://www.marrowkind.com/pn/";
    NotificationRequest::Limits limits {};
};

/** Fetches the maker's notice file for this product once, in the background, keeps the last
    accepted reply in the news cache file and turns it into the editor's notification list.

    The processor constructs it and calls `checkForNotifications` once; the editor reads the
    list and the unread flag on the message thread while the fetch thread may replace the
    list. Destruction cancels a running fetch, so it never waits on the network. */
class PluginNotifications : public juce::Thread
{
public:
    /** The maker-wide switch (default on) that the options menu toggles. */
    static constexpr const char* notificationsSwitchKey = "MK-pn1";

    /** `productKey` names the requested file: the endpoint followed by the key and ".mkn". */
    explicit PluginNotifications (const juce::String& productKey, NotificationSource source = {});
    ~PluginNotifications() override;

    /** Empties the list, re-reads the settings and, with notifications switched on, parses a
        cache younger than 36 hours at once and starts the fetch. Call once, after construction. */
    void checkForNotifications();

    /** Rebuilds the list from the news cache file. */
    void parseNotifications();

    /** A copy of the current list, safe to take while the fetch replaces it. */
    juce::Array<Notification> getNotifications() const;
    int getNumNotifications() const;

    /** 1 while a flagged notice has not been shown to the user, else 0. */
    int hasUnreadNotifications() const noexcept { return unread.load(); }
    void markAllRead() noexcept { unread.store (0); }

    /** The cache counts as fresh up to this age. */
    static constexpr double cacheLifetimeHours = 36.0;

private:
    void run() override;
    void adoptFeed (NotificationFeed feed);
    juce::File getCacheFile() const;

    const juce::String productKey;
    const NotificationSource source;
    GlobalSettings notificationSettings;
    NotificationRequest request;

    std::atomic<int> unread { 0 };

    mutable juce::CriticalSection listLock;
    juce::Array<Notification> notifications; // guarded by listLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};
} // namespace halvex
