/*
 * Checks the lists a player model derives from its library, and its two time formats. Tests of
 * grouping and search build one fixture library, let the harness make a model over it, set a
 * search text or select a track, and compare the returned rows as short texts. The row functions
 * are called again after each change, so the expected texts describe the model's state at that
 * moment. Equality of rows is tested on the row values themselves, because the texts leave out
 * fields such as the colour.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{
namespace
{

/** Five tracks: group "Head" lists D then B, group "Solos" (collapsed) lists C, A and E are
    ungrouped. C holds three notes, one of them in a note group. */
struct TwoGroupLibrary
{
    TwoGroupLibrary()
    {
        a = harness.addTrack ("Autumn", 1.0);
        b = harness.addTrack ("Blues", 1.0);
        c = harness.addTrack ("Confirmation", 1.0);
        d = harness.addTrack ("Donna Lee", 1.0);
        e = harness.addTrack ("Embraceable", 1.0);
        harness.editTrack (a, [] (Track& t) { t.soloist = "Charlie Parker"; });
        harness.editTrack (c,
            [this] (Track& t)
            {
                // The starts run 5, 1, 3, so stored order differs from start order and a list left
                // unsorted would show.
                t.licks = { Note { riff, "Riff", 5.0, 6.0, 0, {} }, Note { head, "Head", 1.0, 2.0, 0, {} },
                    Note { turn, "Turn", 3.0, 4.0, 0, { "ii-v", "blues" } } };
                t.noteGroups = { ItemGroup { noteGroup, "Motifs", 2, { riff }, false } };
            });
        auto& groups = harness.library().document().groups;
        // D comes before B here although B was added first; this tells the group's own order from
        // the library's.
        groups.push_back (ItemGroup { headGroup, "Head", 1, { d, b }, false });
        groups.push_back (ItemGroup { soloGroup, "Solos", 3, { c }, true });
    }

    PlayerHarness harness;
    juce::Uuid a, b, c, d, e;
    // A default-constructed juce::Uuid is a new random id, so these are distinct without being
    // assigned, whereas the track ids above are replaced by those addTrack returns.
    juce::Uuid riff, head, turn, noteGroup, headGroup, soloGroup;
};

/** A row as text: "[Name]" for a header, "Title" or "Title@Group" for a track. */
std::vector<juce::String> describe (const std::vector<SidebarRowItem>& rows, const TwoGroupLibrary& lib)
{
    // No expected text contains "@?", so a track row under any group but "Head" fails the
    // comparison.
    std::vector<juce::String> text;
    for (const auto& row : rows)
        if (row.kind == SidebarRowItem::Kind::GroupHeader)
            text.push_back ("[" + row.group.name + "]");
        else
            text.push_back (
                row.track.title + (row.groupId ? (*row.groupId == lib.headGroup ? "@Head" : "@?") : juce::String()));
    return text;
}

std::vector<juce::String> describe (const std::vector<NoteRowItem>& rows)
{
    std::vector<juce::String> text;
    for (const auto& row : rows)
        text.push_back (row.kind == NoteRowItem::Kind::GroupHeader ? "[" + row.group.name + "]"
                                                                   : row.note.name + (row.groupId ? "@" : ""));
    return text;
}

using Texts = std::vector<juce::String>;

TEST (PlayerRows, GroupsInOrderTheirTracksInLibraryOrderThenTheUngrouped)
{
    TwoGroupLibrary lib;
    auto& model = lib.harness.makeModel();
    // The collapsed group keeps its header, but its track "Confirmation" is absent.
    EXPECT_EQ (describe (model.sidebarRows(), lib),
        (Texts { "[Head]", "Blues@Head", "Donna Lee@Head", "[Solos]", "Autumn", "Embraceable" }));
}

TEST (PlayerRows, SearchListsMatchesUngrouped)
{
    // Three spaces still count as a search: every track is listed flat, without headers, even the
    // one in the collapsed group.
    const std::pair<const char*, Texts> cases[] = {
        { "#ii-v", { "Confirmation" } }, // a note's tag, in a collapsed group
        { "  PARKER ", { "Autumn" } }, // the soloist, trimmed, any case
        { "riff", { "Confirmation" } }, // a note's name
        { "   ", { "Autumn", "Blues", "Confirmation", "Donna Lee", "Embraceable" } },
        { "zzz", {} },
    };
    TwoGroupLibrary lib;
    auto& model = lib.harness.makeModel();
    for (const auto& [query, expected] : cases)
    {
        model.searchText = query;
        EXPECT_EQ (describe (model.sidebarRows(), lib), expected) << query;
        // With no header rows during a search, the number of filtered tracks equals the number of
        // rows.
        EXPECT_EQ (model.listsAnyTrack(), ! expected.empty()) << query;
        EXPECT_EQ (model.filteredTracks().size(), expected.size()) << query;
    }
}

TEST (PlayerRows, AnEmptyLibraryListsNoTrack)
{
    PlayerHarness harness;
    auto& model = harness.makeModel();
    for (const juce::String query : { "", "   ", "blues" })
    {
        model.searchText = query;
        EXPECT_FALSE (model.listsAnyTrack()) << query;
        EXPECT_TRUE (model.filteredTracks().empty()) << query;
    }
}

TEST (PlayerRows, NoteRowsByGroupThenUngroupedByStart)
{
    TwoGroupLibrary lib;
    auto& model = lib.harness.makeModel();
    EXPECT_TRUE (model.noteRows().empty());

    model.select (lib.c, false);
    // "Riff" starts last, at 5.0, yet comes first because groups precede ungrouped notes; "Head"
    // at 1.0 then precedes "Turn" at 3.0.
    EXPECT_EQ (describe (model.noteRows()), (Texts { "[Motifs]", "Riff@", "Head", "Turn" }));

    model.noteSearchText = " #Blues";
    // The tag is stored as "blues", so the leading space, the # and the capital must not matter,
    // and the header of a group without a match goes too.
    EXPECT_EQ (describe (model.noteRows()), (Texts { "Turn" }));
}

TEST (PlayerRows, AnUnchangedLibraryGivesEqualRows)
{
    TwoGroupLibrary lib;
    auto& model = lib.harness.makeModel();
    model.select (lib.c, false);

    EXPECT_TRUE (model.sidebarRows() == model.sidebarRows());
    EXPECT_TRUE (model.noteRows() == model.noteRows());

    const auto before = model.sidebarRows();
    // The title stays the same, so only a comparison that includes the colour label can tell the
    // rows apart.
    model.store->update (lib.b, [] (Track& t) { t.colorLabel = 4; });
    EXPECT_FALSE (model.sidebarRows() == before);
}

TEST (PlayerRows, TimeStrings)
{
    struct Case
    {
        double seconds;
        const char* whole;
        const char* precise;
    };
    // Digits are cut off, not rounded: 59.999 stays at 0:59.9 and 75.25 gives 1:15.2. Minutes run
    // past 59 without an hours field, and negative or non-finite input reads as zero.
    const Case cases[] = {
        { std::nan (""), "0:00", "0:00.0" },
        { -0.0, "0:00", "0:00.0" },
        { -1.0, "0:00", "0:00.0" },
        { std::numeric_limits<double>::infinity(), "0:00", "0:00.0" },
        { 59.999, "0:59", "0:59.9" },
        { 3600.0, "60:00", "60:00.0" },
        { 75.25, "1:15", "1:15.2" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PlayerModel::timeString (c.seconds), c.whole) << c.seconds;
        EXPECT_EQ (PlayerModel::preciseTimeString (c.seconds), c.precise) << c.seconds;
    }
}

} // namespace
} // namespace orvanthe::test
