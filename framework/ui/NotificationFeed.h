#pragma once

#include "framework/ui/Notification.h"

namespace halvex
{
/** What one notice file says to this plug-in. */
struct NotificationFeed
{
    juce::Array<Notification> notifications;
    bool flaggedUnread = false;
};

/** True when the dotted version text `remote` is newer than `local`. Components compare as
    whole numbers (1.10 is newer than 1.3), missing components count as 0, and a component
    counts by its leading digits only. A remote text without components is never newer. */
bool isNewerVersion (const juce::String& remote, const juce::String& local);

/** Reads a notice document through the guarded XML reader. A text that is empty, refused, not
    XML or has a foreign root gives an empty feed; a remote version newer than `pluginVersion`
    gives the one update notice. */
NotificationFeed parseNotificationFeed (const juce::String& documentText, const juce::String& pluginVersion);

/** The same, read from the cache file (of which no more than a notice's size is read). */
NotificationFeed readNotificationFeed (const juce::File& cacheFile, const juce::String& pluginVersion);

/** Whether a server reply may replace the cache: a success status whose body is a notice
    document. Anything else that a server, proxy or captive portal may answer with (an error
    report, an HTML page, an empty body) is a failed fetch. A notice that merely mentions an
    error in its texts is accepted. */
bool isAcceptableReply (int httpStatusCode, const juce::String& body);
} // namespace halvex
