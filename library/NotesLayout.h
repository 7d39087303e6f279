#pragma once

#include "model/LibraryDocument.h"
#include "player/PlayerModel.h"

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace orvanthe
{

/** The notes viewer's cards and clusters, built from the library without any window: the
    grouping of an arrangement, the order of clusters and cards, the packing of the clusters
    for a canvas size, positions carried over from the previous layout, search dimming and
    the fingerprint that decides when to rebuild. All geometry is in unscaled canvas units.
    Message thread only. */
struct NotesLayout
{
    static constexpr float cardWidth = 200.0f;
    static constexpr float cardHeight = 78.0f;
    static constexpr float cardGap = 12.0f;
    static constexpr float clusterGap = 44.0f;
    static constexpr float dimmedAlpha = 0.18f;

    /** One card: a note shown in one cluster. */
    struct Node
    {
        juce::Uuid trackId;
        Note note;
        juce::String trackTitle;
        juce::String soloist;
        juce::String groupKey;
        juce::Point<float> pos;
        juce::Point<float> target;
        float alpha = 0.0f;
        float alphaTarget = 1.0f;
        juce::Image cacheImage;
        float cacheScale = 0.0f;
        float cachePixelScale = 0.0f;
        float cacheAlpha = 1.0f;
        bool cacheDark = false;
    };

    /** One group of cards. */
    struct Cluster
    {
        juce::String key;
        juce::String title;
        int colour = -1;
        juce::Rectangle<float> bounds;
        int count = 0;
    };

    /** What one layout pass produces. */
    struct Result
    {
        std::vector<Node> nodes;       // in cluster order, then card order
        std::vector<Cluster> clusters; // in display order
        int noteCount = 0;
        int trackCount = 0;
        juce::String layoutKey;
        bool mustReframe = false;
    };

    /** Lays out every note of the library. Cards of `previous` keep their positions in the
        new layout; `previousKey` is the layout key of that layout. Search dimming is not
        applied here (see applySearch). */
    static Result build (const LibraryDocument& document, PlayerModel::NotesArrangement arrangement,
                         juce::Rectangle<int> canvasBounds, const std::vector<Node>& previous,
                         const juce::String& previousKey);

    /** The cluster keys, as first met, that a note yields in an arrangement. */
    static juce::StringArray keysOf (const Track& track, const Note& note,
                                     PlayerModel::NotesArrangement arrangement);

    /** "Red" .. "Brown" for labels 1 to 8, "Yellow" for any other label. */
    static juce::String colourName (int label);

    /** Hash of everything that changes the layout; reads the library in place. */
    static juce::uint64 fingerprint (const LibraryDocument& document, PlayerModel::NotesArrangement arrangement,
                                     int canvasWidth, int canvasHeight);

    /** Sets every card's alphaTarget from the search text: 1 for a match or an empty search,
        dimmedAlpha otherwise. Positions are left alone. */
    static void applySearch (std::vector<Node>& nodes, const juce::String& searchText);
};

} // namespace orvanthe
