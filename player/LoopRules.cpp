/*
 * Decides when two loop ends make a usable loop and moves the end nearer to the playhead without
 * letting the two meet.
 */
#include "player/LoopRules.h"

#include <algorithm>
#include <cmath>

namespace orvanthe::LoopRules
{

bool isLoopable (std::optional<double> a, std::optional<double> b)
{
    return a && b && *b - *a >= minimumLength;
}

double returnPoint (double a, double duration)
{
    return a < 0.0 ? 0.0 : std::min (a, duration);
}

std::optional<Nudge> nudged (double a, double b, double playhead, double delta, double duration)
{
    if (! std::isfinite (delta))
        return std::nullopt;

    // For a loop from 10 to 10.1 with the playhead at 10, A moves; a delta of 0.2 aims at 10.2 but
    // stops at 10.05.
    Nudge result { std::abs (playhead - b) >= std::abs (playhead - a), a, b };
    if (result.movedStart)
        result.a = a + delta < 0.0 ? 0.0 : std::min (a + delta, b - minimumLength);
    else
        result.b = b + delta < a + minimumLength ? a + minimumLength : std::min (b + delta, duration);
    return result;
}

} // namespace orvanthe::LoopRules
