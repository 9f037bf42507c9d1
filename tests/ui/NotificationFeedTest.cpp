#include "framework/ui/NotificationFeed.h"
#include "support/HostileXml.h"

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

TEST (NotificationFeed, HostileDocumentsAreNeverParsed)
{
    for (const auto& document : tolvane::test::hostileDocuments (format::rootTag, format::versionAttribute, "9.9"))
        EXPECT_TRUE (parseNotificationFeed (document.text, "1.3.5").notifications.isEmpty()) << document.name;
}

TEST (NotificationFeed, CacheFileIsReadThroughTheGuard)
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("TOLVANE_TEST_HOME", "/tmp")).getChildFile ("feed");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (tolvane::test::writeExternalDeclaration (folder, "9.9"));
    const auto cache = folder.getChildFile ("Tolvane.mkn");

    ASSERT_TRUE (cache.replaceWithText (noticeDocument ("2.0", "update"), false, false, "\r\n"));
    EXPECT_EQ (halvex::readNotificationFeed (cache, "1.3.5").notifications.size(), 1);

    ASSERT_TRUE (cache.replaceWithText (tolvane::test::externalDocumentType (format::rootTag, format::versionAttribute)));
    EXPECT_TRUE (halvex::readNotificationFeed (cache, "1.3.5").notifications.isEmpty());

    EXPECT_TRUE (halvex::readNotificationFeed (folder.getChildFile ("missing.mkn"), "1.3.5").notifications.isEmpty());
}

struct ReplyCase
{
    int status;
    juce::String body;
    bool accepted;
};

TEST (NotificationReply, OnlyASuccessfulNoticeIsAccepted)
{
    const ReplyCase cases[] = {
        { 200, "<MarrowkindNotice version=\"1.3.6\" type=\"update\"/>", true },
        { 200, "<MarrowkindNotice version=\"1.3.6\" type=\"update\" note=\"Fixes an Error in presets\"/>", true },
        { 299, "<?xml version=\"1.0\"?>\r\n<marrowkindnotice version=\"1.3.5\"/>\r\n", true },
        // Not the notice: what servers, proxies and captive portals answer with.
        { 200, "<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head><body>Try later</body></html>", false },
        { 200, "<html><head><meta http-equiv=\"refresh\" content=\"0; url=http://login.hotspot/\"/></head></html>", false },
        { 200, "not xml, but no error report either", false },
        { 200, "{\"version\": \"9.9\"}", false },
        { 200, "", false },
        { 204, "", false },
        { 200, "Error: unknown product", false },
        { 200, "  ERROR", false },
        { 200, "<error code=\"3\"/>", false },
        { 200, "<?xml version=\"1.0\"?><ErrorReport/>", false },
        { 200, "<MarrowkindNotice version=\"1.3.6\"", false },
        // A failed status, whatever the body.
        { 404, "<MarrowkindNotice version=\"1.3.6\"/>", false },
        { 500, "", false },
        { 301, "", false },
        { 0, "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (halvex::isAcceptableReply (c.status, c.body), c.accepted) << c.status << " " << c.body;

    for (const auto& document : tolvane::test::hostileDocuments (format::rootTag, format::versionAttribute, "9.9"))
        EXPECT_FALSE (halvex::isAcceptableReply (200, document.text)) << document.name;
}
} // namespace
