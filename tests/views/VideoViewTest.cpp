/*
 * Exercises the real video view on clips generated for each test, then checks that the fake used
 * by other tests keeps the same contract. Loads complete through the message loop, so a test
 * starts one with `recordInto`, pumps the loop with `loopUntil` and then reads the `Outcome`. The
 * clips carry a number in every frame, which `paintedIndex` reads back from the painted component
 * to prove which frame is on screen.
 */
#include "views/VideoView.h"

#include "FakeVideoView.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VideoFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace orvanthe
{
namespace
{

/** Runs the message loop until `ready` holds; false when it never does (a generous limit). */
template <typename Ready>
bool loopUntil (Ready&& ready)
{
    // 3000 turns of 10 ms allow about 30 s. Pumping the loop, rather than sleeping, lets queued
    // completions run on this thread.
    for (int i = 0; i < 3000 && ! ready(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Asked once more, because the last turn may have made it true.
    return ready();
}

/** The number an index clip shows in the view's painting. */
int paintedIndex (VideoView& view)
{
    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
    // Four bytes per pixel with no padding between rows: in an image 128 wide, pixel (3, 1) starts
    // at (128 + 3) * 4 = 524.
    std::vector<juce::uint8> pixels ((size_t) snapshot.getWidth() * (size_t) snapshot.getHeight() * 4);
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
        {
            const auto colour = snapshot.getPixelAt (x, y);
            auto* p = pixels.data() + ((size_t) y * (size_t) snapshot.getWidth() + (size_t) x) * 4;
            // The buffer is filled in the order blue, green, red, alpha, whatever format the
            // snapshot has.
            p[0] = colour.getBlue();
            p[1] = colour.getGreen();
            p[2] = colour.getRed();
            p[3] = colour.getAlpha();
        }
    return test::indexShown (pixels.data(), snapshot.getWidth(), snapshot.getHeight());
}

struct Outcome
{
    // Empty until the first completion, so check `calls` before reading it.
    std::optional<juce::Result> result;
    juce::String url; // as text: assigning a JUCE 7 URL copies an empty block through a null pointer
    int calls = 0;
};

VideoSurface::LoadDone recordInto (Outcome& outcome)
{
    // The outcome is captured by reference and must stay alive for as long as the load can still
    // complete.
    return [&outcome] (const juce::URL& url, juce::Result result) {
        outcome.url = url.toString (false);
        outcome.result = result;
        ++outcome.calls;
    };
}

class VideoViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ORVANTHE_REQUIRE_TOOL ("ffmpeg");
        clip = test::makeIndexClip (folder / "index.mp4", 4.0);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // clip.
        ASSERT_TRUE (clip.existsAsFile());
    }

    test::TempFolder folder;
    juce::File clip;
};

TEST_F (VideoViewTest, LoadsInTheBackgroundAndPaintsTheFrameAtTheSoughtPosition)
{
    VideoView view ([] { return 0.0; });
    view.setSize (test::indexClipWidth, test::indexClipHeight);
    Outcome outcome;
    view.loadAsync (juce::URL (clip), recordInto (outcome));
    // The completion must not run inside `loadAsync` itself.
    EXPECT_EQ (outcome.calls, 0);
    ASSERT_TRUE (loopUntil ([&] { return outcome.calls > 0; }));
    ASSERT_TRUE (outcome.result->wasOk());
    EXPECT_EQ (outcome.url, juce::URL (clip).toString (false));
    EXPECT_EQ (view.getVideoNativeSize(), juce::Rectangle<int> (128, 32));
    EXPECT_NEAR (view.getVideoDuration(), 4.0, 0.05);
    // The first frame is expected as soon as the load has completed, with no further turn of the
    // loop.
    EXPECT_EQ (paintedIndex (view), 0);

    // The positions go back as well as forward, so seeking in both directions is covered.
    for (const double t : { 1.23, 0.45, 3.0 })
    {
        view.setPlayPosition (t);
        // The position reports the target at once; the picture may follow later, which is why the
        // check below pumps the loop.
        EXPECT_DOUBLE_EQ (view.getPlayPosition(), t);
        const int expected = (int) std::floor (t * test::indexClipRate);
        EXPECT_TRUE (loopUntil ([&] { return paintedIndex (view) == expected; })) << t;
    }
}

TEST_F (VideoViewTest, SpeedIsZeroWhilePausedAndAppliesAtThePlay)
{
    VideoView view ([] { return 0.05; });
    view.setSize (64, 16);
    Outcome outcome;
    view.loadAsync (juce::URL (clip), recordInto (outcome));
    ASSERT_TRUE (loopUntil ([&] { return outcome.calls > 0; }));

    // Set while paused, the speed is only remembered: it reads 0 until `play` puts it to use.
    view.setPlaySpeed (2.0);
    EXPECT_FALSE (view.isPlaying());
    EXPECT_EQ (view.getPlaySpeed(), 0.0);
    view.play();
    EXPECT_TRUE (view.isPlaying());
    EXPECT_EQ (view.getPlaySpeed(), 2.0);
    EXPECT_TRUE (loopUntil ([&] { return view.getPlayPosition() > 0.5; }));
    view.stop();
    EXPECT_FALSE (view.isPlaying());
    const auto held = view.getPlayPosition();
    // Gives a position that still ran 30 ms in which to move.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (view.getPlayPosition(), held);

    view.setAudioVolume (0.0f);
    EXPECT_EQ (view.getAudioVolume(), 0.0f);
}

TEST_F (VideoViewTest, FilesThatCannotShowAPictureFailThroughTheCompletion)
{
    // A sound file whose only picture is its cover, a file that does not exist and a remote
    // address. Each must end in a failed completion rather than in silence.
    const juce::URL cases[] = {
        juce::URL (test::makeSoundWithCover (folder / "cover.m4a")),
        juce::URL (folder / "missing.mp4"),
        juce::URL ("https://example.invalid/clip.mp4"),
    };
    for (const auto& url : cases)
    {
        VideoView view ([] { return 0.0; });
        Outcome outcome;
        view.loadAsync (url, recordInto (outcome));
        ASSERT_TRUE (loopUntil ([&] { return outcome.calls > 0; })) << url.toString (false);
        EXPECT_TRUE (outcome.result->failed());
        EXPECT_TRUE (view.getVideoNativeSize().isEmpty());
        EXPECT_FALSE (view.isPlaying());
    }
}

TEST_F (VideoViewTest, ClosingDuringALoadOrDestroyingRunsNoCompletion)
{
    const auto other = test::makeIndexClip (folder / "other.mp4", 1.0);
    {
        VideoView view ([] { return 0.0; });
        Outcome first, second;
        view.loadAsync (juce::URL (clip), recordInto (first));
        view.closeVideo();
        view.loadAsync (juce::URL (other), recordInto (second));
        ASSERT_TRUE (loopUntil ([&] { return second.calls > 0; }));
        // A stray completion of the closed load gets another 100 ms to show up before the counts
        // are read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (first.calls, 0);
        EXPECT_EQ (second.calls, 1);
        EXPECT_EQ (second.url, juce::URL (other).toString (false));
    }

    // Declared outside the view's scope, so a completion arriving after the view is gone would
    // still have a live object to be counted in.
    Outcome gone;
    {
        auto view = std::make_unique<VideoView> ([] { return 0.0; });
        view->loadAsync (juce::URL (clip), recordInto (gone));
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (gone.calls, 0);

    // Destroyed while playing, with pictures on their way.
    for (int i = 0; i < 3; ++i)
    {
        auto view = std::make_unique<VideoView> ([] { return 0.02; });
        view->setSize (128, 32);
        Outcome outcome;
        view->loadAsync (juce::URL (clip), recordInto (outcome));
        ASSERT_TRUE (loopUntil ([&] { return outcome.calls > 0; }));
        view->setPlaySpeed (1.5);
        view->play();
        // Waits of 0, 20 and 40 ms place the destruction at different moments of playback.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20 * i);
        view.reset();
    }
}

TEST (FakeVideoViewTest, PositionRunsOnTheInjectedClockAndLoadsFinishOnRequest)
{
    double now = 10.0;
    test::FakeVideoView fake ([&] { return now; });
    Outcome outcome;
    fake.loadAsync (juce::URL (juce::File ("/videos/a.mp4")), recordInto (outcome));
    EXPECT_EQ (outcome.calls, 0);
    EXPECT_TRUE (fake.getVideoNativeSize().isEmpty());
    fake.finishLoad (0, juce::Result::ok());
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_EQ (fake.getVideoNativeSize(), juce::Rectangle<int> (1920, 1080));

    fake.setPlaySpeed (2.0);
    fake.setPlayPosition (3.0);
    fake.play();
    now += 1.5;
    // 1.5 s on the clock at double speed adds 3 to the position of 3.
    EXPECT_DOUBLE_EQ (fake.getPlayPosition(), 6.0);
    EXPECT_EQ (fake.getPlaySpeed(), 2.0);
    fake.stop();
    now += 1.0;
    EXPECT_DOUBLE_EQ (fake.getPlayPosition(), 6.0);
    EXPECT_EQ (fake.getPlaySpeed(), 0.0);
    // Only the explicit `setPlayPosition` counts as a seek, not the play or the stop.
    EXPECT_EQ (fake.seeks, 1);
}

} // namespace
} // namespace orvanthe
