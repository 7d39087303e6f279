/*
 * Checks the arithmetic behind the transposed heat map: the semitone shift for a transposition,
 * the moving of a map's notes by that shift, and the scroll that centres a pitch in the keyboard
 * view.
 */
#include "player/HeatmapShift.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvanthe
{
namespace
{

TEST (HeatmapShift, HalfASemitoneRoundsAwayFromZero)
{
    const struct
    {
        int semitones, cents, shift;
    } table[] = {
        { 0, 50, 1 },
        { 0, -50, -1 },
        { 2, -49, 2 },
        { -1, 49, -1 },
        { 0, 49, 0 },
        { 12, 100, 13 },
        { 0, 0, 0 },
    };
    // The cents are added as hundredths before rounding: -1 and 49 give -0.51, hence -1, while 0
    // and 49 give 0.49, hence 0.
    for (const auto& row : table)
        EXPECT_EQ (HeatmapShift::semitonesFor (row.semitones, row.cents), row.shift)
            << row.semitones << " " << row.cents;
}

TEST (HeatmapShift, ShiftMovesNotesAndKeepsWeightsAndPassage)
{
    PitchHeatmap raw;
    raw.weights = { { 24, 0.5 }, { 60, 1.0 }, { 107, 0.2 } };
    raw.start = 3.0;
    raw.end = 5.0;

    const auto up = HeatmapShift::shifted (raw, 2);
    EXPECT_EQ (up.weights, (std::map<int, double> { { 26, 0.5 }, { 62, 1.0 }, { 109, 0.2 } }));
    EXPECT_EQ (up.start, 3.0);
    EXPECT_EQ (up.end, 5.0);
    EXPECT_EQ (HeatmapShift::shifted (raw, -3).weights.begin()->first, 21); // off the keyboard, still kept
    EXPECT_EQ (HeatmapShift::shifted (raw, 0).weights, raw.weights);
}

TEST (HeatmapShift, CentringClampsToTheScrollRange)
{
    const struct
    {
        double centreX, scroll;
    } table[] = { { 500, 300 }, { 100, 0 }, { 2000, 800 }, { 200, 0 } };
    // The scroll is the centre less half the 400 wide view, kept within 0 to 800: 500 gives 300,
    // 100 would give -100 and becomes 0, and 2000 would give 1800 and becomes 800.
    for (const auto& row : table)
        EXPECT_EQ (HeatmapShift::centredScroll (row.centreX, 400, 800), row.scroll) << row.centreX;
    // A centre that is not a number yields no scroll at all, rather than a clamped one.
    EXPECT_FALSE (HeatmapShift::centredScroll (std::numeric_limits<double>::quiet_NaN(), 400, 800));
}

} // namespace
} // namespace orvanthe
