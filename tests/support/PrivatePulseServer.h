#pragma once

#include "links/Subprocess.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <juce_core/juce_core.h>
#include <memory>

namespace orvanthe::test
{

/** A PulseAudio daemon of the test's own: a private runtime folder, socket and cookie, and,
    unless told otherwise, one null sink as the default output. While it runs, PULSE_SERVER and
    PULSE_COOKIE of this process point at it, so libpulse clients of the test reach it and no
    other server. Killed on destruction. Tests skip themselves when it cannot start here. */
class PrivatePulseServer
{
public:
    struct Options
    {
        int sampleRate = 48000;
        int channels = 2;
        bool withOutput = true; // a null sink; without it the server has no default output
    };

    explicit PrivatePulseServer (Options options);
    ~PrivatePulseServer();
    PrivatePulseServer (const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator= (const PrivatePulseServer&) = delete;

    bool isRunning() const { return running; }
    /** Why it did not start, with what the daemon said. */
    const juce::String& failure() const { return why; }

    /** Plays a sound file into the default output with paplay and waits until it has been heard. */
    bool play (const juce::File& sound) const;

private:
    TempFolder folder;
    juce::String server, cookie;
    links::Subprocess daemon;
    bool running = false;
    juce::String why;
    std::unique_ptr<ScopedEnvironmentVariable> serverVariable, cookieVariable;

    juce::StringArray environment() const;
};

} // namespace orvanthe::test
