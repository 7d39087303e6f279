#include "app/SingleInstance.h"

#include "tests/support/TestFiles.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

/** Collects what the running instance receives, on the message thread. */
struct Received
{
    std::vector<juce::StringArray> batches;

    SingleInstance::PathsHandler handler()
    {
        return [this] (const juce::StringArray& paths) { batches.push_back (paths); };
    }

    bool waitForBatches (size_t count)
    {
        for (int i = 0; i < 1000 && batches.size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return batches.size() >= count;
    }
};

sockaddr_un addressOf (const juce::File& socket)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = socket.getFullPathName().toStdString();
    std::copy (path.begin(), path.end(), address.sun_path);
    return address;
}

/** A same-user client that sends a path one byte every 200 ms and never finishes its message.
    True when the listener closed the connection without a receipt; false when it answered, or
    still held the connection after `limitMs` (a bound against a hang only). */
bool dribbleUntilDropped (const juce::File& socket, int limitMs = 30000)
{
    const auto address = addressOf (socket);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return false;
    }
    const std::string message ("/music/slow.wav", sizeof ("/music/slow.wav"));
    bool dropped = false;
    for (int waited = 0, i = 0; waited < limitMs; waited += 200, ++i)
    {
        const bool sent = ::send (fd, &message[(size_t) i % message.size()], 1, MSG_NOSIGNAL) == 1;
        pollfd readable { fd, POLLIN, 0 };
        if (! sent || ::poll (&readable, 1, 200) > 0)
        {
            char receipt = 0;
            dropped = ::recv (fd, &receipt, 1, MSG_DONTWAIT) <= 0;
            break;
        }
    }
    ::close (fd);
    return dropped;
}

TEST (SingleInstance, ASecondLaunchHandsItsPathsToTheFirst)
{
    test::TempFolder temp;
    const auto socket = temp / "instance.sock";
    Received received;
    auto first = SingleInstance::claim (socket, received.handler());
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isListening());

    EXPECT_EQ (SingleInstance::claim (socket, {}), nullptr);

    const juce::StringArray paths { "/music/plain.wav", "/music/two words.mp3", "/music/it's \"quoted\".flac",
        "/music/tab\there.wav", "/music/line\nbreak.wav", juce::CharPointer_UTF8 ("/music/\xc3\xa9t\xc3\xa9.aiff") };
    ASSERT_TRUE (SingleInstance::handOver (socket, paths));
    ASSERT_TRUE (received.waitForBatches (1));
    EXPECT_EQ (received.batches[0], paths);

    // Once the first instance is gone its place is free again, stale socket file or not.
    first = nullptr;
    EXPECT_FALSE (SingleInstance::handOver (juce::File(), paths));
    auto next = SingleInstance::claim (socket, received.handler());
    ASSERT_NE (next, nullptr);
    EXPECT_TRUE (next->isListening());
}

TEST (SingleInstance, ClientsThatDribbleAreDroppedAndHoldNoOneUp)
{
    test::TempFolder temp;
    const auto socket = temp / "instance.sock";
    Received received;
    auto first = SingleInstance::claim (socket, received.handler());
    ASSERT_NE (first, nullptr);

    // Each byte comes well within any per-read limit; only a limit on the whole message ends them.
    auto slow = std::async (std::launch::async, [&] { return dribbleUntilDropped (socket); });
    auto slower = std::async (std::launch::async, [&] { return dribbleUntilDropped (socket); });
    juce::Thread::sleep (300);

    ASSERT_TRUE (SingleInstance::handOver (socket, { "/music/real.wav" }));
    ASSERT_TRUE (received.waitForBatches (1));
    EXPECT_TRUE (slow.get());
    EXPECT_TRUE (slower.get());
    // Whatever a dropped client sent would have been posted before its connection closed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (received.batches, (std::vector<juce::StringArray> { { "/music/real.wav" } }));
}

TEST (SingleInstance, AHandOverNobodyAnswersFails)
{
    test::TempFolder temp;
    const auto socket = temp / "instance.sock";
    // Listens but never accepts, like a program that hangs.
    const auto address = addressOf (socket);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (fd, 4), 0);
    EXPECT_FALSE (SingleInstance::handOver (socket, { "/music/unanswered.wav" }));
    ::close (fd);
}

TEST (SingleInstance, RefusesAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";

    test::TempFolder temp;
    const auto socket = temp / "instance.sock";
    Received received;
    auto first = SingleInstance::claim (socket, received.handler());
    ASSERT_NE (first, nullptr);
    // Let the file permissions admit anyone, so only the peer check can refuse.
    ::chmod (temp.path().getFullPathName().toRawUTF8(), 0755);
    ::chmod (socket.getFullPathName().toRawUTF8(), 0666);

    const auto address = addressOf (socket);

    const pid_t child = ::fork();
    if (child == 0)
    {
        // Only plain system calls in the child of a threaded process.
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (2);
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
            ::_exit (3);
        const char message[] = "/etc/passwd";
        [[maybe_unused]] const auto sent = ::send (fd, message, sizeof (message), MSG_NOSIGNAL);
        ::shutdown (fd, SHUT_WR);
        char receipt = 0;
        ::_exit (::read (fd, &receipt, 1) == 1 ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "2: no setuid, 3: no connection, 4: the instance answered";

    ASSERT_TRUE (SingleInstance::handOver (socket, { "/music/mine.wav" }));
    ASSERT_TRUE (received.waitForBatches (1));
    EXPECT_EQ (received.batches[0], juce::StringArray ({ "/music/mine.wav" }));
}

} // namespace
} // namespace orvanthe
