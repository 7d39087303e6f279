#include "SyntheticFormat.h"
#include "engine/AudioEngine.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvanthe
{
namespace engine_thread_test
{

constexpr double rate = 44100.0;
// A power of two: frame / frameScale is exact in a float for every frame of ten seconds.
constexpr float frameScale = 1 << 20;

juce::int64 namedFrame (float sample)
{
    return std::lround (sample * frameScale);
}

class AudioEngineThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (test::useFakeSharedOutput (rate)); }

    /** Ten seconds of a constant level, so every block the device takes is either sound or a gap. */
    juce::File dcFile() const
    {
        return tenSeconds ("dc.synth", [] (int, juce::int64) { return 0.5f; });
    }

    /** Ten seconds of a tone, so that the stretcher has something to shape. */
    juce::File toneFile() const
    {
        return tenSeconds (
            "tone.synth", [] (int, juce::int64 frame) { return 0.5f * (float) std::sin ((double) frame * 0.05); });
    }

    /** Ten seconds in which every sample names its own frame (`namedFrame`), so that what is
        heard tells where it was read. */
    juce::File framesFile() const
    {
        return tenSeconds ("frames.synth", [] (int, juce::int64 frame) { return (float) frame / frameScale; });
    }

    juce::File tenSeconds (const char* name, std::function<float (int, juce::int64)> sample) const
    {
        test::SyntheticSource source;
        source.frames = (juce::int64) (10 * rate);
        source.sample = std::move (sample);
        const auto file = folder.path().getChildFile (name);
        test::makeSyntheticFile (file, source);
        return file;
    }

    test::TempFolder folder;
};

TEST_F (AudioEngineThreadTest, APreemptedProducerNeverCostsTheCallbackABlock)
{
    AudioEngine engine;
    // Blocks as long as the producer's, so that it keeps producing while the device takes.
    test::EngineDriver driver (engine, rate, 4096);
    ASSERT_TRUE (engine.load (dcFile(), 0.0));
    // Paused, the device takes nothing: the hook comes once the pre-roll is queued.
    ASSERT_TRUE (test::dispatchUntil ([&] { return AudioEngineProbe::prerollQueued (engine); }));

    // Each time the producer has written a block but not yet published it, the device asks
    // for audio right then, on that thread: the queued audio must play.
    // Armed before Play: armed after it, a producer woken at once can fill the queue first and
    // then never write again, since nothing else takes from it. Only the producer thread's writes
    // count.
    std::atomic<bool> armed { true };
    const auto testThread = std::this_thread::get_id();
    std::atomic<int> busy { 0 }, calls { 0 }, silent { 0 };
    AudioEngineProbe::afterRingWrite (engine, [&] {
        ++busy;
        if (armed && std::this_thread::get_id() != testThread)
        {
            const auto out = driver.block();
            ++calls;
            if (test::lastAudibleSample (out[0], 0.25f) != (int) out[0].size() - 1)
                ++silent;
        }
        --busy;
    });
    driver.start();
    EXPECT_TRUE (test::dispatchUntil ([&] { return calls.load() >= 20; }, 30000));
    armed = false;
    while (busy.load() > 0)
        std::this_thread::yield();
    EXPECT_EQ (silent.load(), 0);
}

TEST_F (AudioEngineThreadTest, ADeviceThreadRacesTheProducerAndTheMessageThreadSafely)
{
    const auto file = toneFile();

    AudioEngine engine;
    test::EngineDriver driver (engine, rate);
    ASSERT_TRUE (engine.load (file, 0.0));
    driver.start();

    // The device thread as a real one runs it, while the message thread seeks and changes speed
    // and EQ and the producer refills: ThreadSanitizer sees every pair meet.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, unsound { 0 };
    std::thread device ([&] {
        while (! stop)
        {
            const auto out = driver.racingBlock();
            for (const float v : out[0])
                if (! std::isfinite (v) || std::abs (v) > 2.0f)
                    ++unsound;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    auto eq = EQSettings::neutral();
    for (int i = 0; i < 40; ++i)
    {
        engine.seekTo (0.2 * (i % 25));
        engine.setSpeed (i % 3 == 0 ? 0.75 : 1.0);
        eq.bands[2].gain = (i % 2) * 6.0;
        engine.setEQ (eq);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    stop = true;
    device.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (unsound.load(), 0);
}

TEST_F (AudioEngineThreadTest, APausedProducerSleepsAndPlayWakesItToKeepTheQueueFilled)
{
    AudioEngine engine;
    test::EngineDriver driver (engine, rate, 4096);
    std::atomic<int> sleeps { 0 }, writes { 0 };
    AudioEngineProbe::beforeProducerSleeps (engine, [&] { ++sleeps; });
    ASSERT_TRUE (engine.load (dcFile(), 0.0));
    // Asleep with the pre-roll queued: Play's wake then finds it asleep, not in a step that
    // would count as a sleep of the playing engine.
    ASSERT_TRUE (test::dispatchUntil ([&] { return sleeps.load() >= 1; }));
    AudioEngineProbe::afterRingWrite (engine, [&] { ++writes; });
    driver.start();
    engine.pause();
    EXPECT_TRUE (test::dispatchUntil ([&] { return sleeps.load() >= 2; })) << "the paused producer never slept";

    // Played again, the device drains the queue within a few blocks: only the producer, woken
    // by play(), writes more.
    engine.play();
    const int afterPlay = writes.load();
    EXPECT_TRUE (test::dispatchUntil (
        [&]
        {
            driver.racingBlock();
            return writes.load() > afterPlay;
        },
        30000));
}

/** Holds the producer's mutex on a thread of its own, as a producer in the middle of a long step
    would, until released or for at most ten seconds. */
class ProducerHeld
{
public:
    explicit ProducerHeld (AudioEngine& engine)
        : holder (
            [this, &engine]
            {
                const std::lock_guard<std::recursive_mutex> held (AudioEngineProbe::producerMutex (engine));
                std::unique_lock<std::mutex> lock (mutex);
                holding = true;
                changed.notify_all();
                heldOut = ! changed.wait_for (lock, std::chrono::seconds (10), [this] { return released; });
            })
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return holding; });
    }

    ~ProducerHeld() { release(); }

    /** Lets go; false when the holder had given up waiting first. */
    bool release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
            changed.notify_all();
        }
        if (holder.joinable())
            holder.join();
        return ! heldOut;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, released = false, heldOut = false;
    std::thread holder;
};

float rms (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float v : samples)
        sum += (double) v * v;
    return (float) std::sqrt (sum / (double) std::max<size_t> (1, samples.size()));
}

TEST_F (AudioEngineThreadTest, PausedTheProducerQueuesThePreRollAndTheMessageThreadNeverWaitsForIt)
{
    const auto file = toneFile();

    AudioEngine engine;
    test::EngineDriver driver (engine, rate);
    ASSERT_TRUE (engine.load (file, 1.0));
    engine.setSpeed (0.7);
    engine.setPitchCents (200.0);
    engine.seekTo (2.0);
    // Nothing on this thread produces: the producer thread primes and queues on its own.
    ASSERT_TRUE (test::dispatchUntil ([&] { return AudioEngineProbe::prerollQueued (engine); }));

    {
        ProducerHeld held (engine);
        engine.setLoop (std::nullopt, std::nullopt, false);
        EXPECT_TRUE (AudioEngineProbe::prerollQueued (engine)) << "the same loop again dropped the pre-roll";

        // Play only lets the device take what is queued: the first block sounds in full, from the
        // seek position.
        engine.play();
        engine.audioDeviceAboutToStart (&driver.device);
        const auto first = driver.racingBlock();
        EXPECT_GT (rms (first[0]), 0.25f);
        EXPECT_NEAR (engine.position(), 2.0 + 0.7 * 512 / rate, 0.03);

        // Every other change only publishes what is asked for and wakes the producer.
        engine.setSpeed (0.8);
        engine.setPitchCents (-300.0);
        engine.setLoop (2.5, 3.5, true);
        engine.seekTo (3.0);
        engine.pause();
        engine.play();
        EXPECT_TRUE (engine.isPlaying());
        EXPECT_TRUE (held.release()) << "an operation waited for the producer";
    }

    // Let go, the producer plays the last request: the loop, from 3 s at 0.8.
    const auto before = engine.position();
    const auto out = driver.render (8 * 512);
    EXPECT_DOUBLE_EQ (before, 3.0);
    EXPECT_GT (rms (out[0]), 0.25f);
    EXPECT_NEAR (engine.position(), 3.0 + 0.8 * 8 * 512 / rate, 0.03);
}

/** A gate a thread stops at until the test opens it. */
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, opened = false;

    void pass()
    {
        std::unique_lock<std::mutex> lock (mutex);
        reached = true;
        changed.notify_all();
        changed.wait (lock, [this] { return opened; });
    }
    bool waitUntilReached()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (30), [this] { return reached; });
    }
    void open()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        opened = true;
        changed.notify_all();
    }
    bool isOpen()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return opened;
    }
    void openAfter (std::chrono::milliseconds delay)
    {
        std::this_thread::sleep_for (delay);
        open();
    }
};

TEST_F (AudioEngineThreadTest, LoadAndDestructionWaitForAStalledRead)
{
    test::SyntheticSource other;
    other.frames = (juce::int64) rate;
    const auto otherFile = folder.path().getChildFile ("other.synth");
    test::makeSyntheticFile (otherFile, other);

    for (const bool destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "destroyed" : "loaded over");
        auto gate = std::make_shared<Gate>();
        test::SyntheticSource stalling;
        stalling.frames = (juce::int64) (10 * rate);
        // Past the pre-roll, so the producer thread is the one that stalls, once playing.
        stalling.sample = [gate] (int, juce::int64 frame) {
            if (frame == (juce::int64) (0.4 * rate))
                gate->pass();
            return 0.1f;
        };
        const auto file = folder.path().getChildFile (destroy ? "stall-a.synth" : "stall-b.synth");
        test::makeSyntheticFile (file, stalling);

        // Played without a driver: one would queue on this thread, and wait for the stalled producer.
        auto engine = std::make_unique<AudioEngine>();
        ASSERT_TRUE (engine->load (file, 0.0));
        engine->play();
        ASSERT_TRUE (gate->waitUntilReached());

        // Longer than any time limit a stop could have: the engine must wait, not kill.
        std::thread opener ([gate] { gate->openAfter (std::chrono::milliseconds (2500)); });
        if (destroy)
        {
            engine.reset();
        }
        else
        {
            EXPECT_TRUE (engine->load (otherFile, 0.0));
            EXPECT_EQ (engine->duration(), 1.0);
        }
        EXPECT_TRUE (gate->isOpen()) << "the engine went on while its producer was still reading";
        opener.join();
    }
}

/** Plays the engine, its pre-roll queued, and, the first time the producer thread has written a
    block into the ring for which `when` holds and not yet published it (where a preempted producer
    sits), makes `change` on this thread, the message thread, before the producer goes on. Nothing
    here waits for the producer's mutex, which the producer holds at the gate. */
bool changeBeforeABlockIsPublished (AudioEngine& engine, test::EngineDriver& driver, std::function<bool()> when,
                                    const std::function<void()>& change)
{
    Gate gate;
    std::atomic<bool> armed { true };
    const auto testThread = std::this_thread::get_id();
    AudioEngineProbe::afterRingWrite (engine, [&] {
        if (std::this_thread::get_id() != testThread && when() && armed.exchange (false))
            gate.pass();
    });
    engine.play();
    engine.audioDeviceAboutToStart (&driver.device);
    const bool reached = gate.waitUntilReached();
    if (reached)
        change();
    gate.open();
    AudioEngineProbe::afterRingWrite (engine, {});
    return reached;
}

TEST_F (AudioEngineThreadTest, ABlockMadeBeforeASeekIsNeverPlayed)
{
    AudioEngine engine;
    AudioEngineProbe::withoutFades (engine);
    test::EngineDriver driver (engine, rate);
    ASSERT_TRUE (engine.load (framesFile(), 1.0));
    ASSERT_TRUE (test::dispatchUntil ([&] { return AudioEngineProbe::prerollQueued (engine); }));
    ASSERT_TRUE (changeBeforeABlockIsPublished (engine, driver, [] { return true; }, [&] { engine.seekTo (5.0); }));

    const auto out = driver.render (2048);
    EXPECT_EQ (namedFrame (out[0][0]), (juce::int64) (5.0 * rate)) << "a block made before the seek was played";
    EXPECT_NEAR (engine.position(), 5.0 + 2048 / rate, 1.0 / rate);
}

TEST_F (AudioEngineThreadTest, TheLastBlockMadeBeforeASeekDoesNotEndPlayback)
{
    AudioEngine engine;
    test::EngineDriver driver (engine, rate);
    ASSERT_TRUE (engine.load (framesFile(), 9.8));
    // Stretched, so that the last block is the stretcher's flush, which marks the end.
    engine.setSpeed (0.8);
    ASSERT_TRUE (test::dispatchUntil ([&] { return AudioEngineProbe::prerollQueued (engine); }));
    ASSERT_TRUE (changeBeforeABlockIsPublished (
        engine, driver, [&] { return AudioEngineProbe::producedTheLastBlock (engine); },
        [&] { engine.seekTo (2.0); }));

    const auto out = driver.render ((int) (0.5 * rate));
    EXPECT_NEAR (engine.position(), 2.0 + 0.8 * 0.5, 0.03) << "the end of the track before the seek stopped playback";
    EXPECT_GT (rms (std::vector<float> (out[0].end() - 512, out[0].end())), 0.05f);
}

TEST_F (AudioEngineThreadTest, ABlockMadeBeforeASpeedChangeIsNeverPlayed)
{
    AudioEngine engine;
    AudioEngineProbe::withoutFades (engine);
    test::EngineDriver driver (engine, rate);
    ASSERT_TRUE (engine.load (framesFile(), 1.0));
    engine.setSpeed (0.8);
    ASSERT_TRUE (test::dispatchUntil ([&] { return AudioEngineProbe::prerollQueued (engine); }));
    ASSERT_TRUE (changeBeforeABlockIsPublished (engine, driver, [] { return true; }, [&] { engine.setSpeed (1.0); }));

    // What stays queued plays out at 0.8, then the track at 1 from where it stopped: block by
    // block the position never moves back, and once every sample of a block names the frame
    // after the one before, the position is the frame heard next.
    double last = 0.0;
    int unstretched = 0;
    for (int i = 0; i < 40; ++i)
    {
        const auto out = driver.render (512);
        const double p = engine.position();
        EXPECT_GE (p, last - 1.0 / rate) << "block " << i;
        last = p;
        const auto& heard = out[0];
        bool inOrder = true;
        for (size_t k = 1; k < heard.size(); ++k)
            inOrder = inOrder && namedFrame (heard[k]) == namedFrame (heard[k - 1]) + 1;
        if (inOrder)
        {
            ++unstretched;
            EXPECT_EQ (namedFrame (heard.back()) + 1, std::llround (p * rate)) << "block " << i;
        }
    }
    EXPECT_GT (unstretched, 20);
}

} // namespace engine_thread_test
} // namespace orvanthe
