#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>
#include <vector>

namespace orvanthe
{

/** The one process-wide owner of the audio output device: JUCE's ALSA device "default", two
    outputs, no inputs, opened on first use. The engine and the tone player register their device
    callbacks with `deviceManager`, so both sound through one device and one device thread.

    Following the system's default output needs no listener of our own on Linux: the "default"
    device goes through the sound server, which moves the stream when the user picks another
    output. The device manager's own change messages still reopen the default device when it has
    gone away.

    An open device is fed silence while nothing sounds, which keeps the device thread and the sound
    server's client thread busy (about 2 % of a core). So the device rests: once no user (the
    engine, the tone player) has needed it for `restSeconds`, it is closed, and the next `start`
    opens it again as it was (`restartLastAudioDevice`, no device scan). Opened again, the device
    holds as much silence queued ahead of new sound as a running one (JUCE's ALSA device fills its
    buffer while it opens), so a Play after a rest pays only the opening itself, about 15 ms: the
    rest comes soon after a pause.
    A device closes no sooner than `restSeconds` after its opening, its last need or a change of
    the device. Closing a stream of the sound server that fresh was measured to hold the message
    thread under 20 ms, after plays of 0.2 s and of 3 s, on a loaded machine.

    Threads: every member function and `deviceManager` itself belong to the message thread; the
    callbacks registered with `deviceManager` run on the device thread. */
class AudioOutput : public juce::ChangeListener, private juce::Timer
{
public:
    /** A part that sounds through the device. While one needs it, the device does not rest. */
    struct User
    {
        virtual ~User() = default;
        /** [[ message_thread ]] */
        virtual bool needsDevice() const = 0;
    };

    /** How long the device stays open with no user needing it. */
    static constexpr double restSeconds = 2.0;

    AudioOutput() = default;
    ~AudioOutput() override;

    /** The instance, created on first use and destroyed at program exit. [[ message_thread ]] */
    static AudioOutput& shared();

    /** Opens the shared instance's device once, and again after a rest; returns whether a device
        is open. A failure is retried by the next call. [[ message_thread ]] */
    static bool ensureStarted();

    /** `ensureStarted` for this instance; a call counts as a need of the device. [[ message_thread ]] */
    bool start();

    /** A user registers for its lifetime and leaves before it is destroyed. [[ message_thread ]] */
    void addUser (User& user);
    void removeUser (User& user);

    /** Closes the open device when no user has needed it in any call of the last `restSeconds`
        (`nowSeconds` on any steady clock), nor has a start or a change of the device come in
        between. A timer calls it four times a second while a device is open and has not rested;
        tests and benches call it with times of their own. [[ message_thread ]] */
    void restIfUnused (double nowSeconds);

    bool isResting() const { return resting; } // [[ message_thread ]]

    /** Closes the device and stops following device changes. [[ message_thread ]] */
    void shutdown();

    /** Reopens the type's default output device when another one, or none, is open.
        [[ message_thread ]] */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager deviceManager;

private:
    void timerCallback() override;
    /** The type's default output device, or nothing when it has none. */
    std::optional<juce::String> defaultOutputName() const;
    /** Opens the device again after a rest: the one that rested while it is still the default,
        else (or when that fails) the default as at the first start. It rests on when nothing
        opens, so the next start retries. */
    void wake();

    bool started = false;
    bool listening = false;
    // A failed reopen sends a change message of its own; reopening again on that one would retry
    // forever, so it is skipped.
    bool skipOwnChange = false;
    bool resting = false;
    std::optional<double> unusedSince; // the first check that found no need since the last need, start or change
    std::vector<User*> users; // not owned: each removes itself before it goes

    JUCE_DECLARE_NON_COPYABLE (AudioOutput)
};

} // namespace orvanthe
