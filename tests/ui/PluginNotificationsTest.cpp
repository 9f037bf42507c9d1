/*
 * Exercises the notification service against a cache file and a local HTTP server. Each test sets
 * the cache's text and age and the server's reply, then calls checkForNotifications. It then polls
 * isThreadRunning through waitForFetch before looking at the list, the cache or what the server
 * recorded. The fixture's GlobalSettings hold the vendor switch, which must be on for any work,
 * and give the cache path the service reads and writes. Tests that care only about the cache point
 * the service at a refusing address, so no reply can change the outcome.
 */
#include "framework/settings/GlobalSettings.h"
#include "framework/ui/PluginNotifications.h"
#include "support/HostileXml.h"
#include "ui/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
using halvex::PluginNotifications;
using tolvane::test::LocalHttpServer;
using namespace std::chrono_literals;

// The older notice has no "unread" in its type. The newer one has it and also carries line feeds,
// which the cache write is expected to turn into CR LF.
const juce::String currentNotice = "<MarrowkindNotice version=\"1.3.6\" type=\"update\"/>";
const juce::String newerNotice = "<MarrowkindNotice version=\"1.4\" type=\"update,unread\">\n</MarrowkindNotice>\n";

class PluginNotificationsTest : public ::testing::Test
{
protected:
    // A new instance for each test. The cache path and vendor switch read through it are the ones
    // the service under test uses, and every test here relies on that.
    halvex::GlobalSettings settings { "Tolvane", "Marrowkind" };

    // Test processes may switch notifications off for everyone else: these tests want them on.
    void SetUp() override { setNotificationsSwitch (true); }

    juce::File cacheFile() { return juce::File (settings.getNewsCacheFile()); }

    void setNotificationsSwitch (bool on)
    {
        settings.loadVendorSettings (true);
        // Stored as 1 or 0. The SwitchedOff tests call this again with false after SetUp has
        // turned it on.
        settings.setVendorInt (PluginNotifications::notificationsSwitchKey, on ? 1 : 0, true);
    }

    void writeCache (const juce::String& text, double ageHours)
    {
        ASSERT_TRUE (cacheFile().replaceWithText (text));
        // Age is faked by backdating the modification time, which the freshness check is expected
        // to measure; ageHours 48 puts the file 48 hours in the past.
        ASSERT_TRUE (cacheFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (ageHours)));
    }

    static halvex::NotificationSource servedFrom (const juce::String& baseAddress,
                                                    halvex::NotificationRequest::Limits limits = {})
    {
        // Requests go under "pn/" of the base address. AcceptedReply expects the request line
        // "POST /pn/Tolvane.mkn", so the product name passed to the service picks the file.
        return { baseAddress + "pn/", limits };
    }

    static bool waitForFetch (const PluginNotifications& service)
    {
        // Ten seconds from now. Returning false lets ASSERT_TRUE fail the test instead of hanging
        // on a fetch that never ends.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (service.isThreadRunning())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (5);
        }

        return true;
    }

    static juce::StringArray titlesOf (const PluginNotifications& service)
    {
        juce::StringArray titles;

        for (const auto& notification : service.getNotifications())
            titles.add (notification.title);

        return titles;
    }
};

TEST_F (PluginNotificationsTest, CacheIsParsedAtOnceOnlyWhileFresh)
{
    struct Case { double ageHours; int expectedEntries; };

    // 35.9 and 36.1 hours sit on either side of the freshness limit, and 240 hours is far past it.
    // The refusing address means only the cache can supply the one entry.
    for (const auto c : { Case { 0.0, 1 }, Case { 35.9, 1 }, Case { 36.1, 0 }, Case { 240.0, 0 } })
    {
        writeCache (currentNotice, c.ageHours);
        PluginNotifications service ("Tolvane", servedFrom (LocalHttpServer::refusingAddress()));

        service.checkForNotifications();
        ASSERT_TRUE (waitForFetch (service));

        EXPECT_EQ (service.getNumNotifications(), c.expectedEntries) << c.ageHours << " hours";
    }
}

TEST_F (PluginNotificationsTest, MissingCacheIsCreatedEmpty)
{
    // Stops the test if a cache is already there, since the point is that the fetch creates the
    // file.
    ASSERT_FALSE (cacheFile().exists());
    PluginNotifications service ("Tolvane", servedFrom (LocalHttpServer::refusingAddress()));

    service.checkForNotifications();
    ASSERT_TRUE (waitForFetch (service));

    EXPECT_TRUE (cacheFile().existsAsFile());
    EXPECT_EQ (cacheFile().getSize(), 0);
    EXPECT_EQ (service.getNumNotifications(), 0);
}

TEST_F (PluginNotificationsTest, AcceptedReplyRewritesTheCacheAndReplacesTheList)
{
    // 48 hours is past the freshness limit, so the only way to get an entry is the server's reply.
    writeCache (currentNotice, 48.0);
    LocalHttpServer server ({ 200, newerNotice });
    PluginNotifications service ("Tolvane", servedFrom (server.getBaseAddress()));

    service.checkForNotifications();
    EXPECT_EQ (service.getNumNotifications(), 0) << "a stale cache must not be parsed before the fetch";
    ASSERT_TRUE (waitForFetch (service));

    EXPECT_EQ (server.getLastRequestLine().upToFirstOccurrenceOf (" HTTP/", false, false), "POST /pn/Tolvane.mkn");
    EXPECT_EQ (titlesOf (service), juce::StringArray ("New Version Available: v.1.4"));
    EXPECT_EQ (service.getNotifications()[0].type, "update,unread");

    juce::MemoryBlock cached;
    ASSERT_TRUE (cacheFile().loadFileAsData (cached));
    // Compared as raw bytes against newerNotice with each LF replaced by CR LF, so extra leading
    // bytes or unconverted line ends make it fail.
    EXPECT_EQ (cached.toString(), newerNotice.replace ("\n", "\r\n")) << "UTF-8 without BOM, CR LF line ends";
}

TEST_F (PluginNotificationsTest, FlaggedNoticeIsUnreadUntilMarkedRead)
{
    LocalHttpServer server ({ 200, newerNotice });
    PluginNotifications service ("Tolvane", servedFrom (server.getBaseAddress()));
    // Nothing is unread before a fetch. Afterwards the one notice counts because its type holds
    // "unread", and markAllRead clears that without removing the notice.
    EXPECT_EQ (service.hasUnreadNotifications(), 0);

    service.checkForNotifications();
    ASSERT_TRUE (waitForFetch (service));
    EXPECT_EQ (service.hasUnreadNotifications(), 1);

    service.markAllRead();
    EXPECT_EQ (service.hasUnreadNotifications(), 0);
    EXPECT_EQ (service.getNumNotifications(), 1);
}

TEST_F (PluginNotificationsTest, FailedRepliesLeaveCacheAndListAlone)
{
    // Every entry must be rejected, including the 500 that carries a valid newer notice: both the
    // status and the body decide.
    const LocalHttpServer::Response failures[] = {
        { 500, newerNotice, false },
        { 404, "not found", false },
        { 200, "Error: unknown product", false },
        { 200, "<error code=\"3\"/>", false },
        // A success status whose body is not the notice: an error page, a captive portal.
        { 200, "maintenance page", false },
        { 200, "<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1></body></html>", false },
        { 200, "<html><head><meta http-equiv=\"refresh\" content=\"0; url=http://login.hotspot/\"/></head></html>", false },
        { 200, "", false },
        { 200, tolvane::test::hostileDocuments ("MarrowkindNotice", "version", "9.9").front().text, false },
    };

    for (const auto& failure : failures)
    {
        // The one-hour cache is rewritten on each pass, so a failure that touched the file shows
        // on that pass alone.
        writeCache (currentNotice, 1.0);
        LocalHttpServer server (failure);
        PluginNotifications service ("Tolvane", servedFrom (server.getBaseAddress()));

        service.checkForNotifications();
        ASSERT_TRUE (waitForFetch (service));

        // Exactly one connection: the request is made once, with no retry after a failure.
        EXPECT_EQ (server.getNumConnections(), 1) << failure.status << " " << failure.body.substring (0, 80);
        EXPECT_EQ (cacheFile().loadFileAsString(), currentNotice) << failure.status << " " << failure.body.substring (0, 80);
        // The list still holds the cached 1.3.6 notice, parsed at start because it was fresh, and
        // left in place by the rejected reply.
        EXPECT_EQ (titlesOf (service), juce::StringArray ("New Version Available: v.1.3.6"))
            << failure.status << " " << failure.body.substring (0, 80);
    }
}

TEST_F (PluginNotificationsTest, HostileCacheGivesAnEmptyList)
{
    for (const auto& document : tolvane::test::hostileDocuments ("MarrowkindNotice", "version", "9.9"))
    {
        // Each hostile document becomes a fresh cache and must yield no entries and nothing
        // unread.
        writeCache (document.text, 1.0);
        PluginNotifications service ("Tolvane", servedFrom (LocalHttpServer::refusingAddress()));

        service.checkForNotifications();
        ASSERT_TRUE (waitForFetch (service));

        EXPECT_EQ (service.getNumNotifications(), 0) << document.name;
        EXPECT_EQ (service.hasUnreadNotifications(), 0) << document.name;
    }
}

TEST_F (PluginNotificationsTest, NoticeThatMentionsAnErrorIsAccepted)
{
    // The word "ERROR" sits in an attribute of a valid notice. Unlike the "Error: unknown product"
    // reply rejected above, the whole reply must be kept, attribute included.
    LocalHttpServer server ({ 200, "<MarrowkindNotice version=\"1.5\" type=\"update\" note=\"Fixes an ERROR in presets\"/>" });
    PluginNotifications service ("Tolvane", servedFrom (server.getBaseAddress()));

    service.checkForNotifications();
    ASSERT_TRUE (waitForFetch (service));

    EXPECT_EQ (titlesOf (service), juce::StringArray ("New Version Available: v.1.5"));
    EXPECT_TRUE (cacheFile().loadFileAsString().contains ("Fixes an ERROR"));
}

TEST_F (PluginNotificationsTest, SwitchedOffMeansNoCacheAndNoFetch)
{
    setNotificationsSwitch (false);
    LocalHttpServer server ({ 200, newerNotice });
    PluginNotifications service ("Tolvane", servedFrom (server.getBaseAddress()));

    service.checkForNotifications();

    // Checked right after the call, with no wait: with the switch off no thread is started at all.
    EXPECT_FALSE (service.isThreadRunning());
    EXPECT_FALSE (server.waitForConnection (200));
    EXPECT_FALSE (cacheFile().exists());
    EXPECT_EQ (service.getNumNotifications(), 0);
}

TEST_F (PluginNotificationsTest, SwitchedOffIgnoresEvenAFreshCache)
{
    writeCache (currentNotice, 1.0);
    setNotificationsSwitch (false);
    PluginNotifications service ("Tolvane", servedFrom (LocalHttpServer::refusingAddress()));

    service.checkForNotifications();

    EXPECT_FALSE (service.isThreadRunning());
    // The one-hour cache would be fresh, yet with the switch off it is not read.
    EXPECT_EQ (service.getNumNotifications(), 0);
}

TEST_F (PluginNotificationsTest, DestructionCancelsAFetchFromASilentServer)
{
    LocalHttpServer server ({ 200, {}, true });
    auto service = std::make_unique<PluginNotifications> ("Tolvane", servedFrom (server.getBaseAddress(), { 60000, 120000, 64 * 1024 }));

    service->checkForNotifications();
    // Waits until the request has reached the server, so the service is destroyed in the middle of
    // a fetch that gets no reply.
    ASSERT_TRUE (server.waitForConnection (10000));

    // Destroys the service on another thread, so a destructor that keeps waiting shows as a failed
    // wait_for after 10 seconds.
    auto destruction = std::async (std::launch::async, [&] { service.reset(); });
    ASSERT_EQ (destruction.wait_for (10s), std::future_status::ready) << "destroying the service waited for the server";
}

TEST_F (PluginNotificationsTest, ListCanBeReadWhileTheFetchReplacesIt)
{
    writeCache (currentNotice, 1.0);
    LocalHttpServer server ({ 200, newerNotice });
    PluginNotifications service ("Tolvane", servedFrom (server.getBaseAddress()));

    service.checkForNotifications();

    // Reads the list over and over while the thread may be replacing it. Every title seen must
    // start like one of the two version titles.
    while (service.isThreadRunning())
        for (const auto& notification : service.getNotifications())
            ASSERT_TRUE (notification.title.startsWith ("New Version Available: v.1."));

    EXPECT_EQ (titlesOf (service), juce::StringArray ("New Version Available: v.1.4"));
}
} // namespace
