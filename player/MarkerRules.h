#pragma once

#include "model/Track.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace orvanthe
{

/** Numbering and picking of a track's markers. Pure. */
namespace MarkerRules
{
/** One more than the highest number, at least 1; a track already holding the largest int
    gets that number again rather than an overflow. Numbers below the highest that were
    freed are not handed out again. */
int nextNumber (const std::vector<Marker>& markers);

/** Index of the marker nearest to `seconds`; on equal distance the earlier in the list. */
std::optional<std::size_t> nearest (const std::vector<Marker>& markers, double seconds);

/** A dragged marker's time within [0, duration]; nothing when it is not finite. */
std::optional<double> clampedTime (double seconds, double duration);
} // namespace MarkerRules

} // namespace orvanthe
