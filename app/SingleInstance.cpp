/*
 * Gives one process per library an exclusively locked file and a Unix socket, and lets later
 * launches send their paths to that socket. `claim` takes the lock before it touches the socket,
 * then starts `run` on a thread of its own. That loop polls the wake pipe, the listening socket
 * and the connected clients, and passes each whole message to `deliver`, which posts the paths to
 * the message thread. `handOver` is the sending side: it writes the paths, shuts its writing half
 * and waits for the receipt.
 */
#include "app/SingleInstance.h"

#include "model/PrivateTempFolder.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvanthe
{
namespace
{

// Far more than any real list of paths; a larger message is dropped rather than buffered.
constexpr size_t maxMessageBytes = 4u << 20;

bool toAddress (const juce::File& socket, sockaddr_un& address)
{
    const auto path = socket.getFullPathName().toStdString();
    // One byte must stay free for the closing NUL: with Linux's 108-byte `sun_path`, a path of 107
    // bytes fits and one of 108 is refused.
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
    // Zeroing first supplies the closing NUL, which the copy below does not write.
    address = {};
    address.sun_family = AF_UNIX;
    std::copy (path.begin(), path.end(), address.sun_path);
    return true;
}

void setTimeout (int fd, int option, int seconds)
{
    timeval tv {};
    tv.tv_sec = seconds;
    setsockopt (fd, SOL_SOCKET, option, &tv, sizeof (tv));
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE, which by
        // default ends the process. A call may take only part of the data, hence the loop.
        const auto n = ::send (fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t) n;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// Connections served at once; more wait in the listen queue.
constexpr size_t maxClients = 8;

/** One connection being read. */
struct Client
{
    int fd = -1; // -1 once closed
    Clock::time_point deadline;
    std::string message;
};

enum class ReadState
{
    more, // the peer may send more
    complete, // the peer shut down its side: the message is whole
    failed // an error, or more than any real list of paths
};

/** Appends what the non-blocking connection holds now. */
ReadState readAvailable (int fd, std::string& message)
{
    char buffer[4096];
    for (;;)
    {
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN only means the connection is drained for now; what was read stays in `message`
        // until the next poll.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? ReadState::more : ReadState::failed;
        if (n == 0)
            return ReadState::complete;
        message.append (buffer, (size_t) n);
        // Tested after the append, so a message can pass the limit by at most one 4096-byte buffer
        // before it fails.
        if (message.size() > maxMessageBytes)
            return ReadState::failed;
    }
}

/** The next waiting connection, non-blocking, when it comes from this user; else -1. */
int acceptFromUser (int listenFd)
{
    // Must be non-blocking: `readAvailable` reads until the socket has nothing left, and a
    // blocking one would stall the listener thread on a single client.
    const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0)
        return -1;
    ucred peer {};
    socklen_t length = sizeof (peer);
    if (getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid())
        return connection;
    ::close (connection);
    return -1;
}

int connectTo (const sockaddr_un& address)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        return fd;
    ::close (fd);
    return -1;
}

} // namespace

juce::File SingleInstance::socketFor (const juce::File& libraryRoot)
{
    const auto folder = privateTempFolder();
    if (folder == juce::File())
        return {};
    // The hash is taken of the path's text, so launches meet at one socket only when they spell
    // the library root the same way.
    const auto name = "instance-" + juce::String::toHexString (libraryRoot.getFullPathName().hashCode64()) + ".sock";
    const auto socket = folder.getChildFile (name);
    sockaddr_un address;
    return toAddress (socket, address) ? socket : juce::File();
}

std::unique_ptr<SingleInstance> SingleInstance::claim (const juce::File& socket, PathsHandler onPaths)
{
    std::unique_ptr<SingleInstance> instance (new SingleInstance());
    sockaddr_un address;
    if (! toAddress (socket, address))
        return instance;

    const auto lockPath = socket.withFileExtension ("lock").getFullPathName();
    instance->lockFd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (instance->lockFd < 0)
        return instance;
    // EWOULDBLOCK means another process holds the lock, hence null; other errors return an
    // instance that does not listen. The kernel drops the lock when its holder dies, so a leftover
    // lock file blocks nobody.
    if (::flock (instance->lockFd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? nullptr : std::move (instance);

    // The lock is ours, so a socket left at the path belongs to an instance that died.
    ::unlink (address.sun_path);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return instance;
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 8) != 0
        || ::pipe2 (instance->wakePipe, O_CLOEXEC) != 0)
    {
        ::close (fd);
        return instance;
    }
    ::chmod (address.sun_path, 0600);
    // Set only once bind, listen and the pipe have all succeeded, because the destructor deletes
    // the socket file whenever this is valid. All that `run` reads must be in place before the
    // thread starts.
    instance->listenFd = fd;
    instance->socketFile = socket;
    instance->handler = std::move (onPaths);
    instance->listener = std::thread ([raw = instance.get()] { raw->run(); });
    return instance;
}

SingleInstance::~SingleInstance()
{
    // Cleared first, so paths already posted to the message thread no longer reach the handler.
    // The thread is then woken and joined before its descriptors are closed, or it could poll a
    // number that has been reused.
    alive->store (false);
    if (listener.joinable())
    {
        const char stop = 's';
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &stop, 1);
        listener.join();
    }
    for (const int fd : { listenFd, wakePipe[0], wakePipe[1] })
        if (fd >= 0)
            ::close (fd);
    // Deleted while the lock is still held; released earlier, the lock could go to a new instance
    // whose fresh socket would then be removed here.
    if (listenFd >= 0)
        socketFile.deleteFile();
    if (lockFd >= 0)
        ::close (lockFd);
}

void SingleInstance::run()
{
    std::vector<Client> clients;
    // Setting -1 marks the client for removal below and keeps its descriptor from being closed
    // twice.
    const auto closeClient = [] (Client& client) { ::close (std::exchange (client.fd, -1)); };
    for (;;)
    {
        const auto now = Clock::now();
        auto waitMs = -1; // no client: until a connection or the wake-up comes
        std::vector<pollfd> fds { { wakePipe[0], POLLIN, 0 } };
        // A full table stops accepting until a client finishes or runs out of time.
        const bool accepting = clients.size() < maxClients;
        if (accepting)
            fds.push_back ({ listenFd, POLLIN, 0 });
        // Clients start at index 2 while accepting and at 1 when the table is full. Nothing is
        // added to or erased from `clients` until the read loop is done, so client `i` matches
        // `firstClient + i`.
        const auto firstClient = fds.size();
        for (const auto& client : clients)
        {
            fds.push_back ({ client.fd, POLLIN, 0 });
            // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero waits. The nearest
            // deadline wins: with 1500 and 300 ms left, poll waits 300.
            const auto left = std::chrono::ceil<std::chrono::milliseconds> (client.deadline - now).count();
            const auto bounded = (int) std::clamp<long long> (left, 0, messageDeadlineMs);
            waitMs = waitMs < 0 ? bounded : std::min (waitMs, bounded);
        }

        if (::poll (fds.data(), (nfds_t) fds.size(), waitMs) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0)
            break;

        for (size_t i = 0; i < clients.size(); ++i)
        {
            auto& client = clients[i];
            // A hang-up or error also sets `revents`; the read then tells which state the client
            // is in.
            if (fds[firstClient + i].revents == 0)
                continue;
            const auto state = readAvailable (client.fd, client.message);
            if (state == ReadState::complete)
            {
                // The receipt goes out before delivery, so it confirms that the message arrived,
                // not that the handler ran.
                const char receipt = '1';
                writeAll (client.fd, &receipt, 1);
                deliver (client.message);
            }
            if (state != ReadState::more)
                closeClient (client);
        }

        const auto later = Clock::now();
        for (auto& client : clients)
            if (client.fd >= 0 && later >= client.deadline)
                closeClient (client); // dropped without a receipt
        clients.erase (
            std::remove_if (clients.begin(), clients.end(), [] (const Client& c) { return c.fd < 0; }), clients.end());

        // `accepting` must be tested first, since with a full table `fds[1]` is a client. One
        // connection is taken per pass; others keep the socket readable for the next.
        if (accepting && (fds[1].revents & POLLIN) != 0)
            if (const int connection = acceptFromUser (listenFd); connection >= 0)
                clients.push_back ({ connection, later + std::chrono::milliseconds (messageDeadlineMs), {} });
    }
    for (auto& client : clients)
        closeClient (client);
}

// Splits the message at its NUL bytes and keeps absolute paths only. From "/a", NUL, "b", NUL,
// "/c" it keeps "/a", drops "b" as relative and ignores "/c", which has no closing NUL.
void SingleInstance::deliver (const std::string& message)
{
    juce::StringArray paths;
    size_t start = 0;
    for (auto end = message.find ('\0'); end != std::string::npos; end = message.find ('\0', start))
    {
        auto path = juce::String::fromUTF8 (message.data() + start, (int) (end - start));
        if (path.startsWithChar ('/'))
            paths.add (std::move (path));
        start = end + 1;
    }

    // The posted call owns copies of the token, handler and paths, so it never touches this
    // object, which may be gone by then.
    if (! paths.isEmpty())
        juce::MessageManager::callAsync (
            [token = alive, onPaths = handler, paths]
            {
                if (token->load())
                    onPaths (paths);
            });
}

bool SingleInstance::handOver (const juce::File& socket, const juce::StringArray& absolutePaths)
{
    sockaddr_un address;
    if (! toAddress (socket, address))
        return false;

    std::string message;
    for (const auto& path : absolutePaths)
    {
        message += path.toStdString();
        message += '\0';
    }

    // The running instance may hold the lock a moment before it listens.
    for (int attempt = 0; attempt < 60; ++attempt)
    {
        const int fd = connectTo (address);
        if (fd < 0)
        {
            // Only a failed connection is retried, 60 times at 50 ms, about three seconds; once
            // connected, a single exchange decides.
            juce::Thread::sleep (50);
            continue;
        }
        // Keeps a stuck peer from holding the message thread for long. Five seconds outlasts the
        // listener's two-second deadline.
        setTimeout (fd, SO_RCVTIMEO, 5);
        setTimeout (fd, SO_SNDTIMEO, 5);
        char receipt = 0;
        // Shutting the writing half is what makes the listener read end-of-stream and call the
        // message complete; the reading half stays open for the receipt.
        const bool sent = writeAll (fd, message.data(), message.size()) && ::shutdown (fd, SHUT_WR) == 0
            && ::recv (fd, &receipt, 1, 0) == 1;
        ::close (fd);
        return sent && receipt == '1';
    }
    return false;
}

} // namespace orvanthe
