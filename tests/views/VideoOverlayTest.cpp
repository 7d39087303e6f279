/*
 * Drives the video overlay against a fake video whose loads finish only when a test says so. Time
 * is the fixture's `seconds`, which feeds both the fake and the overlay, so drift, timeouts and
 * the end of a clip are reached by adding to a number, without waiting. Tests set the model's
 * playhead, speed and playing state, call `reconcile` or `timerCallback` by hand, and read the
 * result from the fake's counters and the overlay's state.
 */
#include "views/VideoOverlay.h"

#include "FakeVideoView.h"
#include "tests/player/PlayerHarness.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

/** An overlay on a fake video inside a canvas, with one clock for both (seconds). */
struct OverlayFixture
{
    OverlayFixture()
    {
        auto surface = std::make_unique<test::FakeVideoView> ([this] { return seconds; });
        // Kept before the move below, since the overlay takes over the surface.
        fake = surface.get();
        overlay = std::make_unique<VideoOverlay> (
            harness.makeModel(), std::move (surface), [this] { return seconds * 1000.0; });
        // Added without being shown, so the overlay stays hidden until a test makes it visible.
        canvas.addChildComponent (*overlay);
        canvas.setSize (1000, 400);
        clip.replaceWithText ("not read by the fake");
    }

    PlayerModel& model() { return harness.model(); }

    /** Shows the clip, completes its load and makes the overlay visible. */
    void loadAndShow()
    {
        overlay->showFile (clip);
        fake->finishLoad (fake->loads.size() - 1, juce::Result::ok());
        overlay->setVisible (true);
    }

    // Declaration order matters: `clip` is built from `harness.temp`, and the overlay, declared
    // after the harness, canvas and clock, is destroyed before them.
    test::PlayerHarness harness;
    juce::Component canvas;
    double seconds = 100.0;
    test::FakeVideoView* fake = nullptr; // owned by the overlay
    std::unique_ptr<VideoOverlay> overlay;
    juce::File clip = harness.temp / "clip.mp4";
};

TEST (VideoOverlayTest, PlacementFromTheFrameAndPresets)
{
    // The expected sizes are a 16:9 picture plus 35 px of height: 400 wide gives 225 + 35 = 260.
    // On a canvas 250 high the 550 px preset does not fit, so the width follows from the height:
    // (250 - 35) * 16 / 9 = 382, with the left edge still at 450.
    const struct
    {
        int canvasW, canvasH, preset; // -1: the default frame
        juce::Rectangle<int> bounds;
    } cases[] = {
        { 1000, 400, -1, { 660, 174, 340, 226 } },
        { 1000, 400, 1, { 600, 140, 400, 260 } },
        { 1000, 400, 2, { 450, 56, 550, 344 } },
        { 1000, 250, 2, { 450, 0, 382, 250 } },
        { 600, 300, 0, { 420, 164, 180, 136 } },
    };
    for (const auto& c : cases)
    {
        // A fresh fixture keeps the frame of one case out of the next.
        OverlayFixture f;
        f.canvas.setSize (c.canvasW, c.canvasH);
        if (c.preset < 0)
            f.overlay->placeFromModel();
        else
            f.overlay->applyPreset (c.preset);
        EXPECT_EQ (f.overlay->getBounds(), c.bounds) << c.canvasW << "x" << c.canvasH << " preset " << c.preset;
    }

    OverlayFixture small;
    small.canvas.setSize (600, 300);
    small.overlay->applyPreset (0);
    // The model keeps the width as a share of the canvas: 180 of 600 px is 0.3.
    EXPECT_NEAR (small.model().videoFrame.w, 0.3, 1e-9);
    EXPECT_FALSE (small.overlay->small.toggled);

    OverlayFixture cycle;
    cycle.overlay->placeFromModel();
    const auto title = test::mouseEvent (*cycle.overlay, { 30.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 2);
    // From the default frame a double click goes to the first preset, and after the last one it
    // wraps round.
    for (const int expected : { 0, 1, 2, 0 })
    {
        cycle.overlay->mouseDoubleClick (title);
        EXPECT_EQ (cycle.overlay->matchingPreset(), expected);
        EXPECT_TRUE (cycle.overlay->sizeChips[(size_t) expected]->toggled);
    }
}

TEST (VideoOverlayTest, ReconcileFollowsTheModel)
{
    OverlayFixture f;
    auto& model = f.model();
    f.loadAndShow();
    EXPECT_EQ (f.fake->getAudioVolume(), 0.0f);
    // Loading and showing may seek too, so later counts are taken relative to this.
    const int seeksAtStart = f.fake->seeks;

    // Paused: a drift above 0.02 s is corrected at once.
    model.playhead = 0.03;
    f.overlay->reconcile (false);
    EXPECT_EQ (f.fake->seeks, seeksAtStart + 1);
    EXPECT_DOUBLE_EQ (f.fake->getPlayPosition(), 0.03);

    // Playing: the video starts at the playhead with the model's speed.
    model.playing = true;
    model.speed = 0.75;
    f.overlay->reconcile (false);
    EXPECT_TRUE (f.fake->isPlaying());
    EXPECT_DOUBLE_EQ (f.fake->getPlaySpeed(), 0.75);

    // While playing, a seek needs both a large enough drift and `force`: 0.1 s is tolerated even
    // when forced, 0.2 s only when not.
    const struct
    {
        double drift;
        bool force;
        bool seeks;
    } cases[] = { { 0.1, true, false }, { 0.2, false, false }, { 0.2, true, true } };
    for (const auto& c : cases)
    {
        // The clock stands still here, so the drift is exactly the one in the table.
        model.playhead = f.fake->getPlayPosition() + c.drift;
        const int before = f.fake->seeks;
        f.overlay->reconcile (c.force);
        EXPECT_EQ (f.fake->seeks - before, c.seeks ? 1 : 0) << c.drift << " " << c.force;
    }

    // A rate change while playing.
    model.speed = 1.25;
    f.overlay->reconcile (false);
    EXPECT_DOUBLE_EQ (f.fake->getPlaySpeed(), 1.25);

    // Hidden: the video pauses; shown again, it seeks and plays.
    f.overlay->setVisible (false);
    EXPECT_FALSE (f.fake->isPlaying());
    model.playhead = 7.0;
    // No `reconcile` call follows: showing the overlay must resynchronise by itself.
    f.overlay->setVisible (true);
    EXPECT_TRUE (f.fake->isPlaying());
    EXPECT_DOUBLE_EQ (f.fake->getPlayPosition(), 7.0);
}

TEST (VideoOverlayTest, AnEndedVideoHoldsItsLastFrameWhileTheSoundPlaysOn)
{
    OverlayFixture f;
    auto& model = f.model();
    f.fake->duration = 10.0;
    f.loadAndShow();
    model.playing = true;
    model.playhead = 9.5;
    f.overlay->reconcile (true);
    ASSERT_TRUE (f.fake->isPlaying());

    // Half a second carries the video from 9.5 to its end at 10.0, while the playhead is already
    // past it.
    f.seconds += 0.5;
    model.playhead = 10.2;
    f.overlay->reconcile (true);
    EXPECT_FALSE (f.fake->isPlaying());
    EXPECT_DOUBLE_EQ (f.fake->getPlayPosition(), 10.0);
    const int seeks = f.fake->seeks, plays = f.fake->plays;
    // The playhead runs on to 12.2, which is 2.2 s of drift, yet no tick may seek or restart the
    // ended video.
    for (int tick = 0; tick < 8; ++tick)
    {
        f.seconds += 0.25;
        model.playhead += 0.25;
        f.overlay->timerCallback();
    }
    EXPECT_EQ (f.fake->seeks, seeks);
    EXPECT_EQ (f.fake->plays, plays);
}

TEST (VideoOverlayTest, ALoadThatNeverCompletesFailsAfterTwentySeconds)
{
    OverlayFixture f;
    f.overlay->showFile (f.clip);
    f.overlay->setVisible (true);
    // Exactly 20 s is still in time; only the next quarter second goes over the limit.
    f.seconds += 20.0;
    f.overlay->timerCallback();
    EXPECT_FALSE (f.overlay->failed);
    f.seconds += 0.25;
    f.overlay->timerCallback();
    EXPECT_TRUE (f.overlay->failed);
    EXPECT_TRUE (f.model().videoFailed);
}

TEST (VideoOverlayTest, LateCompletionsForAnotherFileAreIgnored)
{
    OverlayFixture f;
    const auto upper = f.harness.temp / "CLIP.mp4";
    upper.replaceWithText ("another file, differing only in case");
    f.overlay->showFile (f.clip);
    f.overlay->showFile (upper);
    // Load 0 belongs to the replaced file, so its failure must not mark the current one as failed.
    f.fake->finishLoad (0, juce::Result::fail ("late"));
    EXPECT_FALSE (f.overlay->failed);
    EXPECT_FALSE (f.model().videoFailed);

    // Set before the load finishes, so the overlay can take its aspect from a portrait picture,
    // 0.5625.
    f.fake->nativeSize = { 1080, 1920 };
    f.fake->finishLoad (1, juce::Result::ok());
    EXPECT_TRUE (f.overlay->loaded);
    EXPECT_DOUBLE_EQ (f.overlay->aspect, 1080.0 / 1920.0);
}

} // namespace
} // namespace orvanthe
