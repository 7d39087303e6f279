#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace orvanthe
{

/** Records what the computer is playing into a temporary WAV file (32-bit float, named
    "Orvanthe-Recording-<uuid>.wav" in the private temporary folder), skipping the silence
    before the first sound, and keeps a coarse level history for the live display.

    Stands in for a process tap of the system output: it records the monitor of the sound
    server's default output (PulseAudio, or PipeWire's PulseAudio service) through libpulse.
    A monitor hears everything that output plays, this program included, so the program keeps
    itself silent while recording; output that another device plays is not heard, and a change
    of the default output during a recording is not followed.

    Threads:
    - message thread: start, stop, cancel, the destructor.
    - capture thread (the sound server client's own thread, or a test driving a Source):
      the block handler, which neither allocates nor touches a file.
    - "recorder disk writer": the disk writes.
    - message thread or any thread, as marked: the read-outs. They read atomics, and level
      columns published by their count after their values, so they never wait.
    stop and cancel end the capture thread's calls before they return. */
class SystemAudioRecorder
{
public:
    /** Where the sound comes from. The default reads the sound server; tests give their own. */
    class Source
    {
    public:
        /** Interleaved float frames; `channels` samples per frame. [[ capture_thread ]] */
        using BlockHandler = std::function<void (const float* interleaved, int frames, int channels)>;

        virtual ~Source() = default;
        /** Gets ready and reports the sound's rate and channel count, leaving them as they are
            when it cannot tell. "" or a sentence for the user. [[ message_thread ]] */
        virtual juce::String open (double& sampleRate, int& channels) = 0;
        /** Starts calling `handler` with the sound. "" or a sentence. [[ message_thread ]] */
        virtual juce::String start (BlockHandler handler) = 0;
        /** Stops and releases what open made; no handler call runs once it returns.
            Harmless when nothing is open. [[ message_thread ]] */
        virtual void close() = 0;
    };

    /** Records from the sound server named by PULSE_SERVER, or the user's default one; never
        starts a server. */
    SystemAudioRecorder();
    explicit SystemAudioRecorder (std::unique_ptr<Source> source);
    /** As cancel. [[ message_thread ]] */
    ~SystemAudioRecorder();
    SystemAudioRecorder (const SystemAudioRecorder&) = delete;
    SystemAudioRecorder& operator= (const SystemAudioRecorder&) = delete;

    /** Starts recording: "" on success (also when a recording already runs), else a sentence
        for the user. [[ message_thread ]] */
    juce::String start();
    /** Ends a running recording and returns its finished file; no file when idle. [[ message_thread ]] */
    juce::File stop();
    /** Ends any recording and deletes its file; when idle, deletes a file still at the last
        recording's path. [[ message_thread ]] */
    void cancel();

    /** From a successful start until stop or cancel. [[ any_thread ]] */
    bool isRecording() const;
    /** A sample louder than 0.004 has arrived in the current recording. [[ any_thread ]] */
    bool hasAudio() const;
    /** Seconds written to the file so far. [[ message_thread ]] */
    double elapsedSeconds() const;
    /** The largest magnitude of the most recently written block (may exceed 1). [[ any_thread ]] */
    float peakLevel() const;
    /** The newest min(count, finished) level columns, oldest first: each column's lowest and
        highest mono sample value over about 43 ms. Both vectors are resized to that number.
        [[ message_thread ]] */
    void recentColumns (int count, std::vector<float>& minima, std::vector<float>& maxima) const;
    /** "" while every frame that arrived reached the file, else a sentence for the user: frames
        were lost to a full writer queue or a failed disk write. Kept after stop until the next
        start. [[ any_thread ]] */
    juce::String damageMessage() const;

    /** Frames handled at most per slice; longer blocks are cut into slices. */
    static constexpr int sliceFrames = 8192;
    /** Recording ends at this length; later blocks are dropped. */
    static constexpr double maxSeconds = 1200.0;
    /** Level columns kept: 27970 × 43 ms covers the longest recording. */
    static constexpr int maxColumns = 27970;

    /** True when a sound server answers and has a default output whose sound can be recorded;
        opens libpulse (engine/PulseLibrary.h), and is false without it. Waits for the server at
        most a few seconds. [[ any_thread ]] */
    static bool captureAvailable();

    /** Frames per level column at a sample rate: max(256, 43 ms). */
    static int framesPerColumn (double sampleRate);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace orvanthe
