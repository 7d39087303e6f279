/*
 * Arranges the notes of a library as cards in titled clusters on a canvas. build asks keysOf where
 * each note belongs, sizes a grid per cluster, packs the clusters onto shelves and gives every
 * card a target position, starting it from its previous position if it had one. fingerprint
 * condenses the library content, arrangement and canvas size into one number, so that two states
 * can be compared without a build. applySearch runs on finished nodes and changes only their
 * target opacity, never their places.
 */
#include "library/NotesLayout.h"

#include "look/Theme.h"
#include "model/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace orvanthe
{

namespace
{

using Arrangement = PlayerModel::NotesArrangement;

constexpr float marginLeft = 16.0f;
constexpr float marginTop = 34.0f;
// Both sides together: 16 left and 16 right. Likewise marginsDown is marginTop's 34 plus 16 below.
constexpr float marginsAcross = 32.0f;
constexpr float marginsDown = 50.0f;
// Sorts after every palette name, provided there are fewer than 99 of them.
constexpr int otherRank = 99;

/** One cluster's grid before it is placed. */
struct Sized
{
    juce::String key;
    int columns = 1;
    int rows = 1;
    float width = 0.0f;
    float height = 0.0f;
};

// Yellow comes first with 0; any other palette name gets its index plus 1, which is the label
// colourName made it from. The key is in lower case, so it matches only names stored that way.
int paletteRank (const juce::String& key)
{
    if (key == "yellow")
        return 0;

    for (size_t i = 0; i < Theme::trackColorNames.size(); ++i)
        if (key == Theme::trackColorNames[i])
            return (int) i + 1;

    return otherRank;
}

bool isPlaceholder (const juce::String& key)
{
    return key == "untagged" || key == "no soloist" || key == "unknown year" || key == "#";
}

/** Shelf packing: each cluster's rectangle for a shelf width. */
std::vector<juce::Rectangle<float>> pack (const std::vector<Sized>& sized, float shelfWidth)
{
    std::vector<juce::Rectangle<float>> placed;
    placed.reserve (sized.size());
    float x = 0.0f, y = 0.0f, shelfHeight = 0.0f;

    for (const auto& s : sized)
    {
        // The x > 0 test keeps a cluster wider than the shelf from wrapping off an empty one. Were
        // the gap 40, three clusters 100 wide on a shelf of 250 would start at 0, 140 and, since
        // 280 + 100 is too far, 0 on the next shelf.
        if (x > 0.0f && x + s.width > shelfWidth)
        {
            y += shelfHeight + NotesLayout::clusterGap;
            x = 0.0f;
            shelfHeight = 0.0f;
        }

        placed.emplace_back (x, y, s.width, s.height);
        x += s.width + NotesLayout::clusterGap;
        shelfHeight = std::max (shelfHeight, s.height);
    }

    return placed;
}

float chooseShelfWidth (const std::vector<Sized>& sized, juce::Rectangle<int> canvasBounds)
{
    // Leaves 60 px free in each direction, and at least 1 px to work with on a tiny canvas.
    const auto cw = (float) (std::max (canvasBounds.getWidth(), 61) - 60);
    const auto ch = (float) (std::max (canvasBounds.getHeight(), 61) - 60);

    float maxW = 0.0f;
    for (const auto& s : sized)
        maxW = std::max (maxW, s.width);

    // The widths worth trying are those at which the first k clusters just fill a shelf, none
    // narrower than the widest cluster. Without clusters the result is 0, and pack has nothing to
    // place.
    std::vector<float> candidates { maxW };
    float row = 0.0f;
    for (size_t k = 0; k < sized.size(); ++k)
    {
        row += (k > 0 ? NotesLayout::clusterGap : 0.0f) + sized[k].width;
        candidates.push_back (std::max (row, maxW));
    }

    float best = -1.0f, bestWidth = maxW;
    for (auto w : candidates)
    {
        float right = 0.0f, bottom = 0.0f;
        for (const auto& r : pack (sized, w))
        {
            right = std::max (right, r.getRight());
            bottom = std::max (bottom, r.getBottom());
        }

        // The scale at which the whole packing fits the canvas; the largest wins. For 800 by 600
        // of free space, a packing of 400 by 400 scores 1.5 and one of 800 by 200 only 1. The
        // small margin lets the earlier, narrower width win near ties.
        const auto score = std::min (cw / right, ch / bottom);
        if (score > best + 0.0001f)
        {
            best = score;
            bestWidth = w;
        }
    }

    return bestWidth;
}

/** Cards of one cluster: tracks by natural order of their titles, a track's notes by start. */
bool cardBefore (const NotesLayout::Node& x, const NotesLayout::Node& y)
{
    const auto c = x.trackTitle.compareNatural (y.trackTitle, false);
    if (c != 0)
        return c < 0;

    return x.trackTitle == y.trackTitle && x.note.a < y.note.a;
}

juce::uint64 fold (juce::uint64 h, juce::uint64 v)
{
    // Multiplying after each xor makes the result depend on the order of the values; unsigned
    // overflow simply wraps.
    return (h ^ v) * 0x100000001b3ULL;
}

juce::uint64 bitsOf (double d)
{
    // 0.0 and -0.0 compare equal but differ in their bits, so both are given the same value.
    if (d == 0.0)
        return 0;

    juce::uint64 bits = 0;
    std::memcpy (&bits, &d, sizeof (bits));
    return bits;
}

juce::uint64 signExtended (int v)
{
    return (juce::uint64) (juce::int64) v;
}

} // namespace

juce::String NotesLayout::colourName (int label)
{
    // Label 1 is entry 0 of the palette. Label 0 and labels outside the palette count as yellow.
    if (label >= 1 && label <= (int) Theme::trackColorNames.size())
    {
        const juce::String name (Theme::trackColorNames[(size_t) label - 1]);
        return name.substring (0, 1).toUpperCase() + name.substring (1);
    }

    return "Yellow";
}

// Returns titles in their display spelling; build lowers the case to get the cluster key. Only
// ByTag can give a note several keys, and with them several cards.
juce::StringArray NotesLayout::keysOf (const Track& track, const Note& note, Arrangement arrangement)
{
    switch (arrangement)
    {
        case Arrangement::ByTag:
        {
            if (note.tags.empty())
                return { "Untagged" };

            juce::StringArray keys;
            for (const auto& tag : note.tags)
                keys.add (tag);
            return keys;
        }
        case Arrangement::BySoloist:
        {
            const auto soloist = track.soloist.trim();
            return { soloist.isEmpty() ? juce::String ("No soloist") : soloist };
        }
        case Arrangement::ByTrack:
            return { track.title };
        case Arrangement::ByName:
        {
            // " blue" goes under "B"; a name that is empty or starts with a digit or sign goes
            // under "#".
            const auto first = note.name.trim().substring (0, 1).toUpperCase();
            return { first.isNotEmpty() && juce::CharacterFunctions::isLetter (first[0]) ? first
                                                                                         : juce::String ("#") };
        }
        case Arrangement::ByColour:
            return { colourName (note.colorLabel) };
        case Arrangement::ByYear:
            return { track.year ? juce::String (*track.year) : juce::String ("Unknown year") };
    }

    return {};
}

NotesLayout::Result NotesLayout::build (const LibraryDocument& document, Arrangement arrangement,
                                        juce::Rectangle<int> canvasBounds, const std::vector<Node>& previous,
                                        const juce::String& previousKey)
{
    Result result;

    // Cards per cluster key, in library order; a note appears once per key.
    std::map<juce::String, std::vector<Node>> cards;
    std::map<juce::String, juce::String> titles;
    std::map<juce::String, std::set<juce::Uuid>> placedIds;

    for (const auto& track : document.tracks)
    {
        if (! track.licks.empty())
            ++result.trackCount;

        for (const auto& note : track.licks)
        {
            // Counts notes, not cards: a note with three tags adds one here but can get three
            // cards.
            ++result.noteCount;

            for (const auto& key : keysOf (track, note, arrangement))
            {
                const auto clusterKey = key.toLowerCase();
                // emplace keeps the first spelling met, so "Blues" followed by "blues" gives one
                // cluster titled "Blues".
                titles.emplace (clusterKey, key);

                // A note tagged both "Blues" and "blues" reaches the same key twice and still gets
                // a single card.
                if (! placedIds[clusterKey].insert (note.id).second)
                    continue;

                Node node;
                node.trackId = track.id;
                node.note = note;
                node.trackTitle = track.title;
                node.soloist = track.soloist;
                node.groupKey = clusterKey;
                cards[clusterKey].push_back (std::move (node));
            }
        }
    }

    // The map already holds the keys in code-point order; the stable sort keeps it for ties.
    std::vector<juce::String> keys;
    for (const auto& entry : cards)
        keys.push_back (entry.first);

    if (arrangement == Arrangement::ByColour)
    {
        std::stable_sort (keys.begin(), keys.end(), [] (const juce::String& x, const juce::String& y)
                          { return paletteRank (x) < paletteRank (y); });
    }
    else
    {
        std::stable_sort (keys.begin(), keys.end(), [] (const juce::String& x, const juce::String& y)
                          {
                              const auto px = isPlaceholder (x), py = isPlaceholder (y);
                              if (px != py)
                                  return py;
                              return x.compareNatural (y, false) < 0;
                          });
    }

    std::vector<Sized> sized;
    for (const auto& key : keys)
    {
        Sized s;
        s.key = key;
        const auto n = (int) cards[key].size();
        // A grid as near to square as possible: 5 cards give 3 columns and, rounding up, (5 + 2) /
        // 3 = 2 rows.
        s.columns = std::max (1, (int) std::ceil (std::sqrt ((double) n)));
        s.rows = (n + s.columns - 1) / s.columns;
        s.width = (float) s.columns * cardWidth + (float) (s.columns - 1) * cardGap + marginsAcross;
        s.height = (float) s.rows * cardHeight + (float) (s.rows - 1) * cardGap + marginsDown;
        sized.push_back (s);
    }

    // Old positions: the same note in the same cluster, else its first card anywhere.
    std::map<juce::String, juce::Point<float>> remembered;
    for (const auto& old : previous)
    {
        const auto id = idToString (old.note.id);
        // The entry with the cluster key is overwritten by later cards, while emplace keeps the
        // first position under the bare id. After a change of arrangement the cluster keys differ,
        // and the bare id lets the card start from where the note was.
        remembered[id + "|" + old.groupKey] = old.pos;
        remembered.emplace (id, old.pos);
    }

    // pack keeps the order and number of its input, so placed[c] belongs to sized[c] below.
    const auto placed = pack (sized, chooseShelfWidth (sized, canvasBounds));

    for (size_t c = 0; c < sized.size(); ++c)
    {
        const auto& s = sized[c];
        const auto& r = placed[c];
        auto& clusterCards = cards[s.key];

        Cluster cluster;
        cluster.key = s.key;
        cluster.title = titles[s.key];
        // For colour clusters the rank doubles as the label, with 0 for yellow; -1 marks every
        // other arrangement.
        cluster.colour = arrangement == Arrangement::ByColour ? paletteRank (s.key) : -1;
        cluster.bounds = r;
        cluster.count = (int) clusterCards.size();
        result.clusters.push_back (cluster);

        std::stable_sort (clusterCards.begin(), clusterCards.end(), cardBefore);

        for (size_t i = 0; i < clusterCards.size(); ++i)
        {
            auto& node = clusterCards[i];
            // Filled row by row: with 3 columns, card 4 lands in column 1 of row 1, both counted
            // from 0.
            const auto column = (int) i % s.columns;
            const auto row = (int) i / s.columns;
            node.target = { r.getX() + marginLeft + (float) column * (cardWidth + cardGap),
                            r.getY() + marginTop + (float) row * (cardHeight + cardGap) };

            const auto id = idToString (node.note.id);
            auto found = remembered.find (id + "|" + node.groupKey);
            if (found == remembered.end())
                found = remembered.find (id);

            if (found != remembered.end())
            {
                // A known card starts at its old position and fully opaque; a new one starts at
                // its target with opacity 0. alphaTarget is left to applySearch.
                node.pos = found->second;
                node.alpha = 1.0f;
            }
            else
            {
                node.pos = node.target;
                node.alpha = 0.0f;
            }

            result.nodes.push_back (std::move (node));
        }
    }

    result.layoutKey = juce::String ((int) arrangement) + ";" + canvasBounds.toString();
    // True only when the arrangement or the canvas changed and cards were there before; a first
    // build or an edit of the notes does not ask for it.
    result.mustReframe = result.layoutKey != previousKey && ! previous.empty();
    return result;
}

juce::uint64 NotesLayout::fingerprint (const LibraryDocument& document, Arrangement arrangement, int canvasWidth,
                                       int canvasHeight)
{
    auto h = 0x14650fb0739d0383ULL;
    h = fold (h, (juce::uint64) (int) arrangement);
    // Width fills the upper 32 bits and height the lower. The step through juce::uint32 keeps a
    // negative height from spilling into the width's half.
    h = fold (h, ((juce::uint64) (juce::uint32) canvasWidth << 32) | (juce::uint64) (juce::uint32) canvasHeight);

    for (const auto& track : document.tracks)
    {
        h = fold (h, track.id.hash());
        h = fold (h, (juce::uint64) track.title.hashCode64());
        h = fold (h, (juce::uint64) track.soloist.hashCode64());
        // -1 stands for a missing year, which keeps it distinct from year 0.
        h = fold (h, signExtended (track.year.value_or (-1)));

        for (const auto& note : track.licks)
        {
            h = fold (h, note.id.hash());
            h = fold (h, (juce::uint64) note.name.hashCode64());
            h = fold (h, signExtended (note.colorLabel));
            h = fold (h, bitsOf (note.a));
            h = fold (h, bitsOf (note.b));
            for (const auto& tag : note.tags)
                h = fold (h, (juce::uint64) tag.hashCode64());
            // Closes each note, since the number of tags varies and the next note's values follow
            // directly. Any further field that build comes to depend on must be folded in above.
            h = fold (h, 0x9e3779b97f4a7c15ULL);
        }
    }

    return h;
}

void NotesLayout::applySearch (std::vector<Node>& nodes, const juce::String& searchText)
{
    const auto q = searchText.trim().toLowerCase();

    for (auto& node : nodes)
    {
        // An empty search matches every card. Otherwise a hit in the note, the track title or the
        // soloist is enough, in any case.
        const auto matches = q.isEmpty() || PlayerModel::noteMatches (node.note, q)
                             || node.trackTitle.toLowerCase().contains (q) || node.soloist.toLowerCase().contains (q);
        node.alphaTarget = matches ? 1.0f : dimmedAlpha;
    }
}

} // namespace orvanthe
