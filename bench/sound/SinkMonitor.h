#pragma once

#include "bench/sound/SinkRecording.h"
#include "tests/support/PrivatePulseServer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

struct pa_simple;

namespace orvanthe::bench
{

/** The sound benches' private PulseAudio server (`PrivatePulseServer`, a 48 kHz null sink as the
    default output), whose null sink it reads through the monitor in fragments of 2 ms on a thread
    of its own. It notes when the first loud sample (above -40 dB, or the level `arm` was given)
    after `arm` was played, the longest silence before it, and the silent fragments after it.

    "Played" is when the fragment holding the sample reached this process, less the frames after
    the sample in it: the moment the sink rendered it, give or take the hand-over of a fragment. A
    sound card would sound it the sink's latency later (`sinkLatency`), which the sink chooses
    from what its streams ask for.

    It also records what the sink plays, sample by sample, from `startRecording` to `stopRecording`.

    Threads: every member function belongs to the thread that made the monitor (the bench's); the
    reading thread only writes the atomics and, under `recordingLock`, appends to the recording. */
class SinkMonitor
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int sinkRate = 48000;

    SinkMonitor();
    ~SinkMonitor();
    SinkMonitor (const SinkMonitor&) = delete;
    SinkMonitor& operator= (const SinkMonitor&) = delete;

    /** The run's one server and monitor, made by the first bench that asks. */
    static SinkMonitor& shared();
    /** Stops them; main calls it before JUCE shuts down. */
    static void releaseShared();

    /** Why there is no server or monitor, or nothing when both run. */
    const juce::String& failure() const { return why; }

    /** Forgets the last sound; the next sample above `level` counts. */
    void arm (float level = loud);

    /** When the first sample since `arm` above its level was played, or nothing yet. */
    Clock::time_point heard() const { return heardAt.load(); }

    /** The longest run of silence (every sample below -40 dB) between `arm` and `heard`, in
        seconds: a hole between the sound before and the sound awaited. */
    double holeBeforeHeard() const { return hole.load(); }

    /** Silent fragments within `listenSeconds` of that first sound: gaps in a steady tone. */
    int gapsAfterHeard() const { return gaps.load(); }

    /** Whether the last `seconds` of what the sink played were silent. */
    bool silentFor (double seconds) const;

    /** The latency the sink is configured for now, in seconds (from `pactl`), or -1. */
    double sinkLatency() const;

    /** Starts a recording of what the sink plays from now on, with room for `seconds` of it. */
    void startRecording (double seconds);
    /** Ends the recording and hands it over. */
    SinkRecording stopRecording();

    static constexpr double listenSeconds = 0.5;
    static constexpr float loud = SinkRecording::loud;

private:
    test::PrivatePulseServer server { { sinkRate, 2, true } };
    juce::String why;
    pa_simple* stream = nullptr;
    std::thread reader;
    std::atomic<bool> stopping { false }, armed { false };
    std::atomic<float> armedLevel { loud };
    std::atomic<int> arming { 0 }; // counts the calls to `arm`, so that the reader starts over
    std::atomic<Clock::time_point> heardAt {}, lastLoud {};
    std::atomic<double> hole { 0.0 };
    std::atomic<int> gaps { 0 };
    std::mutex recordingLock;
    bool recordingOn = false; // recordingLock
    SinkRecording recording { sinkRate }; // recordingLock

    void run();
};

/** Runs the bench's iterations, each one `round` that returns the seconds from the press to the
    first sound, or a negative value when nothing was heard within `patienceSeconds`. Reports the
    median, least and most in ms, the rounds missed and the machine's load average. */
void timeRounds (benchmark::State& state, const std::function<double()>& round, double patienceSeconds);

/** Runs JUCE's message loop until `done` or `timeoutMs` have passed. */
void waitOnMessageLoop (const std::function<bool()>& done, int timeoutMs);

/** The machine's load average over the last minute. */
double loadAverage();

} // namespace orvanthe::bench
