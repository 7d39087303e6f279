/*
 * Checks the prompts for editing track details, groups of tracks and groups of notes. Each job
 * takes two steps: a prompt call puts a draft into the model, and the matching commit call checks
 * it and applies it to the library. The tests change the draft in between, as a dialog would, and
 * then read the document. Several also look at undoSteps, since editing a track or renaming a
 * track group can be undone while creating a group adds no step.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

struct TrackInfo : ::testing::Test
{
    TrackInfo()
    {
        // ids keeps the order in which the tracks enter the library, so ids[0] is "One". The tests
        // on ordering depend on this.
        for (const auto* title : { "One", "Two", "Three", "Four" })
            ids.push_back (harness.addTrack (title, 1.0));
        harness.makeModel();
    }

    PlayerModel& model() { return harness.model(); }
    // The stored document itself, not a copy. Tests use it to plant groups or erase a track
    // directly, without an edit through the store.
    LibraryDocument& doc() { return model().store->document(); }

    // Looks the track up by its id, because positions in the document shift once a track is
    // erased. The result is a copy and must be fetched again after a change; an id that is not
    // found gives a default Track.
    Track track (std::size_t index)
    {
        for (const auto& t : doc().tracks)
            if (t.id == ids[index])
                return t;
        return {};
    }

    ItemGroup makeGroup (const juce::String& name, std::vector<juce::Uuid> members)
    {
        ItemGroup group;
        group.name = name;
        group.trackIDs = std::move (members);
        doc().groups.push_back (group);
        // The returned group is a snapshot with the same id as the stored one. Later changes in
        // the document do not reach it.
        return group;
    }

    PlayerHarness harness;
    std::vector<juce::Uuid> ids;
};

TEST_F (TrackInfo, TheYearIsOneToNineDigits)
{
    // Outer spaces are ignored and leading zeros allowed. 1234567890 would fit an int but has ten
    // digits; nine digits cannot overflow one. The rows share a track, so "59a" must also clear
    // the 1959 stored just before it.
    const struct
    {
        const char* text;
        std::optional<int> year;
    } table[] = {
        { " 1959 ", 1959 },
        { "59a", std::nullopt },
        { "", std::nullopt },
        { "0042", 42 },
        { "1234567890", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto& row : table)
    {
        model().promptEditInfo (track (0));
        auto edited = *model().infoPrompt;
        edited.year = row.text;
        model().commitInfoPrompt (edited);
        EXPECT_EQ (track (0).year, row.year) << '"' << row.text << '"';
    }
    model().promptEditInfo (track (0));
    // The last row left no year, and the prompt shows that as empty text, not as 0.
    EXPECT_EQ (model().infoPrompt->year, "");
}

TEST_F (TrackInfo, ABlankTitleKeepsTheOldOneAndTheEditIsUndoable)
{
    // Gives the track old values, so that undo has something to bring back.
    harness.editTrack (ids[0],
        [] (Track& t)
        {
            t.year = 1960;
            t.soloist = "Old";
        });
    model().promptEditInfo (track (0));
    EXPECT_EQ (model().infoPrompt->year, "1960");
    auto edited = *model().infoPrompt;
    // A title of spaces only is not accepted, yet the other fields of the same edit still are.
    edited.title = "   ";
    edited.soloist = "  Coltrane ";
    edited.instrument = "  tenor sax/flute ";
    edited.colorLabel = 3;
    model().commitInfoPrompt (edited);

    EXPECT_FALSE (model().infoPrompt);
    EXPECT_EQ (track (0).title, "One");
    EXPECT_EQ (track (0).soloist, "Coltrane");
    // Trimmed, and capitalised after a slash as well as after a space.
    EXPECT_EQ (track (0).instrument, "Tenor Sax/Flute");
    EXPECT_EQ (track (0).colorLabel, 3);
    EXPECT_EQ (model().undoSteps.back().label, "rename of \"One\"");

    // The whole edit is one step, so a single undo restores soloist, instrument and colour
    // together.
    model().undoLast();
    EXPECT_EQ (track (0).soloist, "Old");
    EXPECT_EQ (track (0).instrument, "");
    EXPECT_EQ (track (0).year, 1960);
    EXPECT_EQ (track (0).colorLabel, 0);
}

TEST_F (TrackInfo, InformationForADeletedTrackChangesNothing)
{
    model().promptEditInfo (track (0));
    // Removes the track while its prompt is still open. The commit then finds no track with that
    // id and must neither add one nor leave an undo step.
    doc().tracks.erase (doc().tracks.begin());
    auto edited = *model().infoPrompt;
    edited.title = "New";
    model().commitInfoPrompt (edited);
    EXPECT_TRUE (model().undoSteps.empty());
    EXPECT_EQ (doc().tracks.size(), 3u);
}

TEST_F (TrackInfo, InformationMeantForAnotherTrackChangesNothing)
{
    model().promptEditInfo (track (0));
    auto edited = *model().infoPrompt;
    // The edit now names another track than the one the prompt was opened for, so it is ignored.
    edited.trackId = ids[1];
    edited.title = "Stray";
    model().commitInfoPrompt (edited);
    EXPECT_EQ (track (1).title, "Two");
    EXPECT_TRUE (model().infoPrompt); // still open for its own track
}

TEST_F (TrackInfo, ANewGroupTakesTheSelectedTracksInLibraryOrder)
{
    makeGroup ("A", { ids[3] });
    makeGroup ("B", { ids[0], ids[2] });
    makeGroup ("C", { ids[1] });

    model().sidebarSelection = { ids[1] };
    // Given in reverse of library order, and without the track selected before. The prompt
    // replaces the selection with these two.
    model().promptNewGroup ({ ids[3], ids[0] });
    EXPECT_EQ (model().sidebarSelection, (std::set<juce::Uuid> { ids[0], ids[3] }));
    ASSERT_TRUE (model().groupPrompt);
    // The suggested number is one more than the three groups that exist.
    EXPECT_EQ (model().groupPrompt->name, "Group 4");
    model().commitGroupPrompt ("  Horns ");

    // A track belongs to one group at a time, so the new group takes ids[3] from A and ids[0] from
    // B. B keeps ids[2], C is untouched, and Horns goes to the end.
    ASSERT_EQ (doc().groups.size(), 3u); // A was emptied and dropped
    EXPECT_EQ (doc().groups[0].name, "B");
    EXPECT_EQ (doc().groups[0].trackIDs, (std::vector<juce::Uuid> { ids[2] }));
    EXPECT_EQ (doc().groups[2].name, "Horns");
    EXPECT_EQ (doc().groups[2].trackIDs, (std::vector<juce::Uuid> { ids[0], ids[3] }));
    EXPECT_EQ (model().sidebarSelection, (std::set<juce::Uuid> { ids[0], ids[3] }));
    EXPECT_TRUE (model().undoSteps.empty());
}

TEST_F (TrackInfo, StaleOrNoSelectionCreatesNothing)
{
    model().promptNewGroup ({});
    EXPECT_FALSE (model().groupPrompt);

    // A default juce::Uuid is a new random id, so these two match no track. The commit closes the
    // prompt without making a group.
    model().promptNewGroup ({ juce::Uuid(), juce::Uuid() });
    model().commitGroupPrompt ("Ghosts");
    EXPECT_FALSE (model().groupPrompt);
    EXPECT_TRUE (doc().groups.empty());
}

TEST_F (TrackInfo, RemovingTheLastMemberDropsTheGroup)
{
    const auto kept = makeGroup ("Kept", { ids[0], ids[1] });
    makeGroup ("Gone", { ids[2] });
    makeGroup ("Empty", {});
    // Takes one of two members from Kept and the only one from Gone. The group that was empty from
    // the start goes as well.
    model().removeFromGroup ({ ids[1], ids[2] });
    ASSERT_EQ (doc().groups.size(), 1u);
    EXPECT_EQ (doc().groups[0].id, kept.id);
    EXPECT_EQ (doc().groups[0].trackIDs, (std::vector<juce::Uuid> { ids[0] }));
    // Leaving a group does not remove a track from the library.
    EXPECT_EQ (doc().tracks.size(), 4u);
}

TEST_F (TrackInfo, RenamingAGroupIsUndoableEvenToItsOwnName)
{
    const auto group = makeGroup ("Horns", { ids[0] });
    model().promptRenameGroup (group);
    // Commits the suggested name as it stands. A rename that changes nothing still counts as a
    // step.
    model().commitGroupPrompt (model().groupPrompt->name);
    EXPECT_EQ (model().undoSteps.size(), 1u);
    EXPECT_EQ (model().undoSteps.back().label, "rename of group \"Horns\"");

    model().promptRenameGroup (group);
    model().commitGroupPrompt (" Reeds ");
    EXPECT_EQ (doc().groups[0].name, "Reeds");
    // Takes back the latest rename only, so the name returns to Horns.
    model().undoLast();
    EXPECT_EQ (doc().groups[0].name, "Horns");

    model().setGroupColor (5, group.id);
    model().toggleCollapsed (group);
    EXPECT_EQ (doc().groups[0].colorLabel, 5);
    EXPECT_TRUE (doc().groups[0].collapsed);
}

TEST_F (TrackInfo, NoteGroupsOfTheSelectedTrack)
{
    harness.editTrack (ids[0],
        [] (Track& t)
        {
            // The starts are deliberately out of time order, so that stored order and time order
            // give different results.
            for (const double start : { 2.0, 0.0, 4.0 })
            {
                Note note;
                note.a = start;
                note.b = start + 1.0;
                t.licks.push_back (note);
            }
        });
    // Note groups belong to the selected track, so the commands below need this selection.
    model().select (ids[0], false);
    const auto notes = track (0).licks;
    // Passes the notes in reverse together with an id that matches none. The group must end up
    // with the two real notes only, in the order the track stores them.
    model().promptNewNoteGroup ({ notes[1].id, notes[0].id, juce::Uuid() });
    ASSERT_TRUE (model().noteGroupPrompt);
    EXPECT_EQ (model().noteGroupPrompt->name, "Group 1");
    model().commitNoteGroupPrompt (" Licks ");
    ASSERT_EQ (track (0).noteGroups.size(), 1u);
    const auto group = track (0).noteGroups[0];
    EXPECT_EQ (group.name, "Licks");
    // For a note group, trackIDs holds the ids of notes.
    EXPECT_EQ (group.trackIDs, (std::vector<juce::Uuid> { notes[0].id, notes[1].id })); // stored order

    model().promptRenameNoteGroup (group);
    model().commitNoteGroupPrompt ("Runs");
    model().setNoteGroupColor (2, group.id);
    model().toggleNoteGroupCollapsed (group);
    EXPECT_EQ (track (0).noteGroups[0].name, "Runs");
    EXPECT_EQ (track (0).noteGroups[0].colorLabel, 2);
    EXPECT_TRUE (track (0).noteGroups[0].collapsed);
    // Unlike the rename of a track group, the rename of a note group leaves no undo step.
    EXPECT_TRUE (model().undoSteps.empty());
}

} // namespace
} // namespace orvanthe::test
