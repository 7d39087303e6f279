/*
 * Gives an engine values that are not finite and checks that it keeps its state and still plays,
 * then checks that an unloaded engine has nothing left to play. The fixture writes a two-second
 * tone; each test makes its own engine and renders only after the calls it is about.
 */
#include "engine/AudioEngine.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanthe
{
namespace engine_guards_test
{

constexpr double rate = 44100.0;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class AudioEngineGuards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (test::useFakeSharedOutput (rate));
        ASSERT_TRUE (test::writeSineWav (file, rate, 2, 2.0, 440.0));
    }

    // Declared before the file, whose initialiser uses it.
    test::TempFolder folder;
    juce::File file = folder / "tone.wav";
};

TEST_F (AudioEngineGuards, NonFiniteValuesAreIgnored)
{
    AudioEngine engine;
    ASSERT_TRUE (engine.load (file, nan));
    EXPECT_EQ (engine.position(), 0.0);

    // A finite seek comes first, so that an ignored value shows as 1.0 kept; clamping -inf to the
    // track would give 0.
    engine.seekTo (1.0);
    engine.seekTo (nan);
    engine.seekTo (-inf);
    engine.setSpeed (nan);
    engine.setPitchCents (inf);
    engine.setChannelBlend (nan);
    engine.setVolume (nan);
    engine.setLoop (nan, 1.5, true);
    engine.setLoop (0.5, inf, true);

    EXPECT_NEAR (engine.position(), 1.0, 1.0e-9);

    test::EngineDriver driver (engine, rate);
    driver.start();
    const auto out = driver.render (4096);

    for (const auto& channel : out)
        for (const float sample : channel)
            ASSERT_TRUE (std::isfinite (sample));

    // Zeros are finite too, so the loop above would also accept silence.
    EXPECT_GT (test::lastAudibleSample (out[0]), 0);
}

TEST_F (AudioEngineGuards, UnloadLeavesNothingToPlay)
{
    AudioEngine engine;
    ASSERT_TRUE (engine.load (file, 0.5));
    engine.play();
    ASSERT_TRUE (engine.isPlaying());

    engine.unload();

    EXPECT_FALSE (engine.isLoaded());
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_EQ (engine.duration(), 0.0);
    // With no track, play() has no effect, and neither does the driver's start below.
    engine.play();
    EXPECT_FALSE (engine.isPlaying());

    test::EngineDriver driver (engine, rate);
    driver.start();
    EXPECT_EQ (test::lastAudibleSample (driver.render (2048)[0]), -1);
}

} // namespace engine_guards_test
} // namespace orvanthe
