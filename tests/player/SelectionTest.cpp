/*
 * Checks what selecting a track does to position, playback, loop and stored state. The tests fill
 * the harness's library, build the model, call select or one of the stepping commands, and compare
 * the model's fields with its engine or with the library document. Where peaks or the pyramid
 * matter, they first pump messages until these have arrived.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

// One second of silence, then tone.
float lateTone (int, juce::int64 frame)
{
    // 44100 frames make one second at 44100 Hz. A step of 0.06 radians per frame is a tone of
    // about 421 Hz.
    return frame < 44100 ? 0.0f : 0.5f * (float) std::sin ((double) frame * 0.06);
}

TEST (PlayerSelection, ReselectingKeepsThePosition)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 3.0);
    auto& model = harness.makeModel();
    model.select (id, false);
    model.seekTo (1.5);

    model.select (id, false);

    EXPECT_NEAR (model.playhead, 1.5, 1.0e-6);
    // The engine gets a wider tolerance than the model: 1.0e-3 s is about 44 frames at 44100 Hz.
    EXPECT_NEAR (model.engine.position(), 1.5, 1.0e-3);
}

TEST (PlayerSelection, OnlyTruePlays)
{
    const std::pair<std::optional<bool>, bool> cases[] = { { std::nullopt, false }, { false, false }, { true, true } };

    for (const auto& [autoplay, plays] : cases)
    {
        // Testing autoplay itself asks only whether a value is present, so the value has to be
        // read through *autoplay to tell true from false.
        SCOPED_TRACE (autoplay ? (*autoplay ? "true" : "false") : "none");
        // Built anew for each case, so that playback from one cannot carry over into the next.
        PlayerHarness harness;
        const auto id = harness.addTrack ("Take", 2.0);
        auto& model = harness.makeModel();

        model.select (id, autoplay);

        EXPECT_EQ (model.playing, plays);
        EXPECT_EQ (model.engine.isPlaying(), plays);
        EXPECT_EQ (model.playStart.has_value(), plays);
    }
}

TEST (PlayerSelection, LeadingSilenceIsSkippedOnlyWithoutAutoplay)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Late", 3.0, lateTone);
    harness.editTrack (id, [] (Track& t) { t.trimStartSilence = true; });
    auto& model = harness.makeModel();

    // The first selection computes the peaks on a worker and caches them.
    model.select (id, false);
    ASSERT_TRUE (dispatchUntil ([&] { return model.peaks.has_value(); }, PlayerHarness::jobWaitMs));
    const double audible = model.trimmedStart();
    // The tone starts at 1.0 s. The trimmed start has to come before it, so that the attack is
    // kept, but by less than 0.3 s.
    ASSERT_GT (audible, 0.7);
    ASSERT_LT (audible, 1.0);

    for (const bool autoplay : { false, true })
    {
        SCOPED_TRACE (autoplay ? "autoplay" : "no autoplay");
        model.stopPressed();
        // 0.2 s lies inside the silence, which makes the two outcomes differ: without autoplay the
        // playhead moves on to audible, with autoplay it stays where it was.
        model.seekTo (0.2);
        model.select (id, autoplay);

        EXPECT_NEAR (model.playhead, autoplay ? 0.2 : audible, 1.0e-6);
    }
}

TEST (PlayerSelection, SteppingStopsAtTheEndsOfTheList)
{
    PlayerHarness harness;
    const auto first = harness.addTrack ("One", 1.0);
    harness.addTrack ("Two", 1.0);
    const auto last = harness.addTrack ("Three", 1.0);
    auto& model = harness.makeModel();

    // Nothing is selected yet, so stepping back enters the list from its end.
    model.selectAdjacentTrack (-1);
    EXPECT_EQ (model.selectedTrackID, last);
    model.selectAdjacentTrack (1);
    EXPECT_EQ (model.selectedTrackID, last);

    model.select (first, false);
    model.seekTo (0.5);
    // There is no track before the first, so the step must leave the position alone as well as the
    // selection.
    model.selectAdjacentTrack (-1);
    EXPECT_EQ (model.selectedTrackID, first);
    EXPECT_NEAR (model.playhead, 0.5, 1.0e-3);

    // A step that does reach another track starts it from 0.0, in contrast to the 0.5 kept above.
    model.selectAdjacentTrack (1);
    EXPECT_NE (model.selectedTrackID, first);
    EXPECT_EQ (model.playhead, 0.0);
}

TEST (PlayerSelection, AFailedLoadLeavesNothingLoadedAndNothingPlayable)
{
    for (const bool unreadable : { false, true })
    {
        SCOPED_TRACE (unreadable ? "unreadable file" : "missing file");
        PlayerHarness harness;
        const auto good = harness.addTrack ("Good", 2.0);
        // The two failures differ in the file only. Both tracks have an entry with a length in the
        // library: 1.0 s for the unreadable one, 5.0 s for the missing one.
        const auto bad = unreadable ? harness.addTrack ("Bad", 1.0) : harness.addMissingTrack ("Bad", 5.0);

        if (unreadable)
            harness.mediaFile (bad).replaceWithText ("not audio");

        auto& model = harness.makeModel();
        model.select (good, true);
        ASSERT_TRUE (model.playing);

        // Without this wait the pyramid might still be null when the bad track is selected, and
        // the null check below would prove nothing.
        ASSERT_TRUE (dispatchUntil ([&] { return model.pyramid != nullptr; }, PlayerHarness::jobWaitMs));

        model.select (bad, false);
        EXPECT_EQ (model.selectedTrackID, bad);
        EXPECT_FALSE (model.engine.isLoaded());
        EXPECT_FALSE (model.playing);
        EXPECT_EQ (model.pyramid, nullptr);
        EXPECT_FALSE (model.peaks.has_value());

        // With nothing loaded, the toggle must not set the playing flag while the engine stays
        // silent.
        model.togglePlayPause();
        EXPECT_FALSE (model.engine.isPlaying());
        EXPECT_FALSE (model.playing);
        // With no audio to measure, the duration comes from the library entry.
        EXPECT_EQ (model.duration(), unreadable ? 1.0 : 5.0);
    }
}

TEST (PlayerSelection, SteppingNotesFollowsTheLoop)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Notes", 4.0);
    harness.editTrack (id, [] (Track& t)
    {
        for (int i = 0; i < 3; ++i)
        {
            Note note;
            note.name = "n" + juce::String (i);
            // The notes span 0.0 to 0.5, 1.0 to 1.5 and 2.0 to 2.5, so loopA alone tells which one
            // is current.
            note.a = i;
            note.b = i + 0.5;
            t.licks.push_back (note);
        }
    });
    auto& model = harness.makeModel();
    model.select (id, false);

    // No note is looped yet, so stepping back begins at the last one, at 2.0. The step forward
    // then has nowhere to go, and the next step back reaches 1.0.
    model.selectAdjacentNote (-1);
    EXPECT_EQ (model.loopA, 2.0);
    model.selectAdjacentNote (1);
    EXPECT_EQ (model.loopA, 2.0);
    model.selectAdjacentNote (-1);
    EXPECT_EQ (model.loopA, 1.0);
    EXPECT_TRUE (model.loopEnabled);
    EXPECT_NEAR (model.playhead, 1.0, 1.0e-3);
}

TEST (PlayerSelection, PersistenceIsSuspendedInTheNotesViewer)
{
    PlayerHarness harness;
    const auto first = harness.addTrack ("One", 2.0);
    const auto second = harness.addTrack ("Two", 2.0);
    harness.editTrack (second, [] (Track& t) { t.speed = 0.5; });
    auto& model = harness.makeModel();
    model.select (first, false);
    model.seekTo (1.0);
    // Set directly, because setNotesViewerOpen would also bring in viewerSpeed.
    model.notesViewerOpen = true;
    model.speed = 0.8;

    model.select (second, false);

    // The document still names the first track, whose lastPosition stays 0.0 although the playhead
    // stood at 1.0. Likewise the second track's stored speed of 0.5 does not replace the current
    // 0.8.
    EXPECT_EQ (harness.library().document().selectedTrackID, first);
    EXPECT_EQ (harness.library().document().tracks[0].lastPosition, 0.0);
    EXPECT_EQ (model.speed, 0.8);
}

} // namespace
} // namespace orvanthe::test
