#pragma once

#include "FakeAudioDevice.h"
#include "engine/AudioEngine.h"

#include <functional>
#include <mutex>
#include <vector>

namespace orvanthe
{

/** What tests may see of an engine's inside: its lock and its ring positions. */
struct AudioEngineProbe
{
    static juce::SpinLock& lock (AudioEngine& engine) { return engine.lock; }

    /** No crossfade and no fade at Play and Pause, so that every frame heard is a source frame
        whole. Before load. */
    static void withoutFades (AudioEngine& engine)
    {
        engine.joinSeconds = 0.0;
        engine.edgeSeconds = 0.0;
    }

    static std::recursive_mutex& producerMutex (AudioEngine& engine) { return engine.producerMutex; }

    static juce::int64 readPos (AudioEngine& engine)
    {
        const juce::SpinLock::ScopedLockType sl (engine.lock);
        return engine.readPos;
    }

    static juce::int64 writePos (AudioEngine& engine)
    {
        const juce::SpinLock::ScopedLockType sl (engine.lock);
        return engine.writePos;
    }

    /** Runs one production step on the calling thread: a priming or a block, as the producer
        thread's next step would. */
    static void step (AudioEngine& engine) { engine.produceStep(); }

    /** Runs `hook` on the producing thread between writing a block into the ring and
        publishing it. */
    static void afterRingWrite (AudioEngine& engine, std::function<void()> hook)
    {
        const std::lock_guard<std::recursive_mutex> guard (engine.producerMutex);
        engine.afterRingWrite = std::move (hook);
    }

    /** Runs `hook` on the device thread when its first try of the engine's lock fails. */
    static void whileLockBusy (AudioEngine& engine, std::function<void()> hook)
    {
        engine.whileLockBusy = std::move (hook);
    }

    /** Runs `hook` on the producer thread each time it is about to sleep until woken. Before
        load, which starts that thread. */
    static void beforeProducerSleeps (AudioEngine& engine, std::function<void()> hook)
    {
        engine.beforeProducerSleeps = std::move (hook);
    }

    /** Whether the block the producer has just made is the last of the track. producerMutex */
    static bool producedTheLastBlock (AudioEngine& engine) { return engine.flushing && engine.flushRemaining <= 0; }

    /** Runs production steps on the calling thread until the pre-roll is queued, as the producer
        thread would have by the time a device asks. */
    static void topUp (AudioEngine& engine)
    {
        const std::lock_guard<std::recursive_mutex> guard (engine.producerMutex);
        engine.produceUntil ((juce::int64) (engine.sourceRate * AudioEngine::prerollSeconds));
    }

    /** Whether the pre-roll, or the end, is queued. */
    static bool prerollQueued (AudioEngine& engine) { return queuedFor (engine, AudioEngine::prerollSeconds); }

    /** Whether the queue holds what the producer queues ahead while playing, or the end. */
    static bool queueFilled (AudioEngine& engine) { return queuedFor (engine, AudioEngine::queueAheadSeconds); }

    /** Whether a restart's sound has yet to join the queue. */
    static bool joining (AudioEngine& engine)
    {
        const juce::SpinLock::ScopedLockType sl (engine.lock);
        return engine.joinAt.has_value();
    }

    static bool endQueued (AudioEngine& engine)
    {
        const juce::SpinLock::ScopedLockType sl (engine.lock);
        return engine.ended;
    }

    /** Whether the device has taken the last frame of the track and the producer has found it. */
    static bool endPlayedOut (AudioEngine& engine)
    {
        const juce::SpinLock::ScopedLockType sl (engine.lock);
        return engine.ended && ! engine.devicePlaying && engine.readPos >= engine.endWritePos;
    }

private:
    /** Whether `seconds` of the track, or its end, are queued. */
    static bool queuedFor (AudioEngine& engine, double seconds)
    {
        const juce::SpinLock::ScopedLockType sl (engine.lock);
        return engine.ended || engine.writePos - engine.readPos >= (juce::int64) (engine.sourceRate * seconds);
    }
};

} // namespace orvanthe

namespace orvanthe::test
{

/** Planar audio: one vector of samples per channel. */
using Channels = std::vector<std::vector<float>>;

/** Plays an engine into a fake device from the test thread: `start` plays and tells the engine
    the device's rate, `render` calls the device callback block by block. Both queue the pre-roll
    on the test thread first (`AudioEngineProbe::topUp`), so what is heard never depends on when
    the producer thread happens to run. */
class EngineDriver
{
public:
    EngineDriver (AudioEngine& engine, double deviceRate, int blockSize = 512, int outputs = 2);

    /** play(), then audioDeviceAboutToStart with the fake device, and the pre-roll queued. */
    void start();

    /** Renders `frames` device frames (rounded up to whole blocks). The queue is topped up
        while the engine plays and has not reached the end of the track. */
    Channels render (int frames);

    /** One callback of `blockSize` frames into outputs prefilled with `garbage`, so that a test
        sees whether the callback cleared them. The producer thread is held off meanwhile, so the
        callback never finds the engine's lock busy by chance and plays silence (a real device
        would; a test comparing samples must not). */
    Channels block (float garbage = 0.0f);

    /** `block` as a real device makes it, racing the producer thread: for a test of that race,
        or one that holds the engine's lock itself (the producer, waiting for that lock inside its
        pass, would never let `block` in). Any thread. */
    Channels racingBlock (float garbage = 0.0f);

    FakeAudioDevice device;

private:
    AudioEngine& engine;
    int blockSize;
    int outputs;
};

/** Frequency of a tone from the median spacing of its rising zero crossings (interpolated
    between samples), so that one splice in the window does not move it; 0 when fewer than two
    crossings are found. */
double zeroCrossingFrequency (const float* samples, int count, double sampleRate);

/** Index of the last sample whose magnitude exceeds `threshold`, or -1. */
int lastAudibleSample (const std::vector<float>& samples, float threshold = 1.0e-3f);

/** Runs the message loop until `done` holds or `timeoutMs` passed; returns `done()`. The default
    is generous: a loaded machine running sanitizer builds can be slow to get there. */
bool dispatchUntil (const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace orvanthe::test
