#include "framework/ui/NotificationFeed.h"

#include <gtest/gtest.h>

namespace
{
using halvex::isNewerVersion;
using halvex::parseNotificationFeed;
namespace format = halvex::NotificationFormat;

juce::String noticeDocument (const juce::String& version, const juce::String& type, const juce::String& tag = format::rootTag)
{
    juce::XmlElement root (tag);
    root.setAttribute (format::versionAttribute, version);
    root.setAttribute (format::typeAttribute, type);
    return root.toString();
}

struct VersionCase
{
    const char* remote;
    bool newer;
};

TEST (NotificationVersion, ComparesComponentsAsWholeNumbersAgainstTheOwnVersion)
{
    const VersionCase cases[] = {
        { "1.3.5", false }, { "1.3", false }, { "1.3.5.0", false }, { "1.2.9", false },
        { "1.4", true }, { "2", true }, { "1.3.5.1", true }, { "1.10.0", true },
        { "1.3.6", true }, { "01.03.06", true }, { "0.9.99", false },
        { "", false }, { "abc", false }, { "1.3.5beta", false }, { "1.3.6beta", true },
        { "1.3.-7", false }, { "1.3.99999999999999999999999", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.remote, "1.3.5"), c.newer) << '"' << c.remote << '"';
}

TEST (NotificationFeed, NewerVersionGivesTheUpdateNotice)
{
    const auto feed = parseNotificationFeed (noticeDocument ("1.3.6", "update"), "1.3.5");

    ASSERT_EQ (feed.notifications.size(), 1);
    const auto& notice = feed.notifications.getReference (0);
    EXPECT_EQ (notice.title, "New Version Available: v.1.3.6");
    EXPECT_EQ (notice.text, "Log in to your account to download the new version.");
    EXPECT_TRUE (notice.link.contains ("/account/?source=pni"));
    EXPECT_EQ (notice.type, "update");
    EXPECT_FALSE (feed.flaggedUnread);
}

TEST (NotificationFeed, UnreadMarkerIsCaseSensitiveAndNeedsANotice)
{
    EXPECT_TRUE (parseNotificationFeed (noticeDocument ("1.4", "update,unread"), "1.3.5").flaggedUnread);
    EXPECT_FALSE (parseNotificationFeed (noticeDocument ("1.4", "update,UNREAD"), "1.3.5").flaggedUnread);

    const auto upToDate = parseNotificationFeed (noticeDocument ("1.3.5", "update,unread"), "1.3.5");
    EXPECT_TRUE (upToDate.notifications.isEmpty());
    EXPECT_FALSE (upToDate.flaggedUnread);
}

TEST (NotificationFeed, RootTagIsMatchedIgnoringCase)
{
    const auto document = noticeDocument ("2.0", "update", juce::String (format::rootTag).toUpperCase());
    EXPECT_EQ (parseNotificationFeed (document, "1.3.5").notifications.size(), 1);
}

TEST (NotificationFeed, ForeignOrBrokenDocumentsGiveAnEmptyList)
{
    for (const auto& document : { juce::String(),
                                  juce::String ("not xml at all"),
                                  juce::String ("<?xml version=\"1.0\"?>"),
                                  noticeDocument ("2.0", "update", "SomethingElse") })
        EXPECT_TRUE (parseNotificationFeed (document, "1.3.5").notifications.isEmpty()) << document;
}

TEST (NotificationFeed, MissingAttributesGiveNoNotice)
{
    EXPECT_TRUE (parseNotificationFeed ("<MarrowkindNotice/>", "1.3.5").notifications.isEmpty());
}

struct ReplyCase
{
    int status;
    const char* body;
    bool accepted;
};

TEST (NotificationReply, OnlyRealErrorsAreRejected)
{
    const ReplyCase cases[] = {
        { 200, "<MarrowkindNotice version=\"1.3.6\" type=\"update\"/>", true },
        { 200, "<MarrowkindNotice version=\"1.3.6\" type=\"update\" note=\"Fixes an Error in presets\"/>", true },
        { 200, "not xml, but no error report either", true },
        { 200, "", true },
        { 204, "", true },
        { 200, "Error: unknown product", false },
        { 200, "  ERROR", false },
        { 200, "<error code=\"3\"/>", false },
        { 200, "<?xml version=\"1.0\"?><ErrorReport/>", false },
        { 404, "<MarrowkindNotice version=\"1.3.6\"/>", false },
        { 500, "", false },
        { 301, "", false },
        { 0, "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (halvex::isAcceptableReply (c.status, c.body), c.accepted) << c.status << " " << c.body;
}
} // namespace
