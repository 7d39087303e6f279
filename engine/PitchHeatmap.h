#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvanthe
{

/** Which pitches sound most in a passage: MIDI note → relative weight, ordered by note,
    holding only weights above 0.1. With a flat EQ the strongest note has 1.0; a boosting EQ
    can push weights past it. An empty map is a valid result (nothing could be read, the
    passage was too short, or nothing was heard). */
struct PitchHeatmap
{
    std::map<int, double> weights;
    double start = 0.0; // seconds, as requested
    double end = 0.0; // seconds, as requested

    /** The pitch the strong notes gather around: the cube-weighted mean note of those
        within 40 % of the strongest. Nothing for an empty or all-zero map. */
    std::optional<double> hotCentreMidi() const;

    /** At most `count` (note, weight) pairs, strongest first; equal weights keep
        ascending note order. */
    std::vector<std::pair<int, double>> topNotes (int count) const;
};

} // namespace orvanthe
