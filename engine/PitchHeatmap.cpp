/*
 * Reduces the weight map to a single centre pitch or a ranked note list; both methods only read
 * the map, and its ascending note order decides ties in the ranking.
 */
#include "engine/PitchHeatmap.h"

#include <algorithm>

namespace orvanthe
{

std::optional<double> PitchHeatmap::hotCentreMidi() const
{
    double top = 0.0;
    for (const auto& [note, weight] : weights)
        top = std::max (top, weight);
    if (top <= 0.0)
        return std::nullopt;

    // Cubing lets the strongest notes pull the centre towards themselves.
    double sum = 0.0, weightedNotes = 0.0;
    for (const auto& [note, weight] : weights)
    {
        // With weights 60: 1.0, 64: 0.5 and 67: 0.3, the cut is 0.4, so 67 drops out and the
        // centre is (60 + 0.125 * 64) / 1.125, about 60.4.
        if (weight >= 0.4 * top)
        {
            const auto w3 = weight * weight * weight;
            sum += w3;
            weightedNotes += w3 * note;
        }
    }
    if (sum <= 0.0)
        return std::nullopt;
    return weightedNotes / sum;
}

std::vector<std::pair<int, double>> PitchHeatmap::topNotes (int count) const
{
    std::vector<std::pair<int, double>> notes (weights.begin(), weights.end());
    std::stable_sort (
        notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    // Clamped before the cast, as a negative count would become a huge size_t and return every
    // note.
    notes.resize (std::min (notes.size(), (size_t) std::max (count, 0)));
    return notes;
}

} // namespace orvanthe
