#include "engine/AudioEngine.h"
#include "tests/engine/FakeOutputDeviceType.h"
#include "tests/engine/RestNow.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <tuple>

namespace orvanthe
{
namespace engine_test
{

constexpr double rate = 44100.0;
constexpr int block = 512;

// Every sample names its own frame: float WAV stores k / 2^20 exactly, so the output shows
// which source frame is playing.
float frameValue (juce::int64 frame)
{
    return (float) std::ldexp ((double) (frame + 1), -20);
}
juce::int64 frameOf (float sample)
{
    return (juce::int64) std::llround (std::ldexp ((double) sample, 20)) - 1;
}

// Transport, positions and stretching, followed frame by frame: without the fades at joins, which
// AudioEngineJoinTest checks.
class AudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (test::useFakeSharedOutput (rate));
        AudioEngineProbe::withoutFades (engine);
    }

    juce::File indexWav (double seconds)
    {
        const auto file = folder / "index.wav";
        test::writeWav (
            file, rate, 2, (juce::int64) (seconds * rate),
            [] (int ch, juce::int64 k) { return ch == 0 ? frameValue (k) : -frameValue (k); }, 32);
        return file;
    }

    // A linear chirp makes the source position audible as a frequency, even through the stretcher.
    static constexpr double chirpStart = 300.0, chirpSlope = 300.0; // Hz, Hz per second of source

    juce::File chirpWav()
    {
        const auto file = folder / "chirp.wav";
        test::writeWav (file, rate, 1, (juce::int64) (4.0 * rate),
            [] (int, juce::int64 k)
            {
                const double t = (double) k / rate;
                return 0.5f * (float) std::sin (2.0 * M_PI * (chirpStart * t + 0.5 * chirpSlope * t * t));
            });
        return file;
    }

    juce::File sineWav (double seconds, double frequency)
    {
        const auto file = folder / "sine.wav";
        test::writeSineWav (file, rate, 1, seconds, frequency);
        return file;
    }

    test::TempFolder folder;
    AudioEngine engine;
    test::EngineDriver driver { engine, rate, block };
    int endedCalls = 0;
};

// The frames played, as source frame numbers, in output order.
std::vector<juce::int64> framesOf (const std::vector<float>& samples)
{
    std::vector<juce::int64> frames;

    for (auto s : samples)
        frames.push_back (frameOf (s));

    return frames;
}

float rmsOf (const float* samples, int count)
{
    double sum = 0.0;

    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];

    return (float) std::sqrt (sum / count);
}

TEST_F (AudioEngineTest, PositionFollowsConsumedFramesAndPauseResumesSeamlessly)
{
    ASSERT_TRUE (engine.load (indexWav (3.0), 0.5));
    EXPECT_TRUE (engine.isLoaded());
    EXPECT_DOUBLE_EQ (engine.duration(), 3.0);
    EXPECT_DOUBLE_EQ (engine.position(), 0.5);
    EXPECT_FALSE (engine.isPlaying());

    driver.start();
    ASSERT_TRUE (engine.isPlaying());
    EXPECT_DOUBLE_EQ (engine.position(), 0.5);

    const auto out = driver.render (20 * block);
    EXPECT_NEAR (engine.position(), 0.5 + 20 * block / rate, 1e-9);

    const auto first = (juce::int64) (0.5 * rate);
    const auto frames = framesOf (out[0]);

    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ (frames[i], first + (juce::int64) i) << "output frame " << i;

    ASSERT_EQ (out[1].back(), -out[0].back());

    engine.pause();
    const double paused = engine.position();
    EXPECT_NEAR (paused, 0.5 + 20 * block / rate, 1e-9);
    EXPECT_FALSE (engine.isPlaying());

    const auto silent = driver.block (1.0f);
    EXPECT_EQ (test::lastAudibleSample (silent[0], 0.0f), -1);
    EXPECT_EQ (engine.position(), paused);

    engine.play();
    const auto resumed = driver.block();
    EXPECT_EQ (frameOf (resumed[0].front()), first + 20 * block);
}

TEST_F (AudioEngineTest, SeekLandsWithinOneBlockAndClampsToTheTrack)
{
    ASSERT_TRUE (engine.load (indexWav (2.0), 0.0));
    driver.start();
    driver.render (8 * block);

    engine.seekTo (1.2);
    EXPECT_TRUE (engine.isPlaying());
    const auto out = driver.render (block);
    EXPECT_EQ (frameOf (out[0].front()), (juce::int64) (1.2 * rate));
    EXPECT_GE (engine.position(), 1.2);
    EXPECT_LE (engine.position(), 1.2 + block / rate + 1e-9);

    engine.pause();
    engine.seekTo (-3.0);
    EXPECT_EQ (engine.position(), 0.0);
    EXPECT_FALSE (engine.isPlaying());
    engine.seekTo (99.0);
    EXPECT_EQ (engine.position(), 2.0);
}

TEST_F (AudioEngineTest, LoopWrapsWithoutAGapAndOnlyWhenTheSeekLandsInside)
{
    ASSERT_TRUE (engine.load (indexWav (2.0), 0.9));
    driver.start();
    engine.setLoop (0.5, 1.0, true);

    const auto loopStart = (juce::int64) (0.5 * rate), loopEnd = (juce::int64) (1.0 * rate);
    std::vector<juce::int64> frames;
    double lowest = 2.0, highest = 0.0;
    int positionWraps = 0;
    double previous = engine.position();

    for (int i = 0; i < (int) (1.2 * rate) / block; ++i)
    {
        const auto out = driver.render (block);
        const auto part = framesOf (out[0]);
        frames.insert (frames.end(), part.begin(), part.end());
        const double now = engine.position();
        lowest = std::min (lowest, now);
        highest = std::max (highest, now);
        positionWraps += now < previous ? 1 : 0;
        previous = now;
    }

    int wraps = 0;

    for (size_t i = 1; i < frames.size(); ++i)
    {
        if (frames[i - 1] == loopEnd - 1 && frames[i] == loopStart)
            ++wraps;
        else
            ASSERT_EQ (frames[i], frames[i - 1] + 1) << "output frame " << i;
    }

    // 0.1 s to the loop end, then the 0.5 s loop twice and 0.1 s into the third pass.
    EXPECT_EQ (wraps, 3);
    EXPECT_EQ (positionWraps, 3);
    EXPECT_GE (lowest, 0.5);
    EXPECT_LT (highest, 1.0);

    // Outside the loop, and with a loop too short to count, playback runs straight through.
    for (const auto& [a, b, from] : { std::tuple { 0.5, 1.0, 1.5 }, std::tuple { 1.0, 1.04, 0.99 } })
    {
        engine.setLoop (a, b, true);
        engine.seekTo (from);
        const auto through = framesOf (driver.render (12 * block)[0]);

        for (size_t i = 0; i < through.size(); ++i)
            ASSERT_EQ (through[i], (juce::int64) (from * rate) + (juce::int64) i);
    }
}

TEST_F (AudioEngineTest, StretchedLoopWrapsWhereTheOutputDoesAndThePositionFollows)
{
    ASSERT_TRUE (engine.load (chirpWav(), 1.2));
    engine.setSpeed (0.75);
    driver.start();
    engine.setLoop (1.0, 1.6, true);

    std::vector<float> heard;
    std::vector<double> positions;

    for (int i = 0; i < (int) (2.0 * rate) / block; ++i)
    {
        const auto out = driver.render (block);
        heard.insert (heard.end(), out[0].begin(), out[0].end());
        positions.push_back (engine.position());
    }

    int wraps = 0;

    for (size_t i = 1; i < positions.size(); ++i)
        wraps += positions[i] < positions[i - 1] ? 1 : 0;

    // 0.4 s of source to the loop end, then 0.6 s per pass, at 0.75: wraps after 0.53 s and 1.33 s.
    EXPECT_EQ (wraps, 2);
    EXPECT_GE (*std::min_element (positions.begin(), positions.end()), 1.0);
    EXPECT_LT (*std::max_element (positions.begin(), positions.end()), 1.6);

    // What is heard is what the position says, on both sides of every wrap.
    constexpr int window = 1024;

    for (size_t start = 0; start + window <= heard.size(); start += window)
    {
        const auto b = start / block;

        // The stretcher splices the loop's two ends across its analysis window: a window that
        // starts up to 2048 frames (four blocks) after a wrap, or holds one, hears both ends.
        bool nearWrap = false;
        for (size_t i = b > 4 ? b - 4 : 1; i <= b + 1 && i < positions.size(); ++i)
            nearWrap = nearWrap || positions[i] < positions[i - 1];
        if (nearWrap)
            continue;

        EXPECT_NEAR (test::zeroCrossingFrequency (heard.data() + start, window, rate),
            chirpStart + chirpSlope * positions[b], 3.0)
            << "output frame " << start;
    }
}

TEST_F (AudioEngineTest, EndIsReportedOnceEvenWhenTheSpeedChangesAfterItWasQueued)
{
    for (const bool changeSpeed : { false, true })
    {
        SCOPED_TRACE (changeSpeed ? "speed changed" : "speed kept");
        endedCalls = 0;
        engine.onEnded = [this]
        {
            ++endedCalls;
            EXPECT_FALSE (engine.isPlaying());
        };
        ASSERT_TRUE (engine.load (indexWav (0.4), 0.0));
        engine.setSpeed (1.0);
        driver.start();

        if (changeSpeed)
        {
            ASSERT_TRUE (test::dispatchUntil ([this] { return AudioEngineProbe::endQueued (engine); }));
            engine.setSpeed (1.5);
        }

        const auto out = driver.render ((int) (0.6 * rate));
        ASSERT_TRUE (test::dispatchUntil ([this] { return endedCalls > 0; }));
        test::dispatchUntil ([] { return false; }, 100);

        EXPECT_EQ (endedCalls, 1);
        EXPECT_FALSE (engine.isPlaying());
        EXPECT_DOUBLE_EQ (engine.position(), engine.duration());

        const int last = test::lastAudibleSample (out[0], 0.0f);

        if (! changeSpeed)
        {
            EXPECT_EQ (last, (int) (0.4 * rate) - 1);
            EXPECT_EQ (frameOf (out[0][(size_t) last]), (juce::int64) (0.4 * rate) - 1);
        }
        else
        {
            // The part after the change plays at 1.5: the whole track fits in less time.
            EXPECT_LT (last, (int) (0.4 * rate));
            EXPECT_GT (last, (int) (0.25 * rate));
        }

        EXPECT_EQ (test::lastAudibleSample (driver.block (1.0f)[0], 0.0f), -1);
    }
}

/** Waits until `done` holds without running the message loop, so that nothing posted runs
    meanwhile; false after ten seconds. */
bool waitOffTheMessageLoop (const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return done();
}

/** Runs the message loop until everything posted before the call has run. */
bool deliverPosted()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return test::dispatchUntil ([delivered] { return delivered->load(); });
}

// The producer finds the end of the track and posts its report; before the message loop runs
// it, the user acts. The report speaks only for the playback that reached the end, and whatever
// came between leaves the engine as it asked.
TEST_F (AudioEngineTest, TheEndIsReportedOnlyForThePlaybackThatReachedIt)
{
    // Shared with the producer thread, which outlives the test's body.
    const auto asleepAtTheEnd = std::make_shared<std::atomic<int>> (0);
    AudioEngineProbe::beforeProducerSleeps (engine,
        [this, asleepAtTheEnd]
        {
            if (AudioEngineProbe::endPlayedOut (engine))
                ++*asleepAtTheEnd;
        });
    engine.onEnded = [this] { ++endedCalls; };
    const auto otherTrack = sineWav (2.0, 440.0);
    auto& manager = AudioOutput::shared().deviceManager;

    const auto endStands = [this]
    {
        EXPECT_FALSE (engine.isPlaying());
        EXPECT_DOUBLE_EQ (engine.position(), 1.0);
    };

    struct Case
    {
        const char* what;
        std::function<void()> act; // between the end found and the message loop
        bool reported;
        std::function<void()> check;
    };

    const Case cases[] = {
        { "nothing", [] {}, true, endStands },
        { "a pause", [this] { engine.pause(); }, true, endStands },
        { "a speed change", [this] { engine.setSpeed (1.5); }, true, endStands },
        { "a seek", [this] { engine.seekTo (0.2); }, false,
            [this]
            {
                EXPECT_TRUE (engine.isPlaying());
                EXPECT_DOUBLE_EQ (engine.position(), 0.2);
                const auto out = driver.render (4 * block);
                EXPECT_EQ (frameOf (out[0].front()), (juce::int64) (0.2 * rate));
                EXPECT_NEAR (engine.position(), 0.2 + 4 * block / rate, 1e-9);
                engine.pause();
                EXPECT_EQ (test::lastAudibleSample (driver.block (1.0f)[0], 0.0f), -1) << "the pause left it sounding";
            } },
        { "a load", [&] { ASSERT_TRUE (engine.load (otherTrack, 0.5)); }, false,
            [this]
            {
                EXPECT_FALSE (engine.isPlaying());
                EXPECT_DOUBLE_EQ (engine.position(), 0.5);
            } },
        // The device has gone: the seek cannot play, but the producer still queues from there.
        { "a seek without a device",
            [&]
            {
                manager.closeAudioDevice();
                engine.seekTo (0.2);
            },
            false,
            [&]
            {
                EXPECT_FALSE (engine.isPlaying());
                EXPECT_DOUBLE_EQ (engine.position(), 0.2);
                EXPECT_TRUE (test::dispatchUntil ([this] { return AudioEngineProbe::prerollQueued (engine); }))
                    << "nothing was queued for the seek";
                manager.restartLastAudioDevice();
                ASSERT_TRUE (deliverPosted());
                engine.play();
                EXPECT_EQ (frameOf (driver.block()[0].front()), (juce::int64) (0.2 * rate));
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        endedCalls = 0;
        ASSERT_TRUE (engine.load (indexWav (1.0), 0.9));
        engine.setSpeed (1.0);
        driver.start();
        const int atTheEnd = *asleepAtTheEnd;
        driver.render ((int) (0.2 * rate));
        // Asleep after finding the end: its report was posted one step before.
        ASSERT_TRUE (waitOffTheMessageLoop ([&] { return *asleepAtTheEnd > atTheEnd; }));

        c.act();
        ASSERT_TRUE (deliverPosted());
        EXPECT_EQ (endedCalls, c.reported ? 1 : 0);
        c.check();

        if (manager.getCurrentAudioDevice() == nullptr)
        {
            manager.restartLastAudioDevice();
            deliverPosted();
        }
    }
}

// What is heard lags what the device has taken by its output latency: the position takes the
// latency off, converted at the device's rate and through the track's speed. A seek shows its
// target at once, a pause keeps the position shown, and a device that starts again with a longer
// latency, paused or playing, never takes the position back.
TEST_F (AudioEngineTest, ThePositionIsWhatIsHeardBehindTheDevicesLatency)
{
    struct Case
    {
        double deviceRate, speed;
        int latency; // device frames
    };

    for (const auto c : { Case { rate, 1.0, 2048 }, Case { 48000.0, 1.0, 1536 }, Case { rate, 0.5, 1024 } })
    {
        SCOPED_TRACE ("device at " + std::to_string ((int) c.deviceRate) + " Hz, speed " + std::to_string (c.speed));
        ASSERT_TRUE (engine.load (indexWav (3.0), 0.5));
        engine.setSpeed (c.speed);
        test::EngineDriver device (engine, c.deviceRate, block);
        device.device.outputLatency = c.latency;
        device.start();
        EXPECT_DOUBLE_EQ (engine.position(), 0.5);

        // Stretched, the stamps place the start within a frame.
        const double tolerance = (c.speed == 1.0 ? 1.0e-6 : 2.0) / rate;
        // Where the ring stood at Play: a restart queues its sound after what it drops.
        const auto played = AudioEngineProbe::readPos (engine);
        const auto heardBehind = [&] (int latency)
        {
            const double behind = (double) (AudioEngineProbe::readPos (engine) - played) - latency * rate / c.deviceRate;
            return 0.5 + std::max (0.0, behind) * c.speed / rate;
        };

        for (int i = 0; i < 12; ++i)
        {
            device.render (block);
            EXPECT_NEAR (engine.position(), heardBehind (c.latency), tolerance) << "block " << i;
        }

        double shown = engine.position();
        engine.pause();
        EXPECT_DOUBLE_EQ (engine.position(), shown);

        // The position waits until what it showed is heard again, then follows the new latency.
        const auto restartsHolding = [&] (int latency)
        {
            device.device.outputLatency = latency;
            engine.audioDeviceAboutToStart (&device.device);
            EXPECT_DOUBLE_EQ (engine.position(), shown);

            for (int i = 0; i < 16; ++i)
            {
                device.render (block);
                EXPECT_GE (engine.position(), shown) << "block " << i;
                shown = engine.position();
            }

            EXPECT_NEAR (engine.position(), heardBehind (latency), tolerance);
        };

        engine.play();
        restartsHolding (2 * c.latency);
        restartsHolding (3 * c.latency);

        engine.seekTo (2.0);
        EXPECT_DOUBLE_EQ (engine.position(), 2.0);
        device.render (block);
        EXPECT_DOUBLE_EQ (engine.position(), 2.0) << "the device's buffer held what came before the seek";
    }
}

struct SpeedChange
{
    double from, to;
};

std::ostream& operator<< (std::ostream& out, const SpeedChange& c)
{
    return out << c.from << " to " << c.to;
}

class AudioEngineSpeedChangeTest : public AudioEngineTest, public ::testing::WithParamInterface<SpeedChange>
{
};

TEST_P (AudioEngineSpeedChangeTest, KeepsThePositionAndPlaysNoSourceOutOfOrder)
{
    const auto [from, to] = GetParam();
    ASSERT_TRUE (engine.load (chirpWav(), 0.2));
    engine.setSpeed (from);
    driver.start();

    std::vector<float> heard;
    std::vector<double> positions;
    int changeBlock = 0;
    const int blocks = (int) (1.6 * rate) / block;

    for (int i = 0; i < blocks; ++i)
    {
        if (i == blocks / 2)
        {
            // The producer thread runs ahead, so that much is queued when the change comes; as
            // far as it goes, so that the stretcher's state before the change (which its output
            // after a restart still depends on) is the same in every run.
            ASSERT_TRUE (test::dispatchUntil ([this] { return AudioEngineProbe::queueFilled (engine); }));
            const double before = engine.position();
            engine.setSpeed (to);
            EXPECT_NEAR (engine.position(), before, 0.06);
            changeBlock = i;
        }

        const auto out = driver.render (block);
        heard.insert (heard.end(), out[0].begin(), out[0].end());
        positions.push_back (engine.position());
    }

    for (size_t i = 1; i < positions.size(); ++i)
    {
        const double step = positions[i] - positions[i - 1];
        const double speedNow = (int) i <= changeBlock ? from : to;
        EXPECT_GE (step, 0.0) << "block " << i;
        EXPECT_LE (step, block / rate * std::max (from, to) + 0.06) << "block " << i;
        EXPECT_NEAR (step, block / rate * speedNow, 0.06) << "block " << i;
    }

    // The heard frequency rises steadily: a fragment from beyond the change, played before the
    // audio from the change onwards, would show as a jump up and back down. And it is the
    // frequency of the position reported for the middle of the window (within 10 ms of source).
    constexpr int window = 1024;
    const double maxRise = chirpSlope * window / rate * std::max (from, to);
    double previous = 0.0;

    for (size_t start = 4 * window; start + window <= heard.size(); start += window)
    {
        const double f = test::zeroCrossingFrequency (heard.data() + start, window, rate);
        ASSERT_GT (f, 0.0) << "silent at output frame " << start;
        EXPECT_NEAR (f, chirpStart + chirpSlope * positions[start / block], 3.0) << "output frame " << start;

        if (previous > 0.0)
        {
            EXPECT_GT (f, previous - 8.0) << "output frame " << start;
            EXPECT_LT (f, previous + maxRise + 8.0) << "output frame " << start;
        }

        previous = f;
    }
}

INSTANTIATE_TEST_SUITE_P (Speeds, AudioEngineSpeedChangeTest,
    ::testing::Values (
        SpeedChange { 0.75, 1.5 }, SpeedChange { 1.5, 0.75 }, SpeedChange { 1.0, 0.5 }, SpeedChange { 0.5, 1.0 }),
    [] (const auto& info)
    {
        return "From" + std::to_string ((int) (info.param.from * 100)) + "To"
            + std::to_string ((int) (info.param.to * 100));
    });

class AudioEnginePitchTest : public AudioEngineTest, public ::testing::WithParamInterface<double>
{
};

TEST_P (AudioEnginePitchTest, AnOctaveUpDoublesTheFrequency)
{
    ASSERT_TRUE (engine.load (sineWav (2.0, 440.0), 0.0));
    engine.setSpeed (GetParam());
    engine.setPitchCents (1200.0);
    driver.start();
    const auto out = driver.render ((int) (0.6 * rate));
    const int window = (int) (0.25 * rate);
    EXPECT_NEAR (
        test::zeroCrossingFrequency (out[0].data() + out[0].size() - (size_t) window, window, rate), 880.0, 2.0);
    EXPECT_EQ (out[1], out[0]);
}

INSTANTIATE_TEST_SUITE_P (Speeds, AudioEnginePitchTest, ::testing::Values (0.5, 1.0, 1.5),
    [] (const auto& info) { return "Speed" + std::to_string ((int) (info.param * 100)); });

// A stretched start: the seek position (where the loop or the track ends soon after it, or at the
// track's first frame) is what the output sounds from its first frame. Short clicks every 0.1 s of
// source land where the speed puts them, within Rubber Band's hop.
struct StretchedStart
{
    double speed, cents, seek;
    double loopA = 0.0, loopB = 0.0; // no loop when equal
};

std::ostream& operator<< (std::ostream& out, const StretchedStart& c)
{
    return out << "speed " << c.speed << ", " << c.cents << " cents, from " << c.seek
               << (c.loopB > c.loopA ? " in a loop" : "");
}

class AudioEngineStretchedStartTest : public AudioEngineTest, public ::testing::WithParamInterface<StretchedStart>
{
};

TEST_P (AudioEngineStretchedStartTest, SoundsTheSeekPositionFromTheFirstFrame)
{
    const auto c = GetParam();
    constexpr double seconds = 2.05, spacing = 0.1, hop = 1024.0;
    const auto file = folder / "clicks.wav";
    test::writeWav (file, rate, 1, (juce::int64) (seconds * rate),
        [] (int, juce::int64 k)
        {
            const auto i = k % (juce::int64) (spacing * rate);
            return i < 30 ? (i % 2 == 0 ? 0.8f : -0.8f) * (1.0f - (float) i / 30.0f) : 0.0f;
        });
    ASSERT_TRUE (engine.load (file, 0.0));
    engine.setSpeed (c.speed);
    engine.setPitchCents (c.cents);
    if (c.loopB > c.loopA)
        engine.setLoop (c.loopA, c.loopB, true);
    engine.seekTo (c.seek);
    driver.start();
    const auto out = driver.render ((int) (0.8 * rate));
    const auto& heard = out[0];

    // Source frame to output frame: from the seek to the loop end, then round the loop.
    const double from = c.seek * rate, a = c.loopA * rate, b = c.loopB * rate;
    std::vector<double> expected;
    for (double click = std::ceil (c.seek / spacing) * spacing * rate; click < seconds * rate; click += spacing * rate)
        if (c.loopB <= c.loopA || click < b)
            expected.push_back ((click - from) / c.speed);
    for (int pass = 0; c.loopB > c.loopA && pass < 8; ++pass)
        for (double click = std::ceil (c.loopA / spacing) * spacing * rate; click < b; click += spacing * rate)
            expected.push_back (((b - from) + pass * (b - a) + (click - a)) / c.speed);

    int checked = 0;
    for (const auto at : expected)
    {
        if (at + 2 * hop >= (double) heard.size())
            continue;
        double energy = 0.0, moment = 0.0;
        for (auto i = (size_t) std::max (0.0, at - 2 * hop); i < (size_t) (at + 2 * hop); ++i)
        {
            energy += (double) heard[i] * heard[i];
            moment += (double) heard[i] * heard[i] * (double) i;
        }
        ASSERT_GT (energy, 1e-3) << "no click near output frame " << at;
        EXPECT_NEAR (moment / energy, at, hop) << "click expected at output frame " << at;
        ++checked;
    }
    EXPECT_GE (checked, 1);
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioEngineStretchedStartTest,
    ::testing::Values (StretchedStart { 0.5, 0.0, 0.73 }, StretchedStart { 0.7, 200.0, 0.73 },
        StretchedStart { 1.0, 1200.0, 0.0 }, StretchedStart { 2.0, -1200.0, 0.42 }, StretchedStart { 0.75, 0.0, 1.97 },
        StretchedStart { 0.5, 300.0, 1.17, 1.0, 1.2 }),
    [] (const auto& info) { return "Case" + std::to_string (info.index); });

// A seek while playing, at a speed and transposition, on a device at a rate with 512-frame periods.
struct SeekWhilePlaying
{
    double speed, cents, deviceRate;
};

std::ostream& operator<< (std::ostream& out, const SeekWhilePlaying& c)
{
    return out << "speed " << c.speed << ", " << c.cents << " cents, device at " << c.deviceRate << " Hz";
}

class AudioEngineSeekWhilePlayingTest : public AudioEngineTest, public ::testing::WithParamInterface<SeekWhilePlaying>
{
};

TEST_P (AudioEngineSeekWhilePlayingTest, TheQueuePlaysOnUntilTheNewSoundJoinsItAfterOnePeriodsWork)
{
    const auto c = GetParam();
    ASSERT_TRUE (engine.load (sineWav (10.0, 441.0), 1.0));
    engine.setSpeed (c.speed);
    engine.setPitchCents (c.cents);
    test::EngineDriver device (engine, c.deviceRate, block);
    device.start();
    device.render (8 * block);

    const auto soundsWhole = [] (const test::Channels& out, int period)
    {
        for (int part = 0; part < block; part += block / 4)
            EXPECT_GT (rmsOf (out[0].data() + part, block / 4), 0.2f) << "period " << period << ", frame " << part;
    };

    // The producer held off, so that the test decides what it has made when the device asks.
    const std::lock_guard<std::recursive_mutex> heldOff (AudioEngineProbe::producerMutex (engine));
    engine.seekTo (5.0);

    // Until the new sound is made, the device plays what was queued, and the position shows the
    // seek's target.
    for (int period = 0; period < 3; ++period)
    {
        soundsWhole (device.block(), period);
        EXPECT_DOUBLE_EQ (engine.position(), 5.0);
    }

    // What it makes before the new sound joins (the stretcher's priming and the first block) is
    // one period of sound, so that the join costs little.
    for (int i = 0; i < 2 && AudioEngineProbe::joining (engine); ++i)
        AudioEngineProbe::step (engine);
    ASSERT_FALSE (AudioEngineProbe::joining (engine));
    const auto first = AudioEngineProbe::writePos (engine) - AudioEngineProbe::readPos (engine);
    EXPECT_GT (first, 0);
    EXPECT_LE (first, (juce::int64) std::ceil (block * rate / c.deviceRate))
        << "the first block is longer than a period";

    // Then one block while the device plays each period: no period runs short, and the blocks
    // grow to the full size.
    int longest = (int) first;
    for (int period = 0; period < 8; ++period)
    {
        soundsWhole (device.block(), period);
        const auto before = AudioEngineProbe::writePos (engine);
        AudioEngineProbe::step (engine);
        longest = std::max (longest, (int) (AudioEngineProbe::writePos (engine) - before));
    }
    EXPECT_GE (longest, 4000);
    EXPECT_NEAR (engine.position(), 5.0 + 8 * block / c.deviceRate * c.speed, 0.03);
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioEngineSeekWhilePlayingTest,
    ::testing::Values (SeekWhilePlaying { 1.0, 0.0, rate }, SeekWhilePlaying { 0.75, 0.0, rate },
        SeekWhilePlaying { 1.5, 0.0, 48000.0 }, SeekWhilePlaying { 1.0, 100.0, rate },
        SeekWhilePlaying { 0.5, -700.0, 48000.0 }, SeekWhilePlaying { 2.0, 0.0, rate }),
    [] (const auto& info) { return "Case" + std::to_string (info.index); });

// A seek that comes while the producer makes a block: the block continues what the device plays
// until the seek's sound joins, so that seeks in quick succession never run the queue dry.
TEST_F (AudioEngineTest, ABlockMadeWhenASeekComesPlaysOnUntilTheSeeksSoundJoins)
{
    ASSERT_TRUE (engine.load (indexWav (8.0), 1.0));
    driver.start();
    driver.render (4 * block);

    const std::lock_guard<std::recursive_mutex> heldOff (AudioEngineProbe::producerMutex (engine));
    bool sought = false;
    AudioEngineProbe::afterRingWrite (engine,
        [&]
        {
            if (! std::exchange (sought, true))
                engine.seekTo (5.0);
        });
    const auto before = AudioEngineProbe::writePos (engine);
    AudioEngineProbe::step (engine);
    AudioEngineProbe::afterRingWrite (engine, {});
    ASSERT_TRUE (sought);
    ASSERT_TRUE (AudioEngineProbe::joining (engine));
    EXPECT_GT (AudioEngineProbe::writePos (engine), before) << "the block made when the seek came was dropped";

    const auto first = (juce::int64) (1.0 * rate) + 4 * block;
    const auto heard = framesOf (driver.block()[0]);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ (heard[i], first + (juce::int64) i) << "output frame " << i;

    while (AudioEngineProbe::joining (engine))
        AudioEngineProbe::step (engine);
    EXPECT_EQ (frameOf (driver.block()[0].front()), (juce::int64) (5.0 * rate));
}

TEST_F (AudioEngineTest, HalfSpeedPlaysForTwiceAsLong)
{
    engine.onEnded = [this] { ++endedCalls; };
    ASSERT_TRUE (engine.load (sineWav (1.0, 440.0), 0.0));
    engine.setSpeed (0.5);
    driver.start();

    const auto out = driver.render ((int) (2.5 * rate));
    EXPECT_NEAR (test::lastAudibleSample (out[0], 0.05f) / rate, 2.0, 0.05);
    EXPECT_NEAR (test::zeroCrossingFrequency (out[0].data() + (int) rate, (int) (0.5 * rate), rate), 440.0, 1.0);
    ASSERT_TRUE (test::dispatchUntil ([this] { return endedCalls > 0; }));
    EXPECT_DOUBLE_EQ (engine.position(), 1.0);
}

TEST_F (AudioEngineTest, AFailedLoadLeavesTheEngineEmpty)
{
    ASSERT_TRUE (engine.load (indexWav (1.0), 0.0));
    driver.start();
    driver.render (4 * block);

    const auto notAudio = folder / "notes.wav";
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    EXPECT_FALSE (engine.load (notAudio, 0.0));
    EXPECT_FALSE (engine.isLoaded());
    EXPECT_EQ (engine.duration(), 0.0);

    engine.play();
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_EQ (engine.position(), 0.0);
    EXPECT_EQ (test::lastAudibleSample (driver.block (1.0f)[0], 0.0f), -1);

    ASSERT_TRUE (engine.load (indexWav (1.0), 0.25));
    driver.start();
    EXPECT_EQ (frameOf (driver.block()[0].front()), (juce::int64) (0.25 * rate));
}

// The shared output on devices of the test's own, whose name and rate a case can change; the
// other engine tests' device type comes back afterwards.
class AudioEngineDeviceTest : public AudioEngineTest
{
protected:
    void SetUp() override
    {
        AudioEngineTest::SetUp();
        // Added once: a device manager keeps its types for good.
        static auto* const added = []
        {
            auto made = std::make_unique<test::FakeOutputDeviceType>();
            auto* kept = made.get();
            manager().addAudioDeviceType (std::move (made));
            return kept;
        }();
        type = added;
        previousType = manager().getCurrentAudioDeviceType();
        useType (test::FakeOutputDeviceType::typeName);
        setDevice ("Speakers", 44100.0);
        engine.onConfigurationChanged = [this] { ++reconfigured; };
    }

    void TearDown() override { useType (previousType); }

    static juce::AudioDeviceManager& manager() { return AudioOutput::shared().deviceManager; }

    static void deliverMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // Closed first, the device manager switches without waiting for the old device to settle.
    static void useType (const juce::String& name)
    {
        manager().closeAudioDevice();
        manager().setCurrentAudioDeviceType (name, true);
        deliverMessages();
    }

    /** Opens one of the test's devices as the default output. */
    void setDevice (const juce::String& name, double sampleRate)
    {
        type->defaultIndex = type->outputNames.indexOf (name);
        auto setup = manager().getAudioDeviceSetup();
        setup.outputDeviceName = name;
        setup.sampleRate = sampleRate;
        manager().setAudioDeviceSetup (setup, true);
        deliverMessages();
    }

    test::FakeOutputDeviceType* type = nullptr; // owned by the shared device manager
    juce::String previousType;
    int reconfigured = 0;
};

TEST_F (AudioEngineDeviceTest, SetsItselfUpAgainOnlyWhenTheDeviceReallyChanged)
{
    struct Case
    {
        const char* what;
        bool afterRest; // paused until the output rests; the change comes with the next Play
        std::function<void()> change;
        juce::String device;
        bool reconfigures;
    };

    const auto anotherDefault = [this] { type->defaultIndex = 1; };
    const Case cases[] = {
        { "the same device after a rest", true, [] {}, "Speakers", false },
        { "another default output", false,
            [&]
            {
                anotherDefault();
                manager().sendChangeMessage();
            },
            "Headphones", true },
        { "another rate", false, [this] { setDevice ("Speakers", 48000.0); }, "Speakers", true },
        { "another default output after a rest", true, anotherDefault, "Headphones", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setDevice ("Speakers", 44100.0);
        ASSERT_TRUE (engine.load (indexWav (3.0), 0.5));
        driver.start();
        driver.render (4 * block);
        test::restNow (AudioOutput::shared());
        ASSERT_FALSE (AudioOutput::shared().isResting()) << "playing, the engine needs the device";

        if (c.afterRest)
        {
            engine.pause();
            test::restNow (AudioOutput::shared());
            ASSERT_TRUE (AudioOutput::shared().isResting());
            deliverMessages();
        }

        const auto heard = (juce::int64) std::llround (engine.position() * rate);
        reconfigured = 0;
        c.change();
        engine.play();
        deliverMessages();

        EXPECT_EQ (reconfigured > 0, c.reconfigures);
        EXPECT_TRUE (engine.isPlaying());
        ASSERT_NE (manager().getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (manager().getCurrentAudioDevice()->getName(), c.device);

        if (! c.reconfigures)
        {
            EXPECT_EQ (frameOf (driver.block()[0].front()), heard) << "the queue plays on where it stopped";
        }
    }
}

} // namespace engine_test
} // namespace orvanthe
