/*
 * Follows a track deletion through PlayerModel: requestDelete fills pendingDelete, confirmDelete
 * takes the tracks out of the document and pushes an undo step, and undoLast puts them back. The
 * files stay in place while that step can still be undone. They are dealt with once newer steps
 * push it out of the history or the model is destroyed, and the tests then look at the media, the
 * peaks and the Trash.
 */
#include "PlayerHarness.h"
#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

std::vector<juce::String> titles (const PlayerModel& model)
{
    std::vector<juce::String> result;
    for (const auto& track : model.store->document().tracks)
        result.push_back (track.title);
    return result;
}

// Points into the document's own list, or is null when no group has the name. Look the group up
// again after a step that may change the list, as the undo test does after undoLast.
const ItemGroup* groupNamed (const PlayerModel& model, const juce::String& name)
{
    for (const auto& group : model.store->document().groups)
        if (group.name == name)
            return &group;
    return nullptr;
}

/** Pushes enough other steps that the oldest one leaves the 25-step history. */
void pushOutOfHistory (PlayerModel& model)
{
    // The deletion plus these 25 makes 26 steps, one more than the history holds, so the deletion
    // is dropped and its commit runs.
    for (int i = 0; i < 25; ++i)
        model.pushUndo (
            "other " + juce::String (i), [] {}, [] {});
}

class PlayerDeletion : public ::testing::Test
{
protected:
    PlayerDeletion() { isolateUserFolders(); }
};

TEST_F (PlayerDeletion, UndoPutsTracksBackInPlaceAndIntoTheirGroups)
{
    PlayerHarness harness;
    std::vector<juce::Uuid> ids;
    for (const auto* title : { "T0", "T1", "T2", "T3", "T4" })
        ids.push_back (harness.addTrack (title, 0.5));
    auto& groups = harness.library().document().groups;
    // The three groups fare differently when T1 and T3 go: Pair keeps one of its two members,
    // Alone loses its only one and is removed, Last is not affected.
    groups.push_back (ItemGroup { juce::Uuid(), "Pair", 2, { ids[1], ids[2] }, true });
    groups.push_back (ItemGroup { juce::Uuid(), "Alone", 5, { ids[3] }, false });
    groups.push_back (ItemGroup { juce::Uuid(), "Last", 0, { ids[4] }, false });
    auto& model = harness.makeModel();
    model.select (ids[3], true);

    // The last id is a fresh random one that belongs to no track and must be left out of
    // pendingDelete.
    model.requestDelete ({ ids[1], ids[3], juce::Uuid() });
    ASSERT_EQ (model.pendingDelete, (std::set<juce::Uuid> { ids[1], ids[3] }));
    model.confirmDelete();

    EXPECT_EQ (titles (model), (std::vector<juce::String> { "T0", "T2", "T4" }));
    EXPECT_FALSE (model.selectedTrackID.has_value());
    EXPECT_FALSE (model.playing);
    EXPECT_FALSE (model.engine.isLoaded());
    EXPECT_EQ (groupNamed (model, "Alone"), nullptr);
    EXPECT_FALSE (model.store->document().selectedTrackID.has_value());
    EXPECT_EQ (model.undoSteps.back().label, "delete of 2 tracks");

    // Edits made after the deletion survive its undo.
    model.store->updateGroup (groupNamed (model, "Pair")->id, [] (ItemGroup& g) { g.name = "Duo"; });
    model.undoLast();

    EXPECT_EQ (titles (model), (std::vector<juce::String> { "T0", "T1", "T2", "T3", "T4" }));
    const auto* duo = groupNamed (model, "Duo");
    ASSERT_NE (duo, nullptr);
    // T1 is back in front of T2 although the group was renamed meanwhile, so undo has to mend the
    // current group, not overwrite it with an old copy.
    EXPECT_EQ (duo->trackIDs, (std::vector<juce::Uuid> { ids[1], ids[2] }));
    EXPECT_TRUE (duo->collapsed);
    const auto& restored = model.store->document().groups;
    ASSERT_EQ (restored.size(), 3u);
    EXPECT_EQ (restored[1].name, "Alone");
    EXPECT_EQ (restored[1].colorLabel, 5);
    EXPECT_EQ (restored[1].trackIDs, std::vector<juce::Uuid> { ids[3] });
    // Undo restores the selection stored in the document but leaves the model itself with nothing
    // selected.
    EXPECT_EQ (model.store->document().selectedTrackID, ids[3]);
    EXPECT_FALSE (model.selectedTrackID.has_value());
}

TEST_F (PlayerDeletion, TheCommitTrashesTheCopyAndDeletesThePeaks)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Gone " + juce::Uuid().toString(), 0.5);
    const auto keep = harness.addTrack ("Kept", 0.5);
    auto& model = harness.makeModel();
    const auto media = harness.mediaFile (id);
    // Only the id is set, so the test relies on the cache file name depending on no other field.
    Track track;
    track.id = id;
    const auto peaks = model.store->waveformCacheFile (track);
    ASSERT_TRUE (peaks.replaceWithText ("peaks"));

    model.requestDelete ({ id });
    model.confirmDelete();
    EXPECT_TRUE (media.existsAsFile()); // undoable until the step leaves the history
    EXPECT_EQ (model.undoSteps.back().label, "delete of \"" + media.getFileNameWithoutExtension() + "\"");

    pushOutOfHistory (model);

    EXPECT_FALSE (media.exists());
    EXPECT_FALSE (peaks.exists());
    EXPECT_TRUE (trashedCopy (media).existsAsFile());
    EXPECT_TRUE (trashInfo (media).loadFileAsString().contains ("Path="));
    EXPECT_TRUE (harness.mediaFile (keep).existsAsFile());
}

TEST_F (PlayerDeletion, ASharedCopyAndAPathLeavingMediaAreNeverTrashed)
{
    PlayerHarness harness;
    const auto original = harness.addTrack ("Shared", 0.5);
    const auto twin = harness.addTrack ("Twin", 0.5);
    // Both tracks now name Shared.wav, so deleting the twin leaves the file in use by the
    // original.
    harness.editTrack (twin, [] (Track& t) { t.fileName = "Shared.wav"; });
    const auto outside = harness.library().root().getChildFile ("x.wav");
    ASSERT_TRUE (outside.replaceWithText ("not ours to trash"));
    const auto escaping = harness.addMissingTrack ("Escaping", 1.0);
    harness.editTrack (escaping,
        [] (Track& t)
        {
            // Leads up out of the media folder to the x.wav written in the library root, both as
            // audio and as video.
            t.fileName = "../x.wav";
            t.videoFileName = "../x.wav";
        });
    const auto shared = harness.mediaFile (original);
    auto& model = harness.makeModel();

    model.requestDelete ({ twin, escaping });
    model.confirmDelete();
    harness.destroyModel(); // quitting commits what is still held

    EXPECT_TRUE (shared.existsAsFile());
    EXPECT_EQ (outside.loadFileAsString(), "not ours to trash");
    EXPECT_FALSE (trashedCopy (outside).exists());
}

TEST_F (PlayerDeletion, ARefusingTrashKeepsTheFileAndSaysSo)
{
    const auto trash = trashHome().getChildFile ("Trash");
    const auto aside = trashHome().getChildFile ("Trash aside");
    if (trash.isDirectory())
    {
        ASSERT_TRUE (trash.moveFileTo (aside));
    }
    ASSERT_TRUE (trash.replaceWithText ("in the way"));

    {
        // The inner scope destroys the harness, and with it the model, while the plain file still
        // blocks the Trash. The folder is put back only after that.
        PlayerHarness harness;
        const auto id = harness.addTrack ("Refused", 0.5);
        auto& model = harness.makeModel();
        const auto media = harness.mediaFile (id);

        model.requestDelete ({ id });
        model.confirmDelete();
        pushOutOfHistory (model);

        EXPECT_TRUE (media.existsAsFile());
        ASSERT_TRUE (model.rejectedMessage.has_value());
        EXPECT_TRUE (model.rejectedMessage->contains ("Refused.wav")) << *model.rejectedMessage;
    }

    trash.deleteFile();
    if (aside.isDirectory())
        aside.moveFileTo (trash);
}

} // namespace
} // namespace orvanthe::test
