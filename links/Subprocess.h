#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

namespace orvanthe::links
{

/** One child process with its standard output and standard error in one pipe.

    Stands in for juce::ChildProcess, which blocks on reads, cannot put the child in a process
    group of its own and passes on the whole environment of this process. Started with
    posix_spawn: the child leads a new process group, so killing it also kills what it started
    (ffmpeg, the JavaScript runtime); it gets exactly the environment given, standard input from
    /dev/null, and no other descriptor of ours (every descriptor above 2 is closed in the child).
    The pipe is read without blocking, with poll. It cannot give the child a terminal, separate
    its two output streams or write to its input.

    Threads: an instance belongs to the one thread that made it (a worker); it is not shared. */
class Subprocess
{
public:
    Subprocess() = default;
    /** Kills the process group when the child still runs, and reaps the child. */
    ~Subprocess();
    Subprocess (const Subprocess&) = delete;
    Subprocess& operator= (const Subprocess&) = delete;

    /** Starts `command` (the program, then its arguments) with `environment` ("NAME=value"
        entries). A program without "/" is looked up in the PATH of `environment`. False when
        nothing could be started, also when the file is no program the system can execute. */
    bool start (const juce::StringArray& command, const juce::StringArray& environment);

    /** Waits at most `timeoutMs` for output and appends up to `maxBytes` bytes of it to `out`.
        Returns the number of bytes read: 0 when nothing came in time or the pipe is closed. */
    size_t read (std::string& out, size_t maxBytes, int timeoutMs);

    /** False once the child has ended; reaps it then. */
    bool isRunning();

    /** Sends SIGKILL to the child's whole process group and waits for the child to end. */
    void kill();

    /** The exit code of a child that exited on its own; 0 while it runs or when a signal ended it. */
    int exitCode() const { return code; }

private:
    pid_t pid = -1;
    int pipeFd = -1;
    int code = 0;

    void closePipe();
};

/** The environment children get: this process's environment with PATH replaced by `path`.
    Reads the process environment, so call it where nothing else may change it. */
juce::StringArray childEnvironment (const juce::String& path);

} // namespace orvanthe::links
