#include "framework/ui/NotificationRequest.h"

#include <dlfcn.h>

namespace halvex
{
namespace
{
// JUCE loads libcurl when the first stream is made and cannot cope with its absence, so a
// machine without it simply gets no notifications. The names are the ones JUCE tries. The
// library is pinned: unloading it (and the TLS libraries under it) while the process lives
// would strand their global state.
bool isHttpClientAvailable()
{
    static const bool available = []
    {
        for (auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
            if (dlopen (name, RTLD_LAZY | RTLD_NODELETE) != nullptr)
                return true;

        return false;
    }();

    return available;
}

juce::String textWithoutByteOrderMark (const juce::MemoryBlock& bytes)
{
    auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    return text.startsWithChar ((juce::juce_wchar) 0xfeff) ? text.substring (1) : text;
}
} // namespace

NotificationRequest::NotificationRequest (Limits requestLimits) : limits (requestLimits) {}

void NotificationRequest::cancel()
{
    const std::lock_guard<std::mutex> lock (streamLock);
    cancelled = true;

    if (activeStream != nullptr)
        activeStream->cancel();
}

bool NotificationRequest::publish (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> lock (streamLock);

    if (cancelled)
        return false;

    activeStream = &stream;
    return true;
}

void NotificationRequest::withdraw()
{
    const std::lock_guard<std::mutex> lock (streamLock);
    activeStream = nullptr;
}

std::optional<NotificationRequest::Reply> NotificationRequest::post (const juce::URL& address)
{
    if (! isHttpClientAvailable())
        return std::nullopt;

    juce::WebInputStream stream (address, true);
    stream.withConnectionTimeout (limits.connectTimeoutMs);

    if (! publish (stream))
        return std::nullopt;

    // Whatever way we leave, cancel() must no longer reach the stream once it is destroyed.
    struct Withdrawal
    {
        NotificationRequest& owner;
        ~Withdrawal() { owner.withdraw(); }
    } withdrawal { *this };

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limits.totalTimeoutMs;

    if (! stream.connect (nullptr))
        return std::nullopt;

    juce::MemoryBlock body;
    char chunk[4096];

    while (! stream.isExhausted())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return std::nullopt;

        const auto bytesRead = stream.read (chunk, (int) sizeof (chunk));

        if (bytesRead <= 0)
            break;

        body.append (chunk, (size_t) bytesRead);

        if (body.getSize() > (size_t) limits.maxReplyBytes)
            return std::nullopt;
    }

    // A cancelled, broken or stalled transfer leaves the stream in error: its text is partial.
    if (stream.isError())
        return std::nullopt;

    return Reply { stream.getStatusCode(), textWithoutByteOrderMark (body) };
}
} // namespace halvex
