#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace orvanthe::test
{

/** True when an executable of that name is on the PATH. */
bool hasTool (const juce::String& name);

/** How a program run by `runProcess` ended. */
struct ProcessResult
{
    bool finished = false; // it was started and ended in time
    int exitCode = -1;     // 0 also when a signal ended it
    juce::String output;   // standard output and standard error, interleaved
};

/** Runs a program from an argument list (no shell) with exactly `environment` ("NAME=value"; the
    program is looked up in its PATH) and waits at most `timeoutMs` for it; killed after that.
    Started with posix_spawn: JUCE's ChildProcess allocates between fork and exec, which can hang
    the child for good when another thread held the allocator's lock at the fork. */
ProcessResult runProcess (const juce::StringArray& command, const juce::StringArray& environment,
                          int timeoutMs = 60000);

/** This process's environment, for `runProcess`. */
juce::StringArray processEnvironment();

/** Runs a program from an argument list (no shell) in this process's environment and waits for
    it; true when it exits with 0. What the program printed goes to `output` when given. */
bool runTool (const juce::StringArray& arguments, juce::String* output = nullptr);

/** `ffmpeg -i in <extraArgs> out`, overwriting `out`. */
bool encodeWithFfmpeg (const juce::File& in, const juce::File& out, const juce::StringArray& extraArgs);

/** `sox in <extraArgs> out`, overwriting `out`. */
bool convertWithSox (const juce::File& in, const juce::File& out, const juce::StringArray& extraArgs);

} // namespace orvanthe::test

/** Skips the running test, saying why, when a command-line tool the fixtures need is missing. */
#define ORVANTHE_REQUIRE_TOOL(tool)                                                                          \
    if (::orvanthe::test::hasTool (tool))                                                                    \
    {                                                                                                        \
    }                                                                                                        \
    else                                                                                                     \
        GTEST_SKIP() << "the command-line tool '" << (tool)                                                 \
                      << "' is not installed (scripts/setup.sh installs it for the tests)"
