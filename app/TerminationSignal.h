#pragma once

#include <functional>
#include <thread>

namespace orvanthe
{

/** Turns SIGTERM (a log-out, a system shutdown, `kill`) into a call on the message thread, so the
    program quits through its normal path and saves the library, instead of dying mid-run.
    The signal handler only writes one byte to a pipe; a watcher thread reads it and posts the call.

    Threads: construction and destruction on the message thread; the signal handler on whichever
    thread the signal lands; the watcher thread in between. They share only the pipe, whose write
    end the handler reads from an atomic. One instance at a time. */
class TerminationSignal
{
public:
    /** Installs the handler; `onTerminate` runs on the message thread. [[ message_thread ]] */
    explicit TerminationSignal (std::function<void()> onTerminate);

    /** Restores the default disposition and stops the watcher. [[ message_thread ]] */
    ~TerminationSignal();

private:
    void watch();

    std::function<void()> callback;
    int pipeFds[2] { -1, -1 };
    std::thread watcher;
};

} // namespace orvanthe
