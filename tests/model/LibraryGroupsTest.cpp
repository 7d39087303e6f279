/*
 * Checks how a LibraryStore sorts its tracks and keeps two kinds of groups, those of tracks in the
 * document and those of notes inside a track. The fixture opens a store on a temporary folder; the
 * tests fill its document directly, call the store's methods and read the document back. Saves are
 * put off far beyond a test's length, so the results are the document in memory and the number of
 * libraryChanged calls. Sorting and regrouping move or replace records, so the tests carry ids
 * from step to step and look the records up again.
 */
#include "model/LibraryStore.h"

#include "../support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

struct CountingListener : LibraryStore::Listener
{
    int changes = 0;
    void libraryChanged() override { ++changes; }
};

class LibraryGroups : public ::testing::Test
{
protected:
    LibraryGroups()
    {
        LibraryStore::Options options;
        options.root = tmp.path();
        options.saveDelay = 1000.0; // neither fires during a test
        options.saveDeadline = 1000.0;
        store = std::make_unique<LibraryStore> (options);
        store->addListener (&listener);
    }

    // Appends straight to the document, not through one of the store's update methods. The
    // reference is to the element in the list, so use it only until the list next changes.
    Track& addTrack (const juce::String& title, const juce::String& soloist = {}, double duration = 0.0,
                     const juce::String& instrument = {})
    {
        Track t;
        t.title = title;
        t.soloist = soloist;
        t.instrument = instrument;
        t.duration = duration;
        return store->document().tracks.emplace_back (std::move (t));
    }

    std::vector<juce::String> titles() const
    {
        std::vector<juce::String> result;
        for (const auto& t : store->document().tracks)
            result.push_back (t.title);
        return result;
    }

    // The notes stay in the order given, so licks[i] has the i-th start, sorted or not.
    Track& trackWithNotes (std::initializer_list<double> starts)
    {
        auto& t = addTrack ("notes");
        for (const auto start : starts)
        {
            Note n;
            n.a = start;
            t.licks.push_back (n);
        }
        return t;
    }

    // Throws for an unknown id, since a reference has no null to return; the test then fails with
    // that exception.
    const Track& track (const juce::Uuid& id) const
    {
        for (const auto& t : store->document().tracks)
            if (t.id == id)
                return t;
        throw std::logic_error ("no track");
    }

    // Declared before the store because members are destroyed in reverse order: the store goes
    // while its folder still exists.
    test::TempFolder tmp;
    std::unique_ptr<LibraryStore> store;
    CountingListener listener;
};

TEST_F (LibraryGroups, SortingIsStableWithEmptyFieldsLast)
{
    using Key = LibraryStore::SortKey;
    struct Case
    {
        Key key;
        std::vector<juce::String> expected;
    };
    // The tracks are added from f down to a, so a list left unsorted fails every case. "B" between
    // "a" and "c" shows that case is ignored. For Duration, c has 1 and a has 2, d and e share 5
    // and fall back to their titles, then come B with 8 and f with 9.
    const Case cases[] = {
        { Key::Title, { "a", "B", "c", "d", "e", "f" } },
        { Key::Soloist, { "c", "B", "d", "f", "a", "e" } },    // "miles" = "MILES": titles decide; empty last
        { Key::Instrument, { "a", "B", "c", "d", "e", "f" } }, // all empty: titles decide
        { Key::Duration, { "c", "a", "d", "e", "B", "f" } },   // equal durations by title
    };
    for (const auto& c : cases)
    {
        store->document().tracks.clear();
        addTrack ("f", "Zoot", 9);
        addTrack ("e", "", 5);
        addTrack ("d", "MILES", 5);
        addTrack ("c", "bird", 1);
        addTrack ("B", "miles", 8);
        addTrack ("a", "", 2);
        // Read after the tracks are added, so that only the sort is counted.
        const auto before = listener.changes;
        store->sortTracks (c.key, true);
        EXPECT_EQ (titles(), c.expected) << (int) c.key;
        EXPECT_EQ (listener.changes, before + 1);
    }

    // Tracks equal in key and title keep their order.
    store->document().tracks.clear();
    // The ids are copied here because a sort may put another track in the same slot.
    auto first = addTrack ("same", "x", 1).id;
    auto second = addTrack ("same", "X", 1).id;
    // The soloists "x" and "X" count as equal. The cast 9 shows that a key other than those used
    // above also leaves equal tracks in their order.
    for (const auto key : { Key::Title, Key::Soloist, Key::Duration, (Key) 9 })
    {
        store->sortTracks (key, true);
        EXPECT_EQ (store->document().tracks[0].id, first);
        EXPECT_EQ (store->document().tracks[1].id, second);
    }
}

TEST_F (LibraryGroups, LibraryGroupsListTracksInLibraryOrder)
{
    const auto b = addTrack ("b").id;
    const auto a = addTrack ("a").id;
    ItemGroup group;
    group.trackIDs = { a, juce::Uuid(), b, a }; // unknown and repeated ids
    store->document().groups.push_back (group);

    // The group names a first and twice, yet b comes first and there are two members: the group's
    // list decides only who belongs, the library decides the order.
    auto members = store->tracksIn (group);
    ASSERT_EQ (members.size(), 2u);
    EXPECT_EQ (members[0].id, b);
    store->sortTracks (LibraryStore::SortKey::Title, true);
    members = store->tracksIn (store->document().groups[0]);
    EXPECT_EQ (members[0].id, a);
    EXPECT_EQ (store->document().groups[0].trackIDs, group.trackIDs); // sorting leaves groups alone
    EXPECT_EQ (store->groupContaining (b)->id, group.id);

    store->stripFromGroups ({ a, b });
    // Of the four ids, b and both copies of a are gone; the unknown one stays until it is stripped
    // by its own value, and only then is the group empty enough to drop.
    EXPECT_EQ (store->document().groups[0].trackIDs.size(), 1u);
    store->stripFromGroups ({ store->document().groups[0].trackIDs[0] });
    store->dropEmptyGroups();
    EXPECT_TRUE (store->document().groups.empty());
    EXPECT_EQ (store->groupContaining (b), nullptr);

    const auto before = listener.changes;
    store->ungroup (juce::Uuid()); // unknown id: still saves and notifies
    EXPECT_EQ (listener.changes, before + 1);
    // Unlike ungroup, an update of an unknown group does not notify.
    store->updateGroup (juce::Uuid(), [] (ItemGroup& g) { g.name = "x"; });
    EXPECT_EQ (listener.changes, before + 1);
}

TEST_F (LibraryGroups, NoteGroupsMoveNotesAndDropEmptiedGroups)
{
    auto& t = trackWithNotes ({ 5.0, 1.0, 3.0, 1.0 });
    const auto id = t.id;
    // Looks the track up afresh at each call. With starts 5, 1, 3, 1, group X below gets the notes
    // at 5 and 1, group Y the note at 3.
    const auto n = [&] (int i) { return track (id).licks[(size_t) i].id; };

    store->createNoteGroup ("X", { n (0), n (1) }, id);
    store->createNoteGroup ("Y", { n (2) }, id);
    ASSERT_EQ (track (id).noteGroups.size(), 2u);
    EXPECT_EQ (track (id).noteGroups[0].trackIDs, (std::vector<juce::Uuid> { n (0), n (1) })); // in note order

    // Notes of a group are sorted by start; groups by their earliest note.
    const auto x = track (id).noteGroups[0];
    const auto notes = store->notesIn (x, track (id));
    EXPECT_EQ (notes[0].a, 1.0);
    EXPECT_EQ (notes[1].a, 5.0);
    // X has its earliest note at 1, Y at 3, so X comes first.
    EXPECT_EQ (store->orderedNoteGroups (track (id))[0].name, "X");

    // Moving every note of X into Y removes X; ids are appended in ascending order.
    store->addNotes ({ n (0), n (1) }, id, track (id).noteGroups[1].id);
    ASSERT_EQ (track (id).noteGroups.size(), 1u);
    EXPECT_EQ (track (id).noteGroups[0].name, "Y");
    EXPECT_EQ (track (id).noteGroups[0].trackIDs.size(), 3u);
    // Ids are random, so only their order can be checked. The first one, n (2), was in Y before
    // the move and is left out of the range.
    EXPECT_TRUE (std::is_sorted (track (id).noteGroups[0].trackIDs.begin() + 1, track (id).noteGroups[0].trackIDs.end()));

    // An unknown target leaves the notes ungrouped and drops what emptied.
    store->addNotes ({ n (0), n (1), n (2) }, id, juce::Uuid());
    EXPECT_TRUE (track (id).noteGroups.empty());

    // None of the ids belong to the track: nothing happens, nobody is told.
    const auto before = listener.changes;
    store->createNoteGroup ("Z", { juce::Uuid() }, id);
    EXPECT_EQ (listener.changes, before);

    // Removing the only note of a group removes the group.
    store->createNoteGroup ("W", { n (3) }, id);
    store->removeNote (n (3), id);
    EXPECT_EQ (track (id).licks.size(), 3u);
    EXPECT_TRUE (track (id).noteGroups.empty());
}

TEST_F (LibraryGroups, GroupsWithoutNotesComeLastInStoredOrder)
{
    auto& t = trackWithNotes ({ 2.0, 2.0 });
    ItemGroup empty1, later, tie1, tie2, empty2;
    // One group names a note the track does not have, empty2 names none at all; both count as
    // groups without notes.
    empty1.trackIDs = { juce::Uuid() };
    tie1.trackIDs = { t.licks[0].id };
    tie2.trackIDs = { t.licks[1].id };
    empty1.name = "e1", tie1.name = "t1", tie2.name = "t2", empty2.name = "e2";
    t.noteGroups = { empty1, tie1, empty2, tie2 };

    std::vector<juce::String> order;
    for (const auto& g : store->orderedNoteGroups (t))
        order.push_back (g.name);
    // Stored as e1, t1, e2, t2. The two tied at 2.0 keep their order, and so do the two without
    // notes behind them.
    EXPECT_EQ (order, (std::vector<juce::String> { "t1", "t2", "e1", "e2" }));

    const auto id = t.id;
    const auto before = listener.changes;
    store->updateNoteGroup (juce::Uuid(), id, [] (ItemGroup&) { FAIL(); });
    EXPECT_EQ (listener.changes, before + 1); // the track exists: saves and notifies anyway
    store->updateNoteGroup (tie1.id, juce::Uuid(), [] (ItemGroup&) { FAIL(); });
    EXPECT_EQ (listener.changes, before + 1);
    store->ungroupNotes (tie1.id, id);
    // Four groups less tie1 leave three: ungroupNotes does not clear away the groups without
    // notes.
    EXPECT_EQ (track (id).noteGroups.size(), 3u);
}

} // namespace
} // namespace orvanthe
