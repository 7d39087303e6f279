/*
 * Carries SIGTERM out of signal context: `onSignal` writes a byte to a pipe, and `watch`, blocked
 * on the other end, posts the callback to the message thread. Pipe and thread exist before the
 * handler is installed, and the destructor removes the handler before stopping them.
 */
#include "app/TerminationSignal.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvanthe
{
namespace
{

constexpr char terminateByte = 't';
constexpr char stopByte = 's';

std::atomic<int> signalWriteFd { -1 };

void onSignal (int)
{
    // The write may change errno under the code that the signal interrupted.
    const int savedErrno = errno;
    if (const int fd = signalWriteFd.load(); fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, &terminateByte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignal::TerminationSignal (std::function<void()> onTerminate)
    : callback (std::move (onTerminate))
{
    // Without a pipe no handler is installed, and the destructor finds no thread to stop.
    if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return;
    // A burst of signals must never block the handler; extra bytes are simply dropped.
    ::fcntl (pipeFds[1], F_SETFL, O_NONBLOCK);
    signalWriteFd.store (pipeFds[1]);
    watcher = std::thread ([this] { watch(); });

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (! watcher.joinable())
        return;
    ::signal (SIGTERM, SIG_DFL);
    // Withdrawn before the pipe closes, since its number could be reused.
    signalWriteFd.store (-1);
    // Blocking write: the stop byte must arrive even if the pipe is full of signal bytes.
    ::fcntl (pipeFds[1], F_SETFL, 0);
    [[maybe_unused]] const auto written = ::write (pipeFds[1], &stopByte, 1);
    watcher.join();
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
}

void TerminationSignal::watch()
{
    for (;;)
    {
        char byte = 0;
        const auto n = ::read (pipeFds[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == stopByte)
            return;
        // One call per byte, so repeated signals can run the callback repeatedly.
        juce::MessageManager::callAsync (callback);
    }
}

} // namespace orvanthe
