/*
 * Drives the loop commands of the player model on a silent-start 20 s track and checks the edges,
 * the enabled flag, the return point and the playhead afterwards. Commands either act at the
 * playhead, which tests place with seekTo, or follow a drag: previewLoop holds provisional edges
 * and commitLoop makes them the loop. Several tests also read the selected track, because an edit
 * has to reach the library as well as the model's own fields.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

struct LoopCommands : ::testing::Test
{
    LoopCommands()
    {
        // The length matters: 20 s is the upper bound for the loop end in the nudge test.
        id = harness.addTrack ("Take", 20.0);
        harness.makeModel().select (id, false);
    }

    PlayerModel& model() { return harness.model(); }

    void setLoop (double a, double b) { harness.setLoop (a, b); }

    PlayerHarness harness;
    juce::Uuid id;
};

TEST_F (LoopCommands, StartAtThePlayheadAgainstAnEndAtTenSeconds)
{
    // A start on the end drops the end. At 9.97 the gap is 0.03, under the 0.05 minimum: the end
    // is kept, but a loop that was off is not switched on, while one that was on stays on. At 9.0
    // the gap is wide enough to switch it on.
    const struct
    {
        double a;
        bool wasEnabled;
        bool keepsB;
        bool enabled;
        std::optional<double> playStart;
    } table[] = {
        { 10.0, true, false, false, std::nullopt },
        { 9.97, false, true, false, std::nullopt },
        { 9.97, true, true, true, 9.97 },
        { 9.0, false, true, true, 9.0 },
    };
    for (const auto& row : table)
    {
        model().loopA.reset();
        model().loopB = 10.0;
        model().loopEnabled = row.wasEnabled;
        model().playStart.reset();
        model().seekTo (row.a);
        model().setLoopStartAtPlayhead();

        EXPECT_EQ (model().loopA, row.a);
        EXPECT_EQ (model().loopB.has_value(), row.keepsB) << row.a;
        EXPECT_EQ (model().loopEnabled, row.enabled) << row.a;
        EXPECT_EQ (model().playStart, row.playStart) << row.a;
        // Read back from the library to show that the command stored its result.
        const auto stored = *model().selectedTrack();
        EXPECT_EQ (stored.loopB, model().loopB);
        EXPECT_EQ (stored.loopEnabled, model().loopEnabled);
    }
}

TEST_F (LoopCommands, EndBeforeTheStartDropsTheStart)
{
    setLoop (4.0, 6.0);
    model().seekTo (3.0);
    // An end at 3.0 lies before the start at 4.0. The newly set edge wins, the old one goes, and
    // with one edge left the loop is off.
    model().setLoopEndAtPlayhead();
    EXPECT_FALSE (model().loopA);
    EXPECT_EQ (model().loopB, 3.0);
    EXPECT_FALSE (model().loopEnabled);
}

TEST_F (LoopCommands, NudgeKeepsTheEdgesApartAndInsideTheTrack)
{
    setLoop (2.0, 4.0);
    model().playStart = 2.0;
    model().seekTo (3.0); // halfway: A moves
    model().nudgeNearestLoopEdge (-0.1);
    EXPECT_DOUBLE_EQ (*model().loopA, 1.9);
    EXPECT_DOUBLE_EQ (*model().playStart, 1.9); // it followed the start

    model().seekTo (0.0);
    // Forty steps of 0.1 add up to 4.0, more than the 1.9 available, so the start runs into 0 and
    // stays there.
    for (int i = 0; i < 40; ++i)
        model().nudgeNearestLoopEdge (-0.1);
    EXPECT_EQ (*model().loopA, 0.0);

    model().seekTo (0.5);
    model().nudgeNearestLoopEdge (10.0);
    // The start stops the 0.05 minimum short of the end at 4.0.
    EXPECT_DOUBLE_EQ (*model().loopA, 3.95);

    model().seekTo (19.0); // B is nearer now
    model().nudgeNearestLoopEdge (30.0);
    EXPECT_DOUBLE_EQ (*model().loopB, 20.0);
    // The playhead at 19 is still nearest to the end, now at 20. Going back 30 s, it stops at 3.95
    // plus 0.05.
    model().nudgeNearestLoopEdge (-30.0);
    EXPECT_DOUBLE_EQ (*model().loopB, 4.0);
    EXPECT_EQ (model().selectedTrack()->loopB, model().loopB);

    model().loopA.reset();
    model().nudgeNearestLoopEdge (1.0); // needs both ends
    EXPECT_DOUBLE_EQ (*model().loopB, 4.0);
}

TEST_F (LoopCommands, ToggleNeedsAtLeastFiveHundredths)
{
    model().loopA = 5.0;
    model().loopB = 5.04;
    // Tried from both states: with a gap of 0.04 the toggle changes nothing, neither on nor off.
    for (const bool on : { false, true })
    {
        model().loopEnabled = on;
        model().toggleLoop();
        EXPECT_EQ (model().loopEnabled, on);
    }
    // The last pass above left the loop on, so this toggle, now with a gap of 0.1, switches it
    // off.
    model().loopB = 5.1;
    model().toggleLoop();
    EXPECT_FALSE (model().loopEnabled);
}

TEST_F (LoopCommands, ANewSelectionStartsTheLoopAtItsStart)
{
    model().seekTo (15.0);
    model().activeNoteId = juce::Uuid();
    // The edges come in reversed, as in a drag to the left, and the preview puts them in order.
    model().previewLoop (8.0, 5.0);
    EXPECT_TRUE (model().loopDragActive);
    EXPECT_EQ (model().previewLoopA, 5.0);
    EXPECT_EQ (model().previewLoopB, 8.0);

    model().commitLoop (true);
    EXPECT_FALSE (model().loopDragActive);
    EXPECT_FALSE (model().previewLoopA);
    EXPECT_FALSE (model().activeNoteId);
    EXPECT_TRUE (model().loopEnabled);
    EXPECT_EQ (model().playStart, 5.0);
    EXPECT_DOUBLE_EQ (model().playhead, 5.0);
}

TEST_F (LoopCommands, MovingOnlyTheEndSeeksOnlyWhenThePlayheadFallsOut)
{
    const struct
    {
        double playhead;
        double newB;
        double after;
    } table[] = {
        { 7.0, 9.0, 7.0 }, // still inside
        { 7.0, 6.0, 4.0 }, // was inside, now after B
        { 12.0, 6.0, 12.0 }, // was outside already
    };
    // The preview repeats the start at 4.0, so only the end counts as moved. In the second row 7.0
    // was within 4 to 8 but is past 6, so the playhead goes back to the start.
    for (const auto& row : table)
    {
        setLoop (4.0, 8.0);
        model().seekTo (row.playhead);
        model().previewLoop (4.0, row.newB);
        model().commitLoop (false);
        EXPECT_DOUBLE_EQ (model().playhead, row.after) << row.playhead << " " << row.newB;
        EXPECT_EQ (model().loopB, row.newB);
    }
}

TEST_F (LoopCommands, MovingTheStartSeeksThere)
{
    setLoop (4.0, 8.0);
    model().seekTo (7.0);
    // The playhead at 7.0 would still be inside 5 to 9, so it is the moved start alone that causes
    // the seek.
    model().previewLoop (5.0, 9.0);
    model().commitLoop (false);
    EXPECT_EQ (model().playStart, 5.0);
    EXPECT_DOUBLE_EQ (model().playhead, 5.0);
}

TEST_F (LoopCommands, ClearEndsADragAndForgetsTheLoop)
{
    setLoop (4.0, 8.0);
    model().previewLoop (1.0, 2.0);
    model().clearLoop();
    EXPECT_FALSE (model().loopDragActive);
    EXPECT_FALSE (model().previewLoopA);
    EXPECT_FALSE (model().loopA);
    EXPECT_FALSE (model().loopB);
    EXPECT_FALSE (model().loopEnabled);
    EXPECT_FALSE (model().selectedTrack()->loopA);
}

TEST_F (LoopCommands, PlayLoopFromStartSeeksAndPlays)
{
    setLoop (4.0, 8.0);
    // Beyond the loop's end, so starting from 4.0 shows a seek and not a continuation.
    model().seekTo (10.0);
    model().playLoopFromStart();
    EXPECT_TRUE (model().playing);
    EXPECT_NEAR (model().playhead, 4.0, 1e-9);
}

} // namespace
} // namespace orvanthe::test
