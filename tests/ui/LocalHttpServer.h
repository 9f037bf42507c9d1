#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace tolvane::test
{
/** A one-answer HTTP server on 127.0.0.1 that a test starts itself, so no test needs the
    network. Every connection gets the same response, or none at all: a silent server keeps
    the connection open without answering until it is destroyed. */
class LocalHttpServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        juce::String body;
        bool silent = false;
    };

    explicit LocalHttpServer (Response response);
    ~LocalHttpServer() override;

    /** "http://127.0.0.1:<port>/" */
    juce::String getBaseAddress() const;

    int getNumConnections() const noexcept { return connections.load(); }
    bool waitForConnection (int timeoutMs) const;

    /** The first line of the last request head, e.g. "POST /pn/Tolvane.mkn HTTP/1.1". */
    juce::String getLastRequestLine() const;

    /** An address on which nothing listens, for the whole process: connections to it are
        refused at once. */
    static juce::String refusingAddress();

private:
    void run() override;
    void serve (juce::StreamingSocket& client);
    juce::String readRequestHead (juce::StreamingSocket& client);

    const Response response;
    juce::StreamingSocket listener;
    std::atomic<int> connections { 0 };
    mutable juce::CriticalSection requestLock;
    juce::String lastRequestLine;
};
} // namespace tolvane::test
