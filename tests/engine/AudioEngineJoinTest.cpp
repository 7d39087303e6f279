#include "engine/AudioEngine.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace orvanthe
{
namespace engine_join_test
{

constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr float level = 0.1f; // -20 dBFS
constexpr double toneHz = 440.0;

/** The largest step between neighbouring samples: a click shows as a step far larger than a
    steady tone's own. */
float largestStep (const std::vector<float>& samples, size_t from = 1, size_t to = SIZE_MAX)
{
    float largest = 0.0f;

    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, samples.size()); ++i)
        largest = std::max (largest, std::abs (samples[i] - samples[i - 1]));

    return largest;
}

struct Setting
{
    double speed, cents;
};

std::ostream& operator<< (std::ostream& out, const Setting& s)
{
    return out << "speed " << s.speed << ", " << s.cents << " cents";
}

/** A steady tone at a speed and transposition, played into a fake device block by block, as the
    device's output. */
class AudioEngineJoinTest : public ::testing::TestWithParam<Setting>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (test::useFakeSharedOutput (rate));
        const auto file = folder / "tone.wav";
        test::writeWav (file, rate, 1, (juce::int64) (6.0 * rate),
            [] (int, juce::int64 k) { return level * (float) std::sin (2.0 * M_PI * toneHz * (double) k / rate); });
        ASSERT_TRUE (engine.load (file, 1.0));
        engine.setSpeed (GetParam().speed);
        engine.setPitchCents (GetParam().cents);
    }

    void render (double seconds)
    {
        const auto out = driver.render ((int) (seconds * rate));
        heard.insert (heard.end(), out[0].begin(), out[0].end());
    }

    /** The largest step of the steady tone, at the highest pitch a case plays. */
    double ownStep (double cents) const { return level * 2.0 * M_PI * toneHz * std::exp2 (cents / 1200.0) / rate; }

    test::TempFolder folder;
    AudioEngine engine;
    test::EngineDriver driver { engine, rate, block };
    std::vector<float> heard;
};

struct Join
{
    const char* name;
    std::function<void()> act; // while playing
    double centsAfter = 0.0; // added to the setting's transposition by the act
};

// Each join while the tone plays, away from the tone's zero crossings: without a fade, the old
// sound stops or the new one starts at a step many times the tone's own.
TEST_P (AudioEngineJoinTest, NoJoinStepsFurtherThanTheToneItself)
{
    const auto [speed, cents] = GetParam();
    // Near the tone's crest.
    constexpr double start = 1.0006;
    const auto pauseAndPlay = [this] (const std::function<void()>& whilePaused)
    {
        engine.pause();
        whilePaused();
        const auto from = heard.size();
        render (0.05);
        // Faded out within the fade and a block: silent after it.
        EXPECT_EQ (test::lastAudibleSample ({ heard.begin() + (long) from + 2 * block, heard.end() }, 0.0f), -1)
            << "still sounding while paused";
        engine.play();
    };

    const Join joins[] = {
        { "seek", [this] { engine.seekTo (3.0071); } },
        { "pause and play", [&] { pauseAndPlay ([] {}); } },
        { "stop, back to the start, and play", [&] { pauseAndPlay ([this] { engine.seekTo (start); }); } },
        { "speed change", [&] { engine.setSpeed (speed == 1.0 ? 0.75 : 1.0); } },
        { "pitch change", [&] { engine.setPitchCents (cents + 100.0); }, 100.0 },
        { "loop set around the position", [this] { engine.setLoop (0.9, 1.9, true); } },
    };

    for (const auto& join : joins)
    {
        SCOPED_TRACE (join.name);
        heard.assign (1, 0.0f); // the silence before Play
        engine.setLoop (std::nullopt, std::nullopt, false);
        engine.setPitchCents (cents);
        engine.setSpeed (speed);
        engine.seekTo (start);
        driver.start();
        render (0.3);
        const auto joined = heard.size();
        join.act();
        render (0.3);

        ASSERT_GT (largestStep (heard, block), 0.9 * ownStep (cents)) << "no tone";
        EXPECT_LT (largestStep (heard, 1, joined), 1.5 * ownStep (cents)) << "at Play";
        EXPECT_LT (largestStep (heard, joined - 1), 1.5 * ownStep (cents + join.centsAfter)) << "at the join";
    }
}

// A loop of a length no whole number of the tone's periods wraps at a step the size of the tone
// unless its end fades into what comes before its start.
TEST_P (AudioEngineJoinTest, ALoopWrapsWithoutAStep)
{
    engine.setLoop (0.9, 1.2311, true);
    engine.seekTo (1.0);
    driver.start();
    render (1.2);

    EXPECT_LT (largestStep (heard, block), 1.5 * ownStep (GetParam().cents));
}

// A change that comes while little is queued (just after a seek joined) joins early enough for
// the queued sound to fade out whole.
TEST_P (AudioEngineJoinTest, AChangeWhileLittleIsQueuedJoinsWithoutAStep)
{
    const auto [speed, cents] = GetParam();
    driver.start();
    render (0.2);

    {
        const std::lock_guard<std::recursive_mutex> heldOff (AudioEngineProbe::producerMutex (engine));
        const auto joinNow = [this]
        {
            while (AudioEngineProbe::joining (engine))
                AudioEngineProbe::step (engine);
        };
        engine.seekTo (3.0071);
        joinNow();
        engine.setSpeed (speed == 1.0 ? 0.75 : 1.0);
        joinNow();
    }

    render (0.3);
    EXPECT_LT (largestStep (heard, block), 1.5 * ownStep (cents));
}

INSTANTIATE_TEST_SUITE_P (Settings, AudioEngineJoinTest,
    ::testing::Values (Setting { 1.0, 0.0 }, Setting { 0.75, 300.0 }, Setting { 1.5, -200.0 }),
    [] (const auto& info) { return "Case" + std::to_string (info.index); });

//==============================================================================
// Every sample names its own frame (float WAV stores k / 2^20 exactly).
float frameValue (juce::int64 frame)
{
    return (float) std::ldexp ((double) (frame + 1), -20);
}

class AudioEngineLoopJoinTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (test::useFakeSharedOutput (rate)); }

    test::TempFolder folder;
    AudioEngine engine;
    test::EngineDriver driver { engine, rate, block };
};

// The crossfade at a loop's end blends the frames before the end into those before the start:
// every other frame plays as it is, so the loop keeps its length and the position its stamps.
TEST_F (AudioEngineLoopJoinTest, TheLoopEndFadesIntoWhatPrecedesTheStartAndTheLoopKeepsItsLength)
{
    const auto file = folder / "index.wav";
    test::writeWav (
        file, rate, 1, (juce::int64) (2.0 * rate), [] (int, juce::int64 k) { return frameValue (k); }, 32);
    ASSERT_TRUE (engine.load (file, 0.9));
    engine.setLoop (0.5, 1.0, true);
    driver.start();
    // Past the fade-in at Play.
    driver.render (4 * block);

    const auto a = (juce::int64) (0.5 * rate), b = (juce::int64) (1.0 * rate), length = b - a;
    const auto start = (juce::int64) (0.9 * rate) + 4 * block;
    const auto out = driver.render ((int) (1.2 * rate))[0];
    int blended = 0, wraps = 0;
    float lastWeight = 0.0f;

    for (size_t i = 0; i < out.size(); ++i)
    {
        // Where the source is read: straight on to the loop's end, then round the loop.
        auto frame = start + (juce::int64) i;
        while (frame >= b)
            frame -= length;

        wraps += frame == a ? 1 : 0;
        const float own = frameValue (frame), before = frameValue (frame - length);
        const float weight = (out[i] - own) / (before - own);

        if (std::abs (out[i] - own) < 1e-9f)
        {
            lastWeight = 0.0f;
            continue;
        }

        // Within the last 10 ms before the end, a weight rising from 0 to 1.
        ++blended;
        EXPECT_GE (frame, b - (juce::int64) (0.01 * rate)) << "output frame " << i;
        EXPECT_GE (weight, lastWeight) << "output frame " << i;
        EXPECT_LE (weight, 1.0f) << "output frame " << i;
        lastWeight = weight;
    }

    EXPECT_EQ (wraps, 3);
    EXPECT_GT (blended, 3 * (int) (0.009 * rate));
    EXPECT_LT (blended, 3 * (int) (0.011 * rate));
}

} // namespace engine_join_test
} // namespace orvanthe
