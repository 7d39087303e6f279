/*
 * Starts a child with posix_spawn, collects its output through a pipe and reaps it. A caller
 * starts it, then alternates isRunning and read, and reads on after the end until the pipe is
 * empty. The process id and the pipe have separate lifetimes: isRunning and kill end the first,
 * read and the destructor close the second, and -1 marks either as gone.
 */
#include "links/Subprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvanthe::links
{
namespace
{
// posix_spawn does no PATH search, so it is done here, in the child's PATH and not ours. Relative
// folders are skipped because their meaning depends on the working directory; an empty result
// means not found.
juce::String resolveProgram (const juce::String& program, const juce::StringArray& environment)
{
    if (program.containsChar ('/'))
        return program;

    for (const auto& entry : environment)
        if (entry.startsWith ("PATH="))
            for (const auto& folder : juce::StringArray::fromTokens (entry.substring (5), ":", {}))
                if (folder.startsWithChar ('/'))
                {
                    const juce::File candidate = juce::File (folder).getChildFile (program);
                    if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                        return candidate.getFullPathName();
                }
    return {};
}

// Owns the attribute and file-action records of one posix_spawn call.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};

    SpawnSetup()
    {
        posix_spawn_file_actions_init (&actions);
        posix_spawnattr_init (&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
    }
};
} // namespace

Subprocess::~Subprocess()
{
    if (pid > 0)
        kill();
    closePipe();
}

bool Subprocess::start (const juce::StringArray& command, const juce::StringArray& environment)
{
    jassert (pid < 0);
    const auto program = command.isEmpty() ? juce::String() : resolveProgram (command[0], environment);
    if (program.isEmpty())
        return false;

    // Close-on-exec keeps both ends out of children started elsewhere meanwhile. Only the read end
    // is made non-blocking, so the child's own writes still wait for room.
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;
    ::fcntl (fds[0], F_SETFL, ::fcntl (fds[0], F_GETFL) | O_NONBLOCK);

    // The actions run in the child in this order: descriptor 1 and 2 must be made from the write
    // end before everything from 3 up is closed.
    SpawnSetup setup;
    posix_spawn_file_actions_addopen (&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&setup.actions, fds[1], 1);
    posix_spawn_file_actions_adddup2 (&setup.actions, fds[1], 2);
    // Descriptors opened elsewhere in the program (sockets, files) may lack close-on-exec.
    posix_spawn_file_actions_addclosefrom_np (&setup.actions, 3);

    // Blocked and ignored signals are inherited across exec. An empty mask and default handlers
    // let the child react normally even if our process ignores SIGPIPE, for example.
    sigset_t none, defaults;
    sigemptyset (&none);
    sigemptyset (&defaults);
    for (int signal : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD })
        sigaddset (&defaults, signal);
    posix_spawnattr_setsigmask (&setup.attributes, &none);
    posix_spawnattr_setsigdefault (&setup.attributes, &defaults);
    // Group 0 makes the child's process id the group id as well, which kill relies on.
    posix_spawnattr_setpgroup (&setup.attributes, 0);
    posix_spawnattr_setflags (
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> strings;
    for (const auto& s : command)
        strings.push_back (s.toStdString());
    strings[0] = program.toStdString();
    const size_t argumentCount = strings.size();
    for (const auto& s : environment)
        strings.push_back (s.toStdString());

    // Pointers are taken only after the last push_back, since a growing vector moves its strings.
    // The first argumentCount strings go to argv and the rest to envp, each ended by a null
    // pointer.
    std::vector<char*> argv, envp;
    for (size_t i = 0; i < strings.size(); ++i)
        (i < argumentCount ? argv : envp).push_back (strings[i].data());
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    pid_t child = -1;
    const int result = ::posix_spawn (&child, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
    ::close (fds[1]);
    // Our copy of the write end is closed by now; while it was open, read could never see the end
    // of the pipe.
    if (result != 0)
    {
        ::close (fds[0]);
        return false;
    }
    pid = child;
    pipeFd = fds[0];
    code = 0;
    return true;
}

size_t Subprocess::read (std::string& out, size_t maxBytes, int timeoutMs)
{
    // Sleeping for the timeout keeps a polling loop from spinning when a child has closed its
    // output but still runs.
    if (pipeFd < 0)
    {
        if (timeoutMs > 0)
            juce::Thread::sleep (timeoutMs);
        return 0;
    }

    pollfd entry { pipeFd, POLLIN, 0 };
    if (::poll (&entry, 1, timeoutMs) <= 0)
        return 0;

    // The string grows to make room and is cut back to what came: with 100 bytes held and 10 read
    // it goes to 4196, then 110, for a maxBytes of 4096.
    const size_t before = out.size();
    out.resize (before + maxBytes);
    const ssize_t n = ::read (pipeFd, out.data() + before, maxBytes);
    out.resize (before + (size_t) std::max<ssize_t> (n, 0));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        closePipe(); // every writer is gone
    return (size_t) std::max<ssize_t> (n, 0);
}

bool Subprocess::isRunning()
{
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid (pid, &status, WNOHANG);
    if (r == 0)
        return true;
    // The id is forgotten once the child is reaped, because the system may give it to another
    // process that kill would then hit.
    code = (r == pid && WIFEXITED (status)) ? WEXITSTATUS (status) : 0;
    pid = -1;
    return false;
}

void Subprocess::kill()
{
    if (pid <= 0)
        return;
    ::killpg (pid, SIGKILL);
    // Waiting reaps the child. The pipe stays open, so output already written can still be read.
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    code = 0;
    pid = -1;
}

void Subprocess::closePipe()
{
    if (pipeFd >= 0)
        ::close (pipeFd);
    pipeFd = -1;
}

juce::StringArray childEnvironment (const juce::String& path)
{
    juce::StringArray result;
    // Only "PATH=" itself is dropped, not names such as "PATHEXT=", and a single new entry is
    // added at the end.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const auto text = juce::String::fromUTF8 (*entry);
        if (! text.startsWith ("PATH="))
            result.add (text);
    }
    result.add ("PATH=" + path);
    return result;
}

} // namespace orvanthe::links
