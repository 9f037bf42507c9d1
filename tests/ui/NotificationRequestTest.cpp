#include "framework/ui/NotificationRequest.h"
#include "ui/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
using halvex::NotificationRequest;
using tolvane::test::LocalHttpServer;
using namespace std::chrono_literals;

// Far longer than any bound a test waits for: only cancellation can end a request early.
constexpr NotificationRequest::Limits patientLimits { 60000, 120000, 64 * 1024 };

TEST (NotificationRequest, PostsAndReadsTheWholeReply)
{
    const juce::String body = "<MarrowkindNotice version=\"1.3.6\" type=\"update\"/>\n";
    LocalHttpServer server ({ 200, body });
    NotificationRequest request ({});

    const auto reply = request.post (juce::URL (server.getBaseAddress() + "pn/Tolvane.mkn"));

    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->statusCode, 200);
    EXPECT_EQ (reply->body, body);
    EXPECT_TRUE (server.getLastRequestLine().startsWith ("POST /pn/Tolvane.mkn HTTP/"));
}

TEST (NotificationRequest, ReportsTheServersStatus)
{
    LocalHttpServer server ({ 503, "busy" });
    NotificationRequest request ({});

    const auto reply = request.post (juce::URL (server.getBaseAddress()));

    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->statusCode, 503);
}

TEST (NotificationRequest, DropsAByteOrderMark)
{
    LocalHttpServer server ({ 200, juce::String::fromUTF8 ("\xef\xbb\xbf<a/>") });
    NotificationRequest request ({});

    const auto reply = request.post (juce::URL (server.getBaseAddress()));

    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->body, "<a/>");
}

TEST (NotificationRequest, RefusesRepliesAboveTheSizeLimit)
{
    LocalHttpServer server ({ 200, juce::String::repeatedString ("x", 5000) });
    NotificationRequest request ({ 5000, 15000, 4096 });

    EXPECT_FALSE (request.post (juce::URL (server.getBaseAddress())).has_value());
}

TEST (NotificationRequest, UnreachableServerGivesNothing)
{
    NotificationRequest request ({});
    EXPECT_FALSE (request.post (juce::URL (LocalHttpServer::refusingAddress())).has_value());
}

TEST (NotificationRequest, SilentServerRunsIntoTheTimeLimit)
{
    LocalHttpServer server ({ 200, {}, true });
    NotificationRequest request ({ 1000, 3000, 64 * 1024 });

    auto result = std::async (std::launch::async, [&] { return request.post (juce::URL (server.getBaseAddress())); });

    ASSERT_EQ (result.wait_for (20s), std::future_status::ready) << "the request ignored its time limit";
    EXPECT_FALSE (result.get().has_value());
}

TEST (NotificationRequest, CancelEndsARequestToASilentServer)
{
    LocalHttpServer server ({ 200, {}, true });
    NotificationRequest request (patientLimits);

    auto result = std::async (std::launch::async, [&] { return request.post (juce::URL (server.getBaseAddress())); });
    ASSERT_TRUE (server.waitForConnection (10000));

    request.cancel();

    ASSERT_EQ (result.wait_for (10s), std::future_status::ready) << "cancel did not end the request";
    EXPECT_FALSE (result.get().has_value());
}

TEST (NotificationRequest, CancelledRequestNeverConnects)
{
    LocalHttpServer server ({ 200, "<a/>" });
    NotificationRequest request ({});
    request.cancel();

    EXPECT_FALSE (request.post (juce::URL (server.getBaseAddress())).has_value());
    juce::Thread::sleep (50);
    EXPECT_EQ (server.getNumConnections(), 0);
}
} // namespace
