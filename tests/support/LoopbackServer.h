#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvanthe::test
{

/** A small HTTP/1.1 server on 127.0.0.1 for tests: one connection at a time, each answered by
    the handler and closed; a response may instead stall or never end, until the client leaves
    or the server is destroyed. Runs on its own thread from construction to destruction.

    Threads: the test thread constructs, asks for addresses and requests, and destroys; the
    server thread accepts and answers. `received` is guarded by `lock`. */
class LoopbackServer
{
public:
    struct Request
    {
        std::string method, path, body;
        std::vector<std::pair<std::string, std::string>> headers; // in the order sent
    };

    struct Response
    {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers; // sent first, in this order
        std::string body;
        long long announcedLength = -2; // Content-Length sent: -2 the body's size, -1 none
        int silentMs = 0; // after the body, the connection stays open and silent this long (a stalled site)
        bool endless = false; // the body is sent again and again until the client leaves
    };

    using Handler = std::function<Response (const Request&)>;

    explicit LoopbackServer (Handler handler);
    ~LoopbackServer();
    LoopbackServer (const LoopbackServer&) = delete;
    LoopbackServer& operator= (const LoopbackServer&) = delete;

    /** "http://127.0.0.1:<port>" + path. */
    juce::String url (const juce::String& path = {}) const;
    /** Every request answered so far. */
    std::vector<Request> requests() const;

    /** A port on 127.0.0.1 where nothing listens. */
    static int closedPort();

private:
    Handler handler;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    mutable std::mutex lock;
    std::vector<Request> received;
    std::thread thread;

    void serve();
    void answer (int connection);
};

} // namespace orvanthe::test
