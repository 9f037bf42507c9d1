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

/** Reads a notice document. A text that is empty, not XML or has a foreign root gives an
    empty feed; a remote version newer than `pluginVersion` gives the one update notice. */
NotificationFeed parseNotificationFeed (const juce::String& documentText, const juce::String& pluginVersion);

/** Whether a server reply may replace the cache: it must be a success status, and its body
    must not be the server's own error report (a text or a root element that starts with
    "error"). A notice that merely mentions an error in its texts is accepted. */
bool isAcceptableReply (int httpStatusCode, const juce::String& body);
} // namespace halvex
