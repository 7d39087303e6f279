/*
 * Loads files of one, two and six channels into the same engine and checks that the channel count
 * follows the latest load, and is 0 before the first and after a failed one.
 */
#include "engine/AudioEngine.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (AudioEngineChannelsTest, TheLoadedFileGivesTheChannelCount)
{
    ASSERT_TRUE (test::useFakeSharedOutput (44100.0));
    test::TempFolder folder;
    AudioEngine engine;
    EXPECT_EQ (engine.channelCount(), 0);

    for (const int channels : { 1, 2, 6 })
    {
        const auto file = folder / ("c" + juce::String (channels) + ".wav");
        ASSERT_TRUE (test::writeWav (file, 44100.0, channels, 4410, [] (int, juce::int64) { return 0.0f; }));
        ASSERT_TRUE (engine.load (file, 0.0));
        EXPECT_EQ (engine.channelCount(), channels);
    }

    // Named .wav so that the content is what fails; the 6 of the last file must not remain.
    const auto notAudio = folder / "notes.wav";
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    EXPECT_FALSE (engine.load (notAudio, 0.0));
    EXPECT_EQ (engine.channelCount(), 0);
}

} // namespace
} // namespace orvanthe
