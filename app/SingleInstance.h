#pragma once

#include <atomic>
#include <functional>
#include <juce_core/juce_core.h>
#include <memory>
#include <thread>

namespace orvanthe
{

/** Keeps one running program per library and lets a second launch hand its files over.
    JUCE's own hand-over does nothing on Linux, so this stands in for it: the running instance
    holds an exclusive lock file and listens on a Unix socket in the user's private temporary
    folder; a second launch finds the lock taken, sends its files as absolute paths, each ended by
    a NUL byte (so any name survives), waits for a one-byte receipt and exits. A connection from
    another user is refused, checked on the peer's credentials. Connections are served side by
    side, each given `messageDeadlineMs` for its whole message: a client that stalls or dribbles
    bytes is dropped without a receipt and never holds up a real launch.

    Threads: `claim`, the destructor and `handOver` run on the message thread; the listener thread
    accepts connections and posts what it receives to the message thread, where the handler runs.
    Shared between them: the socket descriptors (set before the thread starts, closed after it
    joined) and the wake pipe. */
class SingleInstance
{
public:
    /** Receives the absolute paths a second launch sent. [[ message_thread ]] */
    using PathsHandler = std::function<void (const juce::StringArray&)>;

    /** How long one connection may take to send its whole message. */
    static constexpr int messageDeadlineMs = 2000;

    /** The socket of the instance that runs on the library at `libraryRoot`; an empty File when
        the user's private temporary folder is refused or the name would not fit a socket address. */
    static juce::File socketFor (const juce::File& libraryRoot);

    /** Makes this process the running instance for `socket`. Null when another process already is
        one; then `handOver` reaches it. When the socket cannot be set up at all (no private folder),
        the program runs on alone and the result listens nowhere. [[ message_thread ]] */
    static std::unique_ptr<SingleInstance> claim (const juce::File& socket, PathsHandler onPaths);

    /** Sends the files' absolute paths to the instance listening at `socket`, retrying for a few
        seconds while it starts up; true once it confirmed receipt. [[ message_thread ]] */
    static bool handOver (const juce::File& socket, const juce::StringArray& absolutePaths);

    ~SingleInstance();

    bool isListening() const { return listenFd >= 0; }

private:
    SingleInstance() = default;
    void run();
    void deliver (const std::string& message);

    int lockFd = -1;
    int listenFd = -1;
    int wakePipe[2] { -1, -1 };
    juce::File socketFile;
    PathsHandler handler;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::thread listener;
};

} // namespace orvanthe
