/*
 * Steps an easing state through next() and checks shown and peak for single ticks, then where
 * repeated ticks settle, and last what a negative progress does. The state is a plain value:
 * next() returns a new one and leaves the old untouched, so the caller must keep the result.
 */
#include "look/ProgressEasing.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (ProgressEasing, TicksFollowTheProgress)
{
    const struct
    {
        ProgressEasing from;
        double p;
        double shown, peak;
    } cases[] {
        { { 0.2, 0.2, 0.2 }, 0.8, 0.2 + 0.6 * 0.12, 0.8 }, // closes 12 % of the gap
        { { 0.2, 0.2, 0.2 }, 0.5, 0.236, 0.5 },
        { { 0.8, 0.8, 0.8 }, 0.8, 0.8 + 0.06 * 0.006, 0.8 }, // creeps towards 6 points above
        { { 0.8, 0.8, 0.8 }, 0.76, 0.8 + 0.06 * 0.006, 0.8 }, // a small fall is ignored
        { { 0.8, 0.8, 0.8 }, 0.3, 0.3 + 0.06 * 0.006, 0.3 }, // a fall over 0.05 jumps back
        { { 0.9, 0.9, 0.9 }, 1.0, 0.912 + 0.088 * 0.25, 1.0 }, // completion closes a quarter more
        { { 0.5, 0.5, 0.5 }, 1.0, 0.67, 1.0 },
    };
    for (const auto& c : cases)
    {
        const auto next = c.from.next (c.p);
        EXPECT_NEAR (next.shown, c.shown, 1e-9) << c.p;
        EXPECT_NEAR (next.peak, c.peak, 1e-9) << c.p;
        EXPECT_NEAR (next.drawn, c.shown, 1e-9) << c.p;
    }

    ProgressEasing state { 0.95, 0.95, 0.95 };
    // From 0.95 a creep of 6 points would aim at 1.01; the bounds below show that it levels off by
    // 0.985, short of looking complete.
    for (int i = 0; i < 5000; ++i)
        state = state.next (0.95);
    EXPECT_LE (state.shown, 0.985);
    EXPECT_GT (state.shown, 0.98);

    const auto unknown = state.next (-1.0);
    EXPECT_EQ (unknown.drawn, -1.0) << "no fraction hides the rail";
    EXPECT_EQ (unknown.shown, state.shown) << "and moves nothing";
    EXPECT_EQ (unknown.peak, state.peak);
}

} // namespace
} // namespace orvanthe
