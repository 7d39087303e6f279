/*
 * Checks the notes viewer, which borrows the player to play notes from any track and gives it back
 * on closing. Opening takes a snapshot of the player, notes then play with the viewer's own speed,
 * and closing restores the snapshot. The tests share a library of two tracks and compare the model
 * and the stored document before and after.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

float silence (int, juce::int64)
{
    return 0.0f;
}

// Returns a reference into the live document, so a caller comparing before with after must copy
// the track first.
const Track& trackOf (PlayerModel& model, const juce::Uuid& id)
{
    for (const auto& track : model.store->document().tracks)
        if (track.id == id)
            return track;
    throw std::logic_error ("no such track");
}

// Track A has settings that differ from the defaults, so that a failed restore shows; track B
// holds one note from 1.0 to 2.0 s. The note's id is made with the member, before the constructor
// body stores it.
struct ViewerLibrary
{
    ViewerLibrary()
    {
        a = harness.addTrack ("A", 75.0, silence);
        b = harness.addTrack ("B", 4.0);
        harness.editTrack (a,
            [] (Track& t)
            {
                t.speed = 0.8;
                t.lastPosition = 70.0;
                t.loopA = 10.0;
                t.loopB = 12.0;
                t.loopEnabled = true;
            });
        harness.editTrack (b,
            [this] (Track& t)
            {
                t.lastPosition = 0.5;
                t.licks = { Note { lick, "Lick", 1.0, 2.0, 0, {} } };
            });
    }

    PlayerHarness harness;
    juce::Uuid a, b, lick;
};

TEST (PlayerViewer, ClosingRestoresThePlayerAndStoresNothingOfTheViewer)
{
    ViewerLibrary lib;
    auto& model = lib.harness.makeModel();
    model.select (lib.a, false);
    ASSERT_NEAR (model.playhead, 70.0, 1.0e-6);
    // A copy, since the viewer is about to play this very track and its stored position must stay
    // 0.5 s.
    const Track storedB = trackOf (model, lib.b);

    model.setNotesViewerOpen (true);
    EXPECT_TRUE (model.notesViewerOpen);
    EXPECT_EQ (model.speed, 1.0);
    EXPECT_FALSE (model.monoSum);

    model.playLibraryNote (lib.b, lib.lick);
    EXPECT_EQ (model.selectedTrackID, lib.b);
    EXPECT_TRUE (model.isPlayingNote (lib.b, lib.lick));
    // Goes to viewerSpeed: closing brings back the 0.8 of track A, and reopening brings back 0.6.
    model.setSpeed (0.6);
    lib.harness.play (0.2);

    model.setNotesViewerOpen (false);

    EXPECT_FALSE (model.notesViewerOpen);
    EXPECT_FALSE (model.playing);
    EXPECT_EQ (model.selectedTrackID, lib.a);
    EXPECT_NEAR (model.playhead, 70.0, 1.0e-6);
    EXPECT_EQ (model.speed, 0.8);
    EXPECT_EQ (model.loopA, std::optional<double> (10.0));
    EXPECT_EQ (model.sidebarSelection, std::set<juce::Uuid> { lib.a });
    EXPECT_TRUE (trackOf (model, lib.b) == storedB);
    EXPECT_EQ (model.store->document().selectedTrackID, lib.a);
    EXPECT_EQ (model.viewerSpeed, 0.6);

    model.setNotesViewerOpen (true);
    EXPECT_EQ (model.speed, 0.6);
}

TEST (PlayerViewer, OpeningTwiceTakesOneSnapshot)
{
    ViewerLibrary lib;
    auto& model = lib.harness.makeModel();
    model.select (lib.a, false);

    model.setNotesViewerOpen (true);
    model.playLibraryNote (lib.b, lib.lick);
    // A second snapshot here would hold track B, and closing would then return to the wrong track.
    model.setNotesViewerOpen (true);
    model.setNotesViewerOpen (false);

    EXPECT_EQ (model.selectedTrackID, lib.a);
}

// An empty player is a state to restore too: the note's track and loop must not stay behind.
TEST (PlayerViewer, ClosingWithNothingBeforeLeavesNothingLoaded)
{
    ViewerLibrary lib;
    auto& model = lib.harness.makeModel();

    model.setNotesViewerOpen (true);
    model.playLibraryNote (lib.b, lib.lick);
    model.setNotesViewerOpen (false);

    EXPECT_FALSE (model.selectedTrackID.has_value());
    EXPECT_FALSE (model.loopA.has_value());
    EXPECT_FALSE (model.loopEnabled);
    EXPECT_EQ (model.speed, 1.0);
    EXPECT_FALSE (model.engine.isLoaded());
}

TEST (PlayerViewer, OpeningANoteInThePlayerRestoresThenPlaysIt)
{
    ViewerLibrary lib;
    auto& model = lib.harness.makeModel();
    model.select (lib.b, false);

    model.setNotesViewerOpen (true);
    // Closes the viewer first, so the note plays in the restored player and its loop survives.
    model.openLibraryNoteInPlayer (lib.b, lib.lick);

    EXPECT_FALSE (model.notesViewerOpen);
    EXPECT_TRUE (model.isPlayingNote (lib.b, lib.lick));
    EXPECT_EQ (model.loopA, std::optional<double> (1.0));
    model.togglePlayPause();
    EXPECT_FALSE (model.isPlayingNote (lib.b, lib.lick));
}

} // namespace
} // namespace orvanthe::test
