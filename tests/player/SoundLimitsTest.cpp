/*
 * Checks the functions that limit speed, pitch, blend, volume and EQ bands, called directly with
 * no model or library. Speed, blend and volume come back as optionals that are empty for input
 * that is not finite, while semitones and cents are whole numbers and are simply clamped. An EQ
 * edit returns a complete set of bands with the limited one put in.
 */
#include "player/SoundLimits.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvanthe
{
namespace
{

// Comparisons with NaN are false, so a plain range check does not stop it and it needs a test of
// its own.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (SoundLimits, SpeedStaysWithinAQuarterAndTwiceAndIgnoresNonFinite)
{
    const struct
    {
        double in;
        double out;
    } table[] = { { 0.1, 0.25 }, { 3.0, 2.0 }, { 0.8, 0.8 } };
    for (const auto& row : table)
        EXPECT_EQ (SoundLimits::speed (row.in), row.out) << row.in;
    // An empty result means there is nothing to apply. Infinity is refused in the same way and not
    // clamped to 2.0.
    EXPECT_FALSE (SoundLimits::speed (nan));
    EXPECT_FALSE (SoundLimits::speed (inf));
    EXPECT_FALSE (SoundLimits::speed (-inf));
}

TEST (SoundLimits, BumpedSpeedLandsOnTheFivePercentGrid)
{
    // The start is rounded to the nearest 0.05 before the steps are added, and the sum is limited
    // last. 0.26 goes to 0.25, then 0.20, then back up to 0.25. With 0 steps only the rounding is
    // left, and 0.875, halfway between two grid points, goes up to 0.90.
    const struct
    {
        double from;
        int steps;
        double to;
    } table[] = {
        { 0.87, 1, 0.90 },
        { 0.87, -1, 0.80 },
        { 1.98, 1, 2.0 },
        { 0.26, -1, 0.25 },
        { 1.0, 3, 1.15 },
        { 0.875, 0, 0.90 },
    };
    // The dereference relies on the rows being finite; for NaN the result is empty.
    for (const auto& row : table)
        EXPECT_DOUBLE_EQ (*SoundLimits::bumpedSpeed (row.from, row.steps), row.to) << row.from << " " << row.steps;
    EXPECT_FALSE (SoundLimits::bumpedSpeed (nan, 1));
}

TEST (SoundLimits, PitchSumsSemitonesAndCentsWithinTheirRanges)
{
    EXPECT_EQ (SoundLimits::semitones (20), 12);
    EXPECT_EQ (SoundLimits::semitones (-13), -12);
    EXPECT_EQ (SoundLimits::cents (150), 100);
    EXPECT_EQ (SoundLimits::cents (-101), -100);
    // A semitone is 100 cents, so the furthest pitch is 12 * 100 + 100 = 1300 cents either way.
    EXPECT_EQ (SoundLimits::pitchCents (12, 100), 1300.0);
    EXPECT_EQ (SoundLimits::pitchCents (-12, -100), -1300.0);
}

TEST (SoundLimits, BlendSnapsToTheCentreUnderEightHundredths)
{
    // The edge itself is outside the snap: -0.0799 becomes 0.0, but 0.08 and -0.08 are kept. Far
    // values are clamped to 1.0 or -1.0.
    const struct
    {
        double in;
        double out;
    } table[] = {
        { 0.05, 0.0 },
        { -0.0799, 0.0 },
        { -0.08, -0.08 },
        { 0.08, 0.08 },
        { 1.7, 1.0 },
        { -4.0, -1.0 },
    };
    for (const auto& row : table)
        EXPECT_EQ (SoundLimits::channelBlend (row.in), row.out) << row.in;
    EXPECT_FALSE (SoundLimits::channelBlend (nan));
}

TEST (SoundLimits, VolumeIsAFactorFromZeroToOne)
{
    EXPECT_EQ (SoundLimits::volume (1.4), 1.0);
    EXPECT_EQ (SoundLimits::volume (-0.2), 0.0);
    EXPECT_EQ (SoundLimits::volume (0.5), 0.5);
    EXPECT_FALSE (SoundLimits::volume (nan));
}

TEST (SoundLimits, BandEditsKeepTheEQLimits)
{
    const auto& neutral = EQSettings::neutral();
    // Together the rows mark out the ranges: frequency 20 to 20000, gain -18 to 18 and q 0.3 to 8.
    // The expected 900, 0 and 1 in the last row are the neutral values of band 3.
    const struct
    {
        EQBand in;
        double frequency, gain, q;
    } table[] = {
        { { 3, EQBand::Peak, 900, 30, 1 }, 900, 18, 1 }, { { 3, EQBand::Peak, 900, -30, 0.1 }, 900, -18, 0.3 },
        { { 3, EQBand::Peak, 5, 0, 9 }, 20, 0, 8 }, { { 3, EQBand::Peak, 30000, 6, 2 }, 20000, 6, 2 },
        { { 3, EQBand::Peak, nan, inf, nan }, 900, 0, 1 }, // not finite: the old value stays
    };
    for (const auto& row : table)
    {
        // Each edit starts from neutral again, so no row depends on another. Band 3 is at index 2,
        // and its neighbour at index 1 is checked for being left alone.
        const auto bands = SoundLimits::withBand (neutral, row.in).bands;
        ASSERT_EQ (bands.size(), 5u);
        EXPECT_EQ (bands[2].frequency, row.frequency);
        EXPECT_EQ (bands[2].gain, row.gain);
        EXPECT_EQ (bands[2].q, row.q);
        EXPECT_EQ (bands[1].frequency, neutral.bands[1].frequency);
    }

    const auto kindChanged = SoundLimits::withBand (neutral, { 1, EQBand::Peak, 100, 3, 2 });
    EXPECT_EQ (kindChanged.bands[0].kind, EQBand::Peak);

    // There is no band 9, so the edit is dropped: its gain of 3 must not appear in any of the five
    // bands.
    const auto unknown = SoundLimits::withBand (neutral, { 9, EQBand::Peak, 100, 3, 2 });
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ (unknown.bands[i].gain, 0.0);
}

} // namespace
} // namespace orvanthe
