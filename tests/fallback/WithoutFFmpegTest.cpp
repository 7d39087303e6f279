/*
 * Takes a sound file and a supposed video through import, audio extraction and video opening while
 * FFmpeg is hidden, and checks that each refuses with its own result or sentence. Import and video
 * opening finish later, so the test runs the message loop until their outcome is in.
 */
#include "../player/PlayerHarness.h"
#include "Hidden.h"
#include "engine/VideoAudio.h"
#include "engine/VideoDecoder.h"
#include "model/FFmpegLibrary.h"
#include "model/SharedFormatManager.h"
#include "tests/support/UserFolders.h"

namespace orvanthe
{
namespace
{

// Every sound file is read through FFmpeg, so without it nothing is imported: each file is
// named in the import's summary of what it skipped, and the program carries on.
TEST (WithoutFFmpeg, ImportsRefuseEveryFileAndSayWhich)
{
    ORVANTHE_REQUIRE_HIDDEN_LIBRARY();
    ASSERT_EQ (ffmpeg::library(), nullptr) << "FFmpeg was not hidden";
    test::isolateUserFolders();
    test::PlayerHarness harness;
    auto& model = harness.makeModel();
    test::TempFolder user;
    const auto wav = user / "take.wav";
    ASSERT_TRUE (test::writeSineWav (wav, 44100.0, 1, 0.2, 440.0));
    const auto video = user / "clip.mp4";
    ASSERT_TRUE (video.replaceWithText ("a movie"));

    EXPECT_EQ (openMediaReader (wav), nullptr);
    model.importFiles ({ wav, video });
    // The rejection message is complete only once importing has ended, so it is read after this
    // wait of at most 20 seconds.
    ASSERT_TRUE (test::dispatchUntil ([&] { return ! model.importing; }, 20000));
    EXPECT_FALSE (model.stagedImports.has_value());
    ASSERT_TRUE (model.rejectedMessage.has_value());
    EXPECT_EQ (*model.rejectedMessage, "skipped 2: take.wav, clip.mp4");

    juce::File sound;
    EXPECT_EQ (extractVideoAudio (video, user / "Sound", sound), "Couldn't read the audio in clip.mp4.");
    EXPECT_EQ (sound, juce::File());

    VideoDecoder decoder;
    std::optional<juce::String> opened;
    // The lock guards the result between the decoder's callback and the polling below, so the test
    // does not depend on which thread the callback runs on.
    std::mutex lock;
    decoder.open (video,
        [&] (const juce::String& error)
        {
            const std::lock_guard<std::mutex> hold (lock);
            opened = error;
        });
    ASSERT_TRUE (test::dispatchUntil (
        [&]
        {
            const std::lock_guard<std::mutex> hold (lock);
            return opened.has_value();
        },
        20000));
    EXPECT_EQ (*opened, "Couldn't play the video clip.mp4.");
    EXPECT_EQ (decoder.currentPicture(), nullptr);
}

} // namespace
} // namespace orvanthe
