/*
 * Checks the model's undo stack: its limit of 25 steps, the order of undoing, and when a step's
 * commit runs. A step carries an undo and, for a deletion, a commit that makes it final. A commit
 * runs when its step falls out of the full stack or when the model is destroyed, and is dropped
 * when the step is undone. The tests push numbered steps and compare the numbers written down.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

/** Pushes steps whose undo and commit write down their number. */
struct Undo : ::testing::Test
{
    Undo()
        : model (harness.makeModel())
    {
    }

    // Without a commit the step gets an empty std::function. Both branches name that type because
    // a lambda and an empty function have no common type otherwise.
    void push (int number, bool withCommit = false)
    {
        model.pushUndo (
            "step " + juce::String (number), [this, number] { undone.push_back (number); },
            withCommit ? std::function<void()> ([this, number] { committed.push_back (number); })
                       : std::function<void()>());
    }

    std::vector<int> undone, committed; // outlive the model, whose end runs the commits
    PlayerHarness harness;
    PlayerModel& model;
};

// The 26th push evicts step 1, which has no commit; the deletion is still on the stack, so nothing
// is committed yet.
TEST_F (Undo, TwentyFiveEditsThenADeletionDropTheFirstEdit)
{
    for (int i = 1; i <= 25; ++i)
        push (i);
    push (26, true);
    ASSERT_EQ (model.undoSteps.size(), 25u);
    EXPECT_EQ (model.undoSteps.front().label, "step 2");
    EXPECT_EQ (model.undoSteps.back().label, "step 26");
    EXPECT_TRUE (committed.empty());
}

TEST_F (Undo, ADeletionCommitsWhenItFallsOut)
{
    push (1, true);
    for (int i = 2; i <= 25; ++i)
        push (i);
    EXPECT_TRUE (committed.empty());
    push (26);
    EXPECT_EQ (committed, std::vector<int> { 1 });

    // Five calls more than there are steps: those on the empty stack must do nothing.
    for (int i = 0; i < 30; ++i)
        model.undoLast();
    EXPECT_EQ (undone.size(), 25u);
    EXPECT_EQ (undone.front(), 26);
    EXPECT_EQ (undone.back(), 2); // the deletion itself is out of reach
}

TEST_F (Undo, UndoTakesOnlyTheNewestAndDiscardsItsCommit)
{
    push (1, true);
    push (2, true);
    {
        // The inner scope ends the listener before destroyModel takes away the model it listens
        // to.
        RecordingListener listener (model);
        listener.settle();
        model.undoLast();
        model.dispatchPendingMessages();
        EXPECT_EQ (listener.changeMessages, 1);
    }
    EXPECT_EQ (undone, std::vector<int> { 2 });
    ASSERT_EQ (model.undoSteps.size(), 1u);

    harness.destroyModel(); // quitting commits what is left, oldest first
    EXPECT_EQ (committed, std::vector<int> { 1 });
}

TEST (UndoEmpty, SendsNothing)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    RecordingListener listener (model);
    listener.settle();
    model.undoLast();
    model.dispatchPendingMessages();
    EXPECT_EQ (listener.changeMessages, 0);
}

TEST (UndoOfAGoneTrack, ChangesNothingAndIsConsumed)
{
    PlayerHarness harness;
    const auto id = harness.addTrack ("Take", 2.0);
    auto& model = harness.makeModel();
    model.select (id, false);
    model.loopA = 0.5;
    model.loopB = 1.5;
    model.promptSaveSelectionAsNote();
    model.commitNotePrompt (model.notePrompt->name, {});
    model.promptRenameNote (model.selectedTrack()->licks[0]);
    model.commitNotePrompt ("renamed", {});

    // Emptied behind the model's back, so the rename's undo step refers to a track that no longer
    // exists.
    harness.library().document().tracks.clear();
    model.undoLast();
    EXPECT_TRUE (model.undoSteps.empty());
    EXPECT_TRUE (harness.library().document().tracks.empty());
}

} // namespace
} // namespace orvanthe::test
