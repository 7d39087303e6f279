/*
 * Works on a plain list of markers: picks the next number, finds the one closest to a time and
 * keeps a dragged time inside the track.
 */
#include "player/MarkerRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanthe::MarkerRules
{

int nextNumber (const std::vector<Marker>& markers)
{
    // Starting from 0 makes an empty list yield 1.
    int highest = 0;
    for (const auto& marker : markers)
        highest = std::max (highest, marker.number);
    return highest == std::numeric_limits<int>::max() ? highest : highest + 1;
}

std::optional<std::size_t> nearest (const std::vector<Marker>& markers, double seconds)
{
    std::optional<std::size_t> best;
    // The strict comparison keeps the earlier marker on a tie: for times 2 and 4, asking for 3
    // gives index 0.
    for (std::size_t i = 0; i < markers.size(); ++i)
        if (! best || std::abs (markers[i].time - seconds) < std::abs (markers[*best].time - seconds))
            best = i;
    return best;
}

std::optional<double> clampedTime (double seconds, double duration)
{
    if (! std::isfinite (seconds))
        return std::nullopt;
    return seconds < 0.0 ? 0.0 : std::min (seconds, duration);
}

} // namespace orvanthe::MarkerRules
