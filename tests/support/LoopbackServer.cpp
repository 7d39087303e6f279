#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvanthe::test
{
namespace
{
// The port in the zeroed address is 0, which lets the system pick a free one; getsockname then
// reads back which it was. Returns -1 on failure and leaves port untouched.
int listenOnLoopback (int& port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof (address);
    if (fd < 0 || ::bind (fd, (sockaddr*) &address, size) != 0 || ::listen (fd, 8) != 0
        || ::getsockname (fd, (sockaddr*) &address, &size) != 0)
        return -1;
    port = ntohs (address.sin_port);
    return fd;
}

// False when the client went away or the server stops; a client that reads nothing never blocks it.
bool sendAll (int fd, const std::string& data, const std::atomic<bool>& stopping)
{
    for (size_t sent = 0; sent < data.size();)
    {
        pollfd entry { fd, POLLOUT, 0 };
        if (stopping)
            return false;
        if (::poll (&entry, 1, 20) <= 0)
            continue;
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the test process. A send may take only part of the data, and EAGAIN counts as 0 bytes,
        // so the loop polls again.
        const ssize_t n = ::send (fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN)
            return false;
        sent += (size_t) std::max<ssize_t> (n, 0);
    }
    return true;
}

// True when the client closed its end (or the connection broke).
bool clientLeft (int fd, int waitMs)
{
    pollfd entry { fd, POLLIN, 0 };
    char byte;
    // A timeout means the client is still there, and so does a byte received, which is read and
    // dropped.
    return ::poll (&entry, 1, waitMs) > 0 && ::recv (fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

const char* reason (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}
} // namespace

LoopbackServer::LoopbackServer (Handler h)
    : handler (std::move (h))
{
    listener = listenOnLoopback (port);
    // Started last, so the thread finds the listener and port already set.
    thread = std::thread ([this] { serve(); });
}

LoopbackServer::~LoopbackServer()
{
    // The thread must have ended before the listener it polls is closed.
    stopping = true;
    thread.join();
    if (listener >= 0)
        ::close (listener);
}

juce::String LoopbackServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard<std::mutex> guard (lock);
    // Copied under the lock, so the caller can walk the list while the thread adds to it.
    return received;
}

int LoopbackServer::closedPort()
{
    int port = 0;
    const int fd = listenOnLoopback (port);
    ::close (fd);
    return port;
}

void LoopbackServer::serve()
{
    while (! stopping && listener >= 0)
    {
        pollfd entry { listener, POLLIN, 0 };
        // The short wait lets the loop notice stopping within about 20 ms when no client comes.
        if (::poll (&entry, 1, 20) <= 0)
            continue;
        const int connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer (connection);
        ::close (connection);
    }
}

void LoopbackServer::answer (int connection)
{
    std::string data;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    for (;;)
    {
        pollfd entry { connection, POLLIN, 0 };
        // A client that sends nothing for 2 seconds, or closes before its request is complete,
        // gets no reply and is not recorded.
        if (::poll (&entry, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv (connection, chunk, sizeof (chunk), 0);
        if (n <= 0)
            return;
        data.append (chunk, (size_t) n);
        // Searched in all the data so far, because the blank line may be split between two reads.
        if (headerEnd == std::string::npos && (headerEnd = data.find ("\r\n\r\n")) != std::string::npos)
        {
            const auto at = juce::String (data.substr (0, headerEnd)).toLowerCase().indexOf ("content-length:");
            // 15 is the length of "content-length:". Found at 40, the number is read from 55 on
            // and ends at the first character that is not a digit.
            wanted = at < 0 ? 0 : (size_t) juce::String (data.substr ((size_t) at + 15)).getLargeIntValue();
        }
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a body of 5, 69 bytes are
        // needed.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted)
            break;
    }

    Request request;
    const auto lines = juce::StringArray::fromLines (juce::String (data.substr (0, headerEnd)));
    const auto start = juce::StringArray::fromTokens (lines[0], " ", {});
    request.method = start[0].toStdString();
    request.path = start[1].toStdString();
    for (int i = 1; i < lines.size(); ++i)
        request.headers.emplace_back (lines[i].upToFirstOccurrenceOf (":", false, false).trim().toStdString(),
            lines[i].fromFirstOccurrenceOf (":", false, false).trim().toStdString());
    request.body = data.substr (headerEnd + 4, wanted);

    // Called outside the lock, so a handler may itself call requests().
    const auto response = handler (request);
    {
        std::lock_guard<std::mutex> guard (lock);
        // Recorded before anything is sent, so a client that has its reply finds its request in
        // the list.
        received.push_back (request);
    }

    std::string head = "HTTP/1.1 " + std::to_string (response.status) + " " + reason (response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // -2 announces the body's real size, any other negative value leaves the header out, and the
    // rest is sent as given: 100 with a body of 10 promises 90 bytes that the first send does not
    // contain.
    const long long length
        = response.announcedLength == -2 ? (long long) response.body.size() : response.announcedLength;
    if (length >= 0)
        head += "Content-Length: " + std::to_string (length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (! sendAll (connection, head + response.body, stopping))
        return;
    while (response.endless && sendAll (connection, response.body, stopping))
    {
    }
    // Keeps the connection open without sending for silentMs, ending early when the client leaves
    // or the server stops.
    const auto until = juce::Time::getMillisecondCounterHiRes() + response.silentMs;
    while (! stopping && juce::Time::getMillisecondCounterHiRes() < until && ! clientLeft (connection, 20))
    {
    }
}

} // namespace orvanthe::test
