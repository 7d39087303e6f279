/*
 * Checks the marker arithmetic on plain values, without a player model: the number for a new
 * marker, the marker nearest to a time, and a dragged time held inside the track. Where just the
 * numbers matter, numbered builds markers that all sit at time 0.0.
 */
#include "player/MarkerRules.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvanthe
{
namespace
{

std::vector<Marker> numbered (std::initializer_list<int> numbers)
{
    std::vector<Marker> markers;
    for (const auto n : numbers)
        markers.push_back ({ juce::Uuid(), n, 0.0 });
    return markers;
}

TEST (MarkerRules, NextNumberIsOneAboveTheHighestAndSaturates)
{
    constexpr int max = std::numeric_limits<int>::max();
    const struct
    {
        std::vector<Marker> markers;
        int next;
    } table[] = {
        { {}, 1 },
        { numbered ({ 1, 2 }), 3 }, // 1, 2, 3 with 3 removed
        { numbered ({ 1, 3 }), 4 }, // 2 removed: the gap stays
        { numbered ({ 0, -4 }), 1 }, // non-positive numbers only
        { numbered ({ 5, 2, 9, 1 }), 10 }, // stored order is not number order
        { numbered ({ max, 1 }), max },
    };
    for (const auto& row : table)
        EXPECT_EQ (MarkerRules::nextNumber (row.markers), row.next);
}

TEST (MarkerRules, NearestTieGoesToTheEarlierMarker)
{
    // The result is an index into the stored order: at 5.0 the distances are 1.0, 1.0 and 0.5, so
    // index 2 wins until that marker is popped.
    std::vector<Marker> markers { { juce::Uuid(), 1, 6.0 }, { juce::Uuid(), 2, 4.0 }, { juce::Uuid(), 3, 5.5 } };
    EXPECT_EQ (MarkerRules::nearest (markers, 5.0), 2u);
    markers.pop_back();
    EXPECT_EQ (MarkerRules::nearest (markers, 5.0), 0u); // 6 and 4 are both 1 s away
    EXPECT_EQ (MarkerRules::nearest (markers, 4.4), 1u);
    EXPECT_FALSE (MarkerRules::nearest ({}, 1.0));
}

TEST (MarkerRules, DraggedTimeStaysOnTheTrack)
{
    EXPECT_EQ (MarkerRules::clampedTime (-3, 30), 0.0);
    EXPECT_EQ (MarkerRules::clampedTime (40, 30), 30.0);
    EXPECT_EQ (MarkerRules::clampedTime (12.5, 30), 12.5);
    EXPECT_EQ (MarkerRules::clampedTime (12.5, 0), 0.0);
    // NaN has no place in the range, so the result is empty instead of a clamped number.
    EXPECT_FALSE (MarkerRules::clampedTime (std::numeric_limits<double>::quiet_NaN(), 30));
}

} // namespace
} // namespace orvanthe
