#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

namespace orvanthe::links
{

/** What to ask of a web server. */
struct HttpRequest
{
    juce::String url;
    bool post = false; // POST `body` instead of GET
    std::string body; // the POST body
    juce::StringArray headers; // extra request header lines, "Name: value"
    int maxRedirects = 8; // 0 follows none
    bool secureOnly = false; // HTTPS only (plain HTTP is admitted for loopback addresses alone)
    int connectTimeoutMs = 15000;
    int idleTimeoutMs = 30000; // no byte from the site for this long ends the transfer as stalled
    int totalTimeoutMs = 0; // 0: no limit on the whole exchange
    /** Asked on the transfer's thread at least every 100 ms while it waits; true ends it as
        cancelled, without waiting for a byte. May be empty. */
    std::function<bool()> stop;
};

/** One HTTP exchange whose response body is read as a stream.

    Stands in for JUCE's URL input stream, which on Linux loses the first response header and
    follows a redirect from HTTPS to plain HTTP (docs/link-http.md). Done with libcurl: a redirect
    never leaves HTTPS once there, a secure-only request never uses plain HTTP beyond loopback,
    a transfer that breaks off (short of its announced length, or with an error) is told apart
    from a complete one through ending(), and no wait lasts for ever: the connection has its
    limit, a site that falls silent is given up after the idle limit, and the request's stop
    function ends the transfer between waits of at most 100 ms. Only HTTP and HTTPS are spoken;
    no cookies, no authentication, no compression.

    Threads: an instance belongs to the one thread that made it (a worker); it blocks that thread. */
class HttpStream : public juce::InputStream
{
public:
    explicit HttpStream (HttpRequest request);
    ~HttpStream() override;

    enum class Ending
    {
        running,
        complete,
        brokeOff, // an error, a refused address, or short of the announced length
        stalled, // the idle limit passed without a byte
        cancelled // the request's stop function said so
    };

    /** Connects and waits for the response headers, following redirects. False when no response
        came (no libcurl, no connection, time-out, an address the request does not allow, a stall
        or a stop before the headers). */
    bool open();

    /** The final response's status code, 0 before one arrived. */
    int status() const { return statusCode; }
    /** The final response's headers; names compare ignoring case, repeated ones are joined with ",". */
    const juce::StringPairArray& headers() const { return responseHeaders; }
    /** How the transfer ended; running until the stream is exhausted or open failed. */
    Ending ending() const;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    /** The whole rest of the body, at most `maxBytes`; false when it broke off or was longer. */
    bool readAll (std::string& out, size_t maxBytes);

private:
    struct Transfer;
    std::unique_ptr<Transfer> transfer;
    int statusCode = 0;
    juce::StringPairArray responseHeaders;
    juce::int64 position = 0;

    std::function<bool()> stop;
    double idleLimitMs;

    bool pump();
    /** Pumps until `ready` holds or the transfer ends. */
    template <typename Ready> void waitUntil (Ready ready);
};

} // namespace orvanthe::links
