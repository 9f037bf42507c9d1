#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>

namespace halvex
{
/** One HTTP POST with an empty body that reads back a small text reply, bounded in time and
    size and cancellable from any thread, so that its owner can always be destroyed promptly. */
class NotificationRequest
{
public:
    struct Limits
    {
        int connectTimeoutMs = 5000;  // also the longest stall once connected
        int totalTimeoutMs = 15000;   // the whole exchange
        int maxReplyBytes = 64 * 1024;
    };

    struct Reply
    {
        int statusCode = 0;
        juce::String body;
    };

    explicit NotificationRequest (Limits limits);

    /** Sends the request and reads the whole reply. Nothing comes back when the server cannot
        be reached, the transfer fails or stalls, the reply is too large, or the request was
        cancelled, before or during the call. */
    std::optional<Reply> post (const juce::URL& address);

    /** Ends a running `post` at once and makes every later one return nothing. */
    void cancel();

private:
    bool publish (juce::WebInputStream& stream);
    void withdraw();

    const Limits limits;
    std::mutex streamLock;
    juce::WebInputStream* activeStream = nullptr; // guarded by streamLock
    bool cancelled = false;                       // guarded by streamLock

    JUCE_DECLARE_NON_COPYABLE (NotificationRequest)
};
} // namespace halvex
