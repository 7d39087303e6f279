#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace orvanthe
{

/** The one process-wide owner of the audio output device: JUCE's ALSA device "default", two
    outputs, no inputs, opened on first use. The engine and the tone player register their device
    callbacks with `deviceManager`, so both sound through one device and one device thread.

    Following the system's default output needs no listener of our own on Linux: the "default"
    device goes through the sound server, which moves the stream when the user picks another
    output. The device manager's own change messages still reopen the default device when it has
    gone away.

    Threads: every member function and `deviceManager` itself belong to the message thread; the
    callbacks registered with `deviceManager` run on the device thread. */
class AudioOutput : public juce::ChangeListener
{
public:
    AudioOutput() = default;
    ~AudioOutput() override;

    /** The instance, created on first use and destroyed at program exit. [[ message_thread ]] */
    static AudioOutput& shared();

    /** Opens the shared instance's device once; returns whether a device is open. A failure is
        retried by the next call. [[ message_thread ]] */
    static bool ensureStarted();

    /** `ensureStarted` for this instance. [[ message_thread ]] */
    bool start();

    /** Closes the device and stops following device changes. [[ message_thread ]] */
    void shutdown();

    /** Reopens the type's default output device when another one, or none, is open.
        [[ message_thread ]] */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager deviceManager;

private:
    bool started = false;
    bool listening = false;
    // A failed reopen sends a change message of its own; reopening again on that one would retry
    // forever, so it is skipped.
    bool skipOwnChange = false;

    JUCE_DECLARE_NON_COPYABLE (AudioOutput)
};

} // namespace orvanthe
