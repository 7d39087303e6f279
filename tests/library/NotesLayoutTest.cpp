/*
 * Checks how the notes of a library are arranged as cards in clusters, using documents built in
 * memory. Small helpers fill a document and hand it to NotesLayout::build, and the tests read back
 * the clusters, the nodes with their targets, and the counts. Two tests carry state forward: one
 * passes earlier nodes and their layout key into a second build, the other runs applySearch
 * several times over the same nodes. The rest covers the fingerprint, which must change with edits
 * that affect the layout and with nothing else tried here, and the colour names.
 */
#include "library/NotesLayout.h"

#include <gtest/gtest.h>
#include <functional>

namespace orvanthe
{
namespace
{

using Arrangement = PlayerModel::NotesArrangement;

// These numbers reappear in the layout key "4;0 0 1000 700" expected further down, so the two have
// to change together.
const juce::Rectangle<int> wideCanvas { 0, 0, 1000, 700 };

Note note (const juce::String& name, std::vector<juce::String> tags = {}, double a = 0.0, int colour = 0)
{
    Note n;
    n.name = name;
    n.tags = std::move (tags);
    n.a = a;
    // The range has length 1 whatever the start, so a note made with a = 5 runs from 5 to 6.
    n.b = a + 1.0;
    n.colorLabel = colour;
    return n;
}

Track track (const juce::String& title, std::vector<Note> notes, const juce::String& soloist = {},
             std::optional<int> year = {})
{
    Track t;
    t.title = title;
    t.soloist = soloist;
    t.year = year;
    t.licks = std::move (notes);
    return t;
}

LibraryDocument documentOf (std::vector<Track> tracks)
{
    LibraryDocument doc;
    doc.tracks = std::move (tracks);
    return doc;
}

// Passes an empty layout key and, by default, no old nodes, so the cards count as new. A test that
// needs the earlier key calls NotesLayout::build itself.
NotesLayout::Result layout (const LibraryDocument& doc, Arrangement arrangement,
                            juce::Rectangle<int> canvas = wideCanvas, const std::vector<NotesLayout::Node>& old = {})
{
    return NotesLayout::build (doc, arrangement, canvas, old, {});
}

juce::StringArray titles (const NotesLayout::Result& r)
{
    juce::StringArray out;
    for (const auto& c : r.clusters)
        out.add (c.title);
    return out;
}

// "lick" carries the same tag in two spellings and gets one card under blues; "run" gets one under
// blues and one under Jazz. That makes three nodes from two notes, and noteCount counts the notes,
// not the cards. The cluster key is the lower-case tag, while the title keeps a spelling as typed.
TEST (NotesLayout, TagsDifferingByCaseGiveOneCardAndTwoTagsTwo)
{
    const auto doc = documentOf ({ track ("T", { note ("lick", { "Blues", "blues" }), note ("run", { "blues", "Jazz" }) }) });
    const auto r = layout (doc, Arrangement::ByTag);

    ASSERT_EQ (titles (r), juce::StringArray ({ "Blues", "Jazz" }));
    EXPECT_EQ (r.clusters[0].key, "blues");
    EXPECT_EQ (r.clusters[0].count, 2);
    EXPECT_EQ (r.clusters[1].count, 1);
    EXPECT_EQ (r.nodes.size(), 3u);
    EXPECT_EQ (r.noteCount, 2);
    EXPECT_EQ (r.trackCount, 1);
}

// The catch-all cluster comes last even where its title would sort earlier: "Untagged" follows
// "zeta" and "No soloist" follows "Zoot". Elsewhere the order ignores case for tags, is natural
// for track titles (2 before 10) and numeric for years (-5 before 1999). Soloists are trimmed
// first, so two spaces count as no soloist. By name, "  bop" files under B, while "9 lives" and
// the empty name share "#". By colour, label 42 joins 0 under Yellow, so five notes give three
// clusters.
TEST (NotesLayout, ClusterOrderByTable)
{
    const std::tuple<Arrangement, std::function<LibraryDocument()>, juce::StringArray> cases[] = {
        { Arrangement::ByTag,
          [] { return documentOf ({ track ("T", { note ("a"), note ("b", { "zeta" }), note ("c", { "Alpha" }) }) }); },
          { "Alpha", "zeta", "Untagged" } },
        { Arrangement::ByTrack,
          [] { return documentOf ({ track ("Track 10", { note ("a") }), track ("Track 2", { note ("b") }) }); },
          { "Track 2", "Track 10" } },
        { Arrangement::BySoloist,
          [] { return documentOf ({ track ("A", { note ("a") }, "  "), track ("B", { note ("b") }, " Zoot ") }); },
          { "Zoot", "No soloist" } },
        { Arrangement::ByYear,
          [] { return documentOf ({ track ("A", { note ("a") }), track ("B", { note ("b") }, {}, 1999),
                                    track ("C", { note ("c") }, {}, -5) }); },
          { "-5", "1999", "Unknown year" } },
        { Arrangement::ByName,
          [] { return documentOf ({ track ("A", { note ("9 lives"), note (""), note ("  bop"), note ("Cry") }) }); },
          { "B", "C", "#" } },
        { Arrangement::ByColour,
          [] { return documentOf ({ track ("A", { note ("a", {}, 0, 8), note ("b", {}, 0, 1), note ("c", {}, 0, 0),
                                                  note ("d", {}, 0, 42), note ("e", {}, 0, 8) }) }); },
          { "Yellow", "Red", "Brown" } },
    };

    // The message prints the arrangement's number, the only hint to which row of the table failed.
    for (const auto& [arrangement, makeDoc, expected] : cases)
        EXPECT_EQ (titles (layout (makeDoc(), arrangement)), expected) << (int) arrangement;
}

// The colour field holds the label and not the cluster's position: the second cluster reports 6,
// not 1. Arranged by tag, a cluster has no colour of its own and reports -1.
TEST (NotesLayout, ColourClustersCarryTheirPaletteRank)
{
    const auto r = layout (documentOf ({ track ("A", { note ("a", {}, 0, 6), note ("b") }) }), Arrangement::ByColour);
    ASSERT_EQ (r.clusters.size(), 2u);
    EXPECT_EQ (r.clusters[0].colour, 0);
    EXPECT_EQ (r.clusters[1].colour, 6);
    EXPECT_EQ (layout (documentOf ({ track ("A", { note ("a") }) }), Arrangement::ByTag).clusters[0].colour, -1);
}

// One column is 232 wide and each further one adds 212; one row is 128 high and each further one
// adds 90. Five cards therefore take 3 columns and 2 rows (232 + 2 * 212 = 656, 128 + 90 = 218),
// and ten take 4 columns and 3 rows.
TEST (NotesLayout, ClusterSizeByCardCount)
{
    const std::tuple<int, float, float> cases[] = { { 1, 232.0f, 128.0f }, { 5, 656.0f, 218.0f },
                                                    { 10, 868.0f, 308.0f } };
    for (const auto& [count, width, height] : cases)
    {
        std::vector<Note> notes;
        for (int i = 0; i < count; ++i)
            notes.push_back (note ("n" + juce::String (i)));
        const auto r = layout (documentOf ({ track ("T", notes) }), Arrangement::ByTrack);
        ASSERT_EQ (r.clusters.size(), 1u);
        EXPECT_EQ (r.clusters[0].bounds, juce::Rectangle<float> (0, 0, width, height)) << count;
    }

    // Rising start times fix the card order, so that the index of a node gives its cell.
    std::vector<Note> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back (note ("n", {}, i));
    const auto r = layout (documentOf ({ track ("T", ten) }), Arrangement::ByTrack);
    EXPECT_EQ (r.nodes[3].target, juce::Point<float> (16 + 3 * 212, 34));
    // Cards fill row by row. With 4 columns, index 9 = 2 * 4 + 1 lands in column 1 of row 2.
    EXPECT_EQ (r.nodes[9].target, juce::Point<float> (16 + 1 * 212, 34 + 2 * 90));
}

// Each cluster is 232 x 128 with a gap of 44 to the next, so a pair measures 508 x 128 side by
// side or 232 x 300 stacked. The score is the smaller of the two ratios of canvas to packing,
// after 60 px are taken off each canvas side.
TEST (NotesLayout, PackingPicksTheBestScoreAndTheNarrowerOnATie)
{
    const auto doc = documentOf ({ track ("A", { note ("a") }), track ("B", { note ("b") }) });

    // Side by side scores 1.85 against 0.8 stacked.
    const auto wide = layout (doc, Arrangement::ByTrack, { 0, 0, 1000, 300 });
    // Width decides side by side: 940 / 508 = 1.85, below 240 / 128 = 1.875. Stacked, the height
    // gives 240 / 300 = 0.8. The second cluster starts at 232 + 44 = 276.
    EXPECT_EQ (wide.clusters[1].bounds.getPosition(), juce::Point<float> (276, 0));

    // Both packings score exactly 1: the narrower (stacked) wins.
    const auto tie = layout (doc, Arrangement::ByTrack, { 0, 0, 568, 360 });
    // Less the 60 px the canvas is 508 x 300, which is exactly the width of one packing and the
    // height of the other. The second cluster then starts at 128 + 44 = 172.
    EXPECT_EQ (tie.clusters[1].bounds.getPosition(), juce::Point<float> (0, 172));

    // A canvas smaller than 61 px is packed as 61 px: still a valid layout.
    EXPECT_EQ (layout (doc, Arrangement::ByTrack, { 0, 0, 10, 10 }).clusters.size(), 2u);
}

// The three notes share one tag, so a single cluster shows the whole order. Compared as plain
// text, "Take 10" would come before "Take 9"; here 9 precedes 10, and start time decides only
// within a track.
TEST (NotesLayout, CardsByNaturalTrackTitleThenStart)
{
    const auto doc = documentOf ({ track ("Take 10", { note ("x", { "t" }, 0) }),
                                   track ("Take 9", { note ("late", { "t" }, 5), note ("early", { "t" }, 1) }) });
    const auto r = layout (doc, Arrangement::ByTag);
    ASSERT_EQ (r.nodes.size(), 3u);
    EXPECT_EQ (r.nodes[0].note.name, "early");
    EXPECT_EQ (r.nodes[1].note.name, "late");
    EXPECT_EQ (r.nodes[2].note.name, "x");
}

// The note has two tags and so two cards, which are given different places to show which one a
// later build picks up. A card found among the old nodes keeps its place and comes back with alpha
// 1, even though the old node's alpha was still 0. A card without a predecessor starts on its
// target at alpha 0.
TEST (NotesLayout, PositionsCarryOverAndNewCardsFadeIn)
{
    auto doc = documentOf ({ track ("T", { note ("a", { "Blues", "Jazz" }, 0, 1) }) });
    auto first = layout (doc, Arrangement::ByTag);
    ASSERT_EQ (first.nodes.size(), 2u);
    for (const auto& n : first.nodes)
        EXPECT_EQ (n.alpha, 0.0f);
    first.nodes[0].pos = { 500, 600 }; // blues
    first.nodes[1].pos = { 700, 800 }; // jazz

    // The same cluster keeps the card's own place.
    doc.tracks[0].licks.push_back (note ("b", { "Jazz" }));
    const auto again = NotesLayout::build (doc, Arrangement::ByTag, wideCanvas, first.nodes, first.layoutKey);
    // Adding a note leaves the layout key as it was, because arrangement and canvas are unchanged,
    // so the view need not be framed again.
    EXPECT_FALSE (again.mustReframe);
    EXPECT_EQ (again.nodes[1].pos, juce::Point<float> (700, 800));
    EXPECT_EQ (again.nodes[1].alpha, 1.0f);
    EXPECT_EQ (again.nodes[2].note.name, "b");
    EXPECT_EQ (again.nodes[2].pos, again.nodes[2].target);
    EXPECT_EQ (again.nodes[2].alpha, 0.0f);

    // A new cluster starts from the note's first old card.
    const auto byColour = NotesLayout::build (doc, Arrangement::ByColour, wideCanvas, first.nodes, first.layoutKey);
    EXPECT_TRUE (byColour.mustReframe);
    EXPECT_EQ (byColour.layoutKey, "4;0 0 1000 700");
    ASSERT_EQ (byColour.nodes.size(), 2u);
    // Note b has label 0 and sorts first under Yellow, which puts a, with label 1, at index 1.
    const auto& red = byColour.nodes[1];
    EXPECT_EQ (red.note.name, "a");
    EXPECT_EQ (red.pos, juce::Point<float> (500, 600));
    EXPECT_EQ (red.alpha, 1.0f);
}

// A track without notes is not counted either, and with nothing to show no reframing is asked for,
// although an empty old key was passed.
TEST (NotesLayout, EmptyLibraryGivesNothing)
{
    const auto r = layout (documentOf ({ track ("T", {}) }), Arrangement::ByTag);
    EXPECT_TRUE (r.nodes.empty());
    EXPECT_TRUE (r.clusters.empty());
    EXPECT_EQ (r.noteCount, 0);
    EXPECT_EQ (r.trackCount, 0);
    EXPECT_FALSE (r.mustReframe);
}

// The text is matched without regard to case against note name, tags, soloist and track title;
// blank text matches all cards. A soloist or title hit lights up the whole track, as "zoot" does
// for both Autumn cards. The same nodes go through the cases in turn, so each search must fully
// replace the result of the one before.
TEST (NotesLayout, SearchDimsWithoutMoving)
{
    const auto doc = documentOf ({ track ("Autumn", { note ("lick", { "bebop" }), note ("run") }, "Zoot"),
                                   track ("Blue", { note ("Fall") }) });
    auto nodes = layout (doc, Arrangement::ByTrack).nodes;
    const auto before = nodes;

    const std::pair<const char*, std::vector<float>> cases[] = {
        { "  ", { 1, 1, 1 } },
        { "BEBOP", { 1, 0.18f, 0.18f } },
        { "zoot", { 1, 1, 0.18f } },
        { "blue", { 0.18f, 0.18f, 1 } },
        { "fall", { 0.18f, 0.18f, 1 } },
    };
    for (const auto& [text, expected] : cases)
    {
        NotesLayout::applySearch (nodes, text);
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ (nodes[i].alphaTarget, expected[i]) << text << " " << i;
            EXPECT_EQ (nodes[i].pos, before[i].pos);
        }
    }
}

// Edits that change a card or its cluster have to change the fingerprint; display state and a
// track's free text must not.
TEST (NotesLayout, FingerprintFollowsEditsOnly)
{
    const auto base = documentOf ({ track ("T", { note ("a", { "x" }, 1, 2) }, "S", 1960) });
    const auto print = [] (const LibraryDocument& d, Arrangement arr = Arrangement::ByTag, int w = 800, int h = 600)
    { return NotesLayout::fingerprint (d, arr, w, h); };
    const auto reference = print (base);

    const std::pair<const char*, std::function<void (LibraryDocument&)>> edits[] = {
        { "note name", [] (LibraryDocument& d) { d.tracks[0].licks[0].name = "b"; } },
        { "note start", [] (LibraryDocument& d) { d.tracks[0].licks[0].a = 1.5; } },
        { "note end", [] (LibraryDocument& d) { d.tracks[0].licks[0].b = 9; } },
        { "note colour", [] (LibraryDocument& d) { d.tracks[0].licks[0].colorLabel = 3; } },
        { "note tags", [] (LibraryDocument& d) { d.tracks[0].licks[0].tags.push_back ("y"); } },
        { "track title", [] (LibraryDocument& d) { d.tracks[0].title = "U"; } },
        { "soloist", [] (LibraryDocument& d) { d.tracks[0].soloist = "R"; } },
        { "year", [] (LibraryDocument& d) { d.tracks[0].year.reset(); } },
        { "new note", [] (LibraryDocument& d) { d.tracks[0].licks.push_back (note ("c")); } },
    };
    for (const auto& [what, edit] : edits)
    {
        // A fresh copy per edit keeps one change from hiding another, and since the copy keeps its
        // ids, a difference can come only from the edit.
        auto doc = base;
        edit (doc);
        EXPECT_NE (print (doc), reference) << what;
    }

    auto unrelated = base;
    unrelated.darkMode = true;
    unrelated.selectedTrackID = unrelated.tracks[0].id;
    unrelated.tracks[0].notes = "free text";
    EXPECT_EQ (print (unrelated), reference);

    // The two zeros compare equal but differ in their sign bit, so a fingerprint over raw bytes or
    // printed text could report an edit where there is none.
    auto negativeZero = base;
    negativeZero.tracks[0].licks[0].a = 0.0;
    auto positiveZero = negativeZero;
    negativeZero.tracks[0].licks[0].a = -0.0;
    EXPECT_EQ (print (negativeZero), print (positiveZero));

    EXPECT_NE (print (base, Arrangement::ByYear), reference);
    EXPECT_NE (print (base, Arrangement::ByTag, 801), reference);
    EXPECT_NE (print (base, Arrangement::ByTag, 800, 601), reference);
}

// Labels outside the palette, here 9 and -1, fall back to the name of label 0.
TEST (NotesLayout, ColourNames)
{
    const std::pair<int, const char*> cases[] = { { 0, "Yellow" }, { 1, "Red" }, { 3, "Gold" },
                                                  { 8, "Brown" }, { 9, "Yellow" }, { -1, "Yellow" } };
    for (const auto& [label, name] : cases)
        EXPECT_EQ (NotesLayout::colourName (label), name) << label;
}

} // namespace
} // namespace orvanthe
