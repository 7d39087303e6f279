/*
 * Checks the loop rules on plain numbers, without a model: what counts as a loop, where a return
 * point may lie, and how far a nudge may move an edge.
 */
#include "player/LoopRules.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvanthe
{
namespace
{

TEST (LoopRules, ALoopNeedsBothEndsFiveHundredthsApart)
{
    // A gap of 0.05 is already enough, and the order of the edges matters: 5.0 to 4.0 is no loop.
    EXPECT_TRUE (LoopRules::isLoopable (12.0, 12.05));
    EXPECT_FALSE (LoopRules::isLoopable (12.0, 12.04));
    EXPECT_FALSE (LoopRules::isLoopable (std::nullopt, 12.0));
    EXPECT_FALSE (LoopRules::isLoopable (12.0, std::nullopt));
    EXPECT_FALSE (LoopRules::isLoopable (5.0, 4.0));
}

TEST (LoopRules, ReturnPointStaysInsideTheTrack)
{
    EXPECT_EQ (LoopRules::returnPoint (-1.0, 30.0), 0.0);
    EXPECT_EQ (LoopRules::returnPoint (9.0, 30.0), 9.0);
    EXPECT_EQ (LoopRules::returnPoint (40.0, 30.0), 30.0);
}

TEST (LoopRules, NudgeMovesTheNearerEdgeWithinItsBounds)
{
    const struct
    {
        double a, b, playhead, delta;
        bool movedStart;
        double newA, newB;
    } table[] = {
        { 2, 4, 3, -0.1, true, 1.9, 4 }, // a tie moves A
        { 0.05, 4, 0, -0.1, true, 0, 4 }, // A stops at 0
        { 2, 2.1, 0, 0.1, true, 2.05, 2.1 }, // A stops the minimum before B
        { 2, 4, 3.9, 0.5, false, 2, 4.2 }, // B stops at the duration
        { 2, 2.1, 3, -0.1, false, 2, 2.05 }, // B stops the minimum after A
    };
    // The duration is 4.2 in each row. In the fourth, the playhead at 3.9 is nearest to the end,
    // and 4 plus 0.5 is cut to 4.2.
    for (const auto& row : table)
    {
        const auto n = LoopRules::nudged (row.a, row.b, row.playhead, row.delta, 4.2);
        ASSERT_TRUE (n);
        EXPECT_EQ (n->movedStart, row.movedStart);
        EXPECT_DOUBLE_EQ (n->a, row.newA);
        EXPECT_DOUBLE_EQ (n->b, row.newB);
    }
    // A delta that is not a number gives no result, so neither edge can take on such a value.
    EXPECT_FALSE (LoopRules::nudged (2, 4, 3, std::numeric_limits<double>::quiet_NaN(), 10));
}

} // namespace
} // namespace orvanthe
