#pragma once

#include "engine/AudioOutput.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace orvanthe
{

/** A sine tone at the pitch of a held key of the reference keyboard, sounded through the shared
    output device (AudioOutput) beside the track.

    Threads: the message thread calls every public member function except the device callbacks,
    and alone registers and removes the callback (`registered`). The device thread runs
    audioDeviceIOCallbackWithContext, which only tries `lock` and plays silence for a block when it
    is busy; audioDeviceAboutToStart waits for it. `lock` guards phase, frequency, targetLevel,
    level, sampleRate and noteLevel. */
class TonePlayer : public juce::AudioIODeviceCallback, public AudioOutput::User
{
public:
    TonePlayer();
    ~TonePlayer() override;

    /** Registers with the shared output, so that the first note sounds without delay (unless the
        output has rested since: the tone needs the device only while a note sounds).
        [[ message_thread ]] */
    void prepare();

    /** Cuts the tone at once (no fade) and removes the callback from the device.
        [[ message_thread ]] */
    void stop();

    /** Starts or changes the note; the phase runs on, so the wave continues without a click.
        [[ message_thread ]] */
    void noteOn (int midiNote);

    /** Fades the tone out with the 15 ms time constant. [[ message_thread ]] */
    void noteOff();

    /** The level of new notes, clamped to [0.08, 1]; also the sounding note's. [[ message_thread ]] */
    void setLevel (double newLevel);

    /** The level a new note starts toward; a vertical drag starts from it. [[ message_thread ]] */
    double noteOnLevel() const;

    /** While a note is held. [[ message_thread ]] */
    bool needsDevice() const override;

    /** [[ audio_thread ]] */
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputChannels, float* const* outputs,
        int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context) override;

    /** [[ audio_thread ]] (or the message thread while registering) */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;

    void audioDeviceStopped() override { }

private:
    void registerWithOutput();

    mutable juce::SpinLock lock;
    double phase = 0; // radians, kept in [0, 2π]
    double frequency = 440; // Hz
    double targetLevel = 0; // where the envelope moves; 0 is silence
    double level = 0; // the envelope now
    double sampleRate = 44100; // the device's
    double noteLevel = 0.6; // the level a new note starts toward

    bool registered = false; // message thread only

    JUCE_DECLARE_NON_COPYABLE (TonePlayer)
};

} // namespace orvanthe
