/*
 * Runs a background thread that accepts loopback connections one at a time, reads each request
 * head up to its blank line, stores the head's first line under a lock and counts the connection.
 * It then writes the one configured reply, or holds the connection open until the thread is told
 * to exit. The constructor binds a free port and starts the thread. The destructor stops the
 * thread, waiting up to five seconds, before it closes the listener. Tests read the count and the
 * request line from their own thread, so the count is atomic and the line is guarded by
 * requestLock.
 */
#include "ui/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane::test
{
namespace
{
// Poll interval for every wait loop here; it bounds how long a loop takes to notice
// threadShouldExit or a deadline.
constexpr int pollMs = 10;

juce::String reasonPhrase (int status)
{
    // Any 2xx status gets "OK" and every other status gets "Failed", so 404 yields the status line
    // "HTTP/1.1 404 Failed".
    return status >= 200 && status < 300 ? "OK" : "Failed";
}
} // namespace

LocalHttpServer::LocalHttpServer (Response r) : juce::Thread ("LocalHttpServer"), response (std::move (r))
{
    // Port 0 lets the system pick a free port, which getBaseAddress reads back. The listener is
    // open before the thread starts, so a test may connect as soon as the constructor returns.
    const bool listening = listener.createListener (0, "127.0.0.1");
    jassertquiet (listening);
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    // Stopping first ends run's accept loop and a silent serve's wait before the listener is
    // closed under them.
    stopThread (5000);
    listener.close();
}

juce::String LocalHttpServer::getBaseAddress() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/";
}

bool LocalHttpServer::waitForConnection (int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Returns true at once if any connection was already counted, so this waits for the first
    // connection, not for a new one.
    while (connections.load() == 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (pollMs);
    }

    return true;
}

juce::String LocalHttpServer::getLastRequestLine() const
{
    const juce::ScopedLock lock (requestLock);
    return lastRequestLine;
}

juce::String LocalHttpServer::refusingAddress()
{
    // A port merely probed and closed again could be handed at once to a server of a test
    // running in parallel, which would then count our connections. A socket that stays bound
    // without listening keeps the port ours for the whole process and refuses every connection.
    static const int port = []
    {
        // The lambda runs once per process, and the descriptor is never closed, so the port stays
        // reserved until exit.
        const auto handle = ::socket (AF_INET, SOCK_STREAM, 0);

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        const bool bound = handle >= 0
                        && ::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                        && ::getsockname (handle, reinterpret_cast<sockaddr*> (&address), &length) == 0;
        jassertquiet (bound);
        // If socket, bind or getsockname fails, sin_port is still 0 and the address comes out as
        // port 0.
        return (int) ntohs (address.sin_port);
    }();

    return "http://127.0.0.1:" + juce::String (port) + "/";
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // 1 means a connection is pending; a timeout (0) or an error (-1) just loops back to the
        // exit check.
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        // The unique_ptr closes the accepted socket when serve returns. While a silent response
        // holds serve, no further connection is accepted.
        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
            serve (*client);
    }
}

juce::String LocalHttpServer::readRequestHead (juce::StreamingSocket& client)
{
    juce::MemoryBlock head;

    // Reading stops on a socket error, a closed or empty read, the blank line that ends the head,
    // or thread exit. Any body bytes that arrive in the same chunk are kept but ignored.
    while (! threadShouldExit())
    {
        const auto ready = client.waitUntilReady (true, pollMs);

        if (ready < 0)
            break;

        if (ready == 0)
            continue;

        char chunk[1024];
        const auto bytesRead = client.read (chunk, (int) sizeof (chunk), false);

        if (bytesRead <= 0)
            break;

        head.append (chunk, (size_t) bytesRead);

        if (head.toString().contains ("\r\n\r\n"))
            break;
    }

    return head.toString();
}

void LocalHttpServer::serve (juce::StreamingSocket& client)
{
    const auto head = readRequestHead (client);

    {
        const juce::ScopedLock lock (requestLock);
        // For a head without "\r\n" the whole received text is stored.
        lastRequestLine = head.upToFirstOccurrenceOf ("\r\n", false, false);
    }

    // Counted only after the line is stored, so a test that sees the count rise also sees that
    // request's line.
    ++connections;

    if (response.silent)
    {
        while (! threadShouldExit())
            juce::Thread::sleep (pollMs);

        return;
    }

    // Content-Length counts the UTF-8 bytes of the body, not its characters: a body of "é" is sent
    // with length 2.
    const auto body = response.body.toStdString();
    const auto reply = "HTTP/1.1 " + juce::String (response.status) + " " + reasonPhrase (response.status) + "\r\n"
                     + "Content-Type: text/xml; charset=utf-8\r\n"
                     + "Content-Length: " + juce::String ((int) body.size()) + "\r\n"
                     + "Connection: close\r\n\r\n";

    client.write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
    client.write (body.data(), (int) body.size());
}
} // namespace tolvane::test
