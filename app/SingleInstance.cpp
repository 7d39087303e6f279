#include "app/SingleInstance.h"

#include "model/PrivateTempFolder.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

// Far more than any real list of paths; a larger message is dropped rather than buffered.
constexpr size_t maxMessageBytes = 4u << 20;

bool toAddress (const juce::File& socket, sockaddr_un& address)
{
    const auto path = socket.getFullPathName().toStdString();
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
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
    instance->listenFd = fd;
    instance->socketFile = socket;
    instance->handler = std::move (onPaths);
    instance->listener = std::thread ([raw = instance.get()] { raw->run(); });
    return instance;
}

SingleInstance::~SingleInstance()
{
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
    if (listenFd >= 0)
        socketFile.deleteFile();
    if (lockFd >= 0)
        ::close (lockFd);
}

void SingleInstance::run()
{
    for (;;)
    {
        pollfd fds[2] { { listenFd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
        {
            serve (connection);
            ::close (connection);
        }
    }
}

void SingleInstance::serve (int connection)
{
    ucred peer {};
    socklen_t length = sizeof (peer);
    if (getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
        return;

    // A peer that stalls must not hold up the next launch for long.
    setTimeout (connection, SO_RCVTIMEO, 2);
    std::string message;
    char buffer[4096];
    for (;;)
    {
        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return;
        if (n == 0)
            break;
        message.append (buffer, (size_t) n);
        if (message.size() > maxMessageBytes)
            return;
    }

    juce::StringArray paths;
    size_t start = 0;
    for (auto end = message.find ('\0'); end != std::string::npos; end = message.find ('\0', start))
    {
        auto path = juce::String::fromUTF8 (message.data() + start, (int) (end - start));
        if (path.startsWithChar ('/'))
            paths.add (std::move (path));
        start = end + 1;
    }

    const char receipt = '1';
    writeAll (connection, &receipt, 1);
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
            juce::Thread::sleep (50);
            continue;
        }
        setTimeout (fd, SO_RCVTIMEO, 5);
        setTimeout (fd, SO_SNDTIMEO, 5);
        char receipt = 0;
        const bool sent = writeAll (fd, message.data(), message.size()) && ::shutdown (fd, SHUT_WR) == 0
            && ::recv (fd, &receipt, 1, 0) == 1;
        ::close (fd);
        return sent && receipt == '1';
    }
    return false;
}

} // namespace orvanthe
