/*
 * Exercises a track's notes from prompt to undo through a whole PlayerModel with one selected
 * twenty-second track. Saving and renaming both open a prompt on the model and finish in
 * commitNotePrompt; edits, deletions and loop changes leave a step in undoSteps, which undoLast
 * takes back. Expectations read the selected track again after an action, as the Note returned by
 * addNote is a copy from the time it was saved.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

using Tags = std::vector<juce::String>;

struct Notes : ::testing::Test
{
    Notes()
    {
        id = harness.addTrack ("Take", 20.0);
        harness.makeModel().select (id, false);
    }

    PlayerModel& model() { return harness.model(); }
    // A copy of the selected track at this moment: call it again after a change, and not before a
    // track is selected.
    Track track() { return *model().selectedTrack(); }

    /** Saves a new note through the note sheet, with the loop at (a, b) when it
     * is saved. */
    Note addNote (const juce::String& name, double a, double b, const juce::String& tags = {})
    {
        // The prompt opens on an ordered loop, and the ends are then set as passed in, so a
        // reversed pair such as 6, 5 reaches the commit, which has to put it in order.
        model().loopA = std::min (a, b);
        model().loopB = std::max (a, b);
        model().promptSaveSelectionAsNote();
        model().loopA = a;
        model().loopB = b;
        model().commitNotePrompt (name, tags);
        return track().licks.back();
    }

    void editNote (const Note& note, const juce::String& name, const juce::String& tags)
    {
        model().promptRenameNote (note);
        model().commitNotePrompt (name, tags);
    }

    std::vector<juce::String> names()
    {
        std::vector<juce::String> result;
        for (const auto& n : track().licks)
            result.push_back (n.name);
        return result;
    }

    PlayerHarness harness;
    juce::Uuid id;
};

TEST_F (Notes, ANewNoteComesFromALoopOfAtLeastFiveHundredths)
{
    addNote ("one", 1, 2);
    addNote ("two", 3, 4);
    const auto three = addNote ("  three ", 6, 5, "#Blues, blues, , ii-V");
    EXPECT_EQ (three.name, "three");
    EXPECT_EQ (three.a, 5.0); // drawn right to left
    EXPECT_EQ (three.b, 6.0);
    EXPECT_EQ (three.tags, (Tags { "Blues", "ii-V" }));
    EXPECT_TRUE (model().undoSteps.empty());

    // A loop of 0.04 s opens no prompt, one of 0.05 s does. The suggested name counts on from the
    // three notes saved above.
    model().loopA = 12.0;
    model().loopB = 12.04;
    model().promptSaveSelectionAsNote();
    EXPECT_FALSE (model().notePrompt);
    model().loopB = 12.05;
    model().promptSaveSelectionAsNote();
    ASSERT_TRUE (model().notePrompt);
    EXPECT_EQ (model().notePrompt->name, "note 4");

    // A name that is blank after trimming closes the prompt without making a note.
    model().commitNotePrompt ("   ", "");
    EXPECT_FALSE (model().notePrompt);
    EXPECT_EQ (track().licks.size(), 3u);

    // Without a prompt open, nothing is made.
    model().commitNotePrompt ("late", "");
    EXPECT_EQ (track().licks.size(), 3u);
}

TEST_F (Notes, OnlyARealEditIsUndoable)
{
    const auto note = addNote ("Intro", 1, 2, "A, B");
    model().promptRenameNote (note);
    EXPECT_EQ (model().notePrompt->tags, "A, B");

    const struct
    {
        const char* name;
        const char* tags;
        std::size_t steps;
    } table[] = {
        { "Intro", "A, B", 0 }, // retyped unchanged
        { " Intro ", "#A, B, a", 0 }, // the same after trimming and parsing
        { "intro", "A, B", 1 }, // case counts
        { "intro", "B, A", 2 }, // so does the order of tags
    };
    // Every row edits the same note and steps is the running total: the first two leave it at 0,
    // the name change makes 1, the new tag order 2. Two undos then lead back to the start.
    for (const auto& row : table)
    {
        editNote (note, row.name, row.tags);
        EXPECT_EQ (model().undoSteps.size(), row.steps) << row.name << " / " << row.tags;
    }
    EXPECT_EQ (model().undoSteps.back().label, "edit of note \"intro\"");

    model().undoLast();
    model().undoLast();
    EXPECT_EQ (track().licks[0].name, "Intro");
    EXPECT_EQ (track().licks[0].tags, (Tags { "A", "B" }));
}

TEST_F (Notes, ADeletedNoteComesBackOutsideItsGroup)
{
    const auto a = addNote ("a", 1, 2);
    const auto b = addNote ("b", 3, 4);
    const auto c = addNote ("c", 5, 6);
    model().store->createNoteGroup ("Pair", { a.id, b.id }, id);
    model().store->createNoteGroup ("Single", { c.id }, id);
    model().applyNote (c);
    model().noteSelection = { c.id, a.id };

    // Deleting c also updates what refers to it: the active note is cleared, the selection keeps
    // just a, and the group that held c alone disappears.
    model().deleteNote (c);
    EXPECT_FALSE (model().activeNoteId); // the loop no longer belongs to a note
    EXPECT_EQ (model().noteSelection, (std::set<juce::Uuid> { a.id }));
    EXPECT_EQ (track().noteGroups.size(), 1u); // "Single" was left empty

    model().deleteNote (a);
    EXPECT_EQ (model().undoSteps.back().label, "deleted note \"a\"");
    model().undoLast();
    // The note a returns at the end of the list and Pair still holds just b, so undo restores the
    // note but not its place or group.
    EXPECT_EQ (names(), (std::vector<juce::String> { "b", "a" }));
    ASSERT_EQ (track().noteGroups.size(), 1u);
    EXPECT_EQ (track().noteGroups[0].trackIDs, (std::vector<juce::Uuid> { b.id }));
}

TEST_F (Notes, ClearingAndUndoingKeepsGroupsAndLaterNotes)
{
    const auto a = addNote ("a", 1, 2);
    const auto b = addNote ("b", 3, 4);
    model().store->createNoteGroup ("Pair", { a.id, b.id }, id);

    model().clearAllNotes();
    EXPECT_TRUE (track().licks.empty());
    addNote ("later", 7, 8);

    // Undoing a clear puts the old notes ahead of the later one and leaves Pair with both members,
    // unlike the undo of a single deletion.
    model().undoLast();
    EXPECT_EQ (names(), (std::vector<juce::String> { "a", "b", "later" }));
    EXPECT_EQ (track().noteGroups[0].trackIDs, (std::vector<juce::Uuid> { a.id, b.id }));
}

TEST_F (Notes, MovingANoteToTheLoopIsUndoable)
{
    const auto note = addNote ("riff", 1, 2);
    model().loopA = 1.0;
    model().loopB = 2.0;
    model().updateNoteToLoop (note); // already there
    EXPECT_TRUE (model().undoSteps.empty());

    // Only a loop that differs is recorded; the note also becomes the active one.
    model().loopB = 3.0;
    model().updateNoteToLoop (note);
    EXPECT_EQ (track().licks[0].b, 3.0);
    EXPECT_EQ (model().activeNoteId, note.id);
    EXPECT_EQ (model().undoSteps.back().label, "loop change of note \"riff\"");
    model().undoLast();
    EXPECT_EQ (track().licks[0].b, 2.0);
}

TEST_F (Notes, ApplyingANoteLoopsAndPlaysIt)
{
    const auto note = addNote ("riff", 2, 3);
    model().applyNote (note);
    EXPECT_EQ (model().activeNoteId, note.id);
    EXPECT_TRUE (model().loopEnabled);
    EXPECT_EQ (model().playStart, 2.0);
    EXPECT_TRUE (model().playing);
    // The loop switch is kept on the track as well as in the model.
    EXPECT_TRUE (track().loopEnabled);
}

TEST_F (Notes, DeletionTargetNeedsTheNotesPanel)
{
    const auto note = addNote ("riff", 2, 3);
    model().activeNoteId = note.id;
    EXPECT_FALSE (model().noteTargetedForDeletion());
    model().setNotesPanelVisible (true);
    EXPECT_EQ (model().noteTargetedForDeletion()->id, note.id);

    // Asking for a deletion just records the note as pending; it is still on the track for the
    // colour change below.
    model().requestDeleteNote (note);
    EXPECT_EQ (model().pendingNoteDelete->id, note.id);
    model().setNoteColor (4, note.id);
    EXPECT_EQ (track().licks[0].colorLabel, 4);
}

TEST (NoteTagsOfTheLibrary, AreCollectedOnceIgnoringCase)
{
    PlayerHarness harness;
    const auto first = harness.addTrack ("One", 1.0);
    const auto second = harness.addTrack ("Two", 1.0);
    harness.editTrack (first,
        [] (Track& t) {
            t.licks = { Note { juce::Uuid(), "x", 0, 1, 0, { "swing", "Bebop" } } };
        });
    harness.editTrack (second,
        [] (Track& t) {
            t.licks = { Note { juce::Uuid(), "y", 0, 1, 0, { "BEBOP", "Ballad" } } };
        });
    auto& model = harness.makeModel();
    EXPECT_EQ (model.allNoteTags(), (Tags { "Ballad", "Bebop", "swing" }));
    // These two are static, so they work without the model's library.
    EXPECT_EQ (PlayerModel::parseTags ("#A, a, B, , #b"), (Tags { "A", "B" }));
    EXPECT_TRUE (PlayerModel::noteMatches ({ juce::Uuid(), "Run", 0, 1, 0, { "bluegrass" } }, "#blue"));
}

} // namespace
} // namespace orvanthe::test
