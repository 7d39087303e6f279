#pragma once

#include "engine/PitchHeatmap.h"

#include <optional>

namespace orvanthe
{

/** Transposing moves the analysed heat map instead of analysing again. Pure. */
namespace HeatmapShift
{
/** Whole semitones of a transposition: (semitones × 100 + cents) / 100 rounded half away
    from zero, so +50 cents counts as one semitone up and -50 as one down. */
int semitonesFor (int semitones, int cents);

/** The map with every note moved by `shift`; weights, start and end unchanged. Notes may
    leave the keyboard's range: the keyboard draws only its own keys. */
PitchHeatmap shifted (const PitchHeatmap& map, int shift);

/** The keyboard scroll that puts x `centreX` in the middle of a view `viewWidth` wide,
    within [0, scrollMax]; nothing when the position is not finite. */
std::optional<double> centredScroll (double centreX, double viewWidth, double scrollMax);
} // namespace HeatmapShift

} // namespace orvanthe
