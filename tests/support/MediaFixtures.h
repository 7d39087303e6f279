#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace orvanthe::test
{

/** True when an executable of that name is on the PATH. */
bool hasTool (const juce::String& name);

/** Runs a program from an argument list (no shell) and waits for it; true when it exits with 0.
    What the program printed goes to `output` when given. */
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
