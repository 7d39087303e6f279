/*
 * Fits a finished pitch map to a transposition by moving its note keys, and works out the scroll
 * that centres a position on the keyboard.
 */
#include "player/HeatmapShift.h"

#include <algorithm>
#include <cmath>

namespace orvanthe::HeatmapShift
{

int semitonesFor (int semitones, int cents)
{
    // Dividing by 100.0 keeps the fraction for rounding: 1 semitone with -50 cents gives 0.5, so
    // 1.
    return (int) std::round ((semitones * 100 + cents) / 100.0);
}

PitchHeatmap shifted (const PitchHeatmap& map, int shift)
{
    if (shift == 0)
        return map;

    PitchHeatmap result;
    result.start = map.start;
    result.end = map.end;
    for (const auto& [note, weight] : map.weights)
        result.weights.emplace (note + shift, weight);
    return result;
}

std::optional<double> centredScroll (double centreX, double viewWidth, double scrollMax)
{
    const auto target = centreX - 0.5 * viewWidth;
    if (! std::isfinite (target))
        return std::nullopt;
    // Centre 300 in a 200 wide view aims at 200; a scrollMax of 150 holds it there.
    return target < 0.0 ? 0.0 : std::min (scrollMax, target);
}

} // namespace orvanthe::HeatmapShift
