#pragma once

#include <juce_core/juce_core.h>

namespace halvex
{
/** One entry of the notification list, as the notification panel shows it. */
struct Notification
{
    juce::String title;
    juce::String text;
    juce::String link; // empty or "#" means the entry opens nothing
    juce::String type; // the panel picks the entry's icon from it
};

/** The words the maker's notice file and the panel agree on. */
namespace NotificationFormat
{
    inline constexpr const char* rootTag = "MarrowkindNotice";
    inline constexpr const char* versionAttribute = "version";
    inline constexpr const char* typeAttribute = "type";

    /** Searched in the type, case-sensitively: the notice asks to be flagged as unread. */
    inline constexpr const char* unreadMarker = "unread";
    /** Searched in the type, ignoring case, by the panel: the row gets the download icon. */
    inline constexpr const char* updateMarker = "update";
    /** Carried by the panel's own row when there is nothing to show. */
    inline constexpr const char* placeholderMarker = "placeholder";

    inline constexpr const char* newVersionTitlePrefix = "New Version Available: v.";
    inline constexpr const char* newVersionText = "Log in to your account to download the new version.";
    inline constexpr const char* accountPage = "https://www.marrowkind.com/account/?source=pni";
} // namespace NotificationFormat
} // namespace halvex
