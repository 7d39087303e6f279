/*
 * Handles two kinds of ItemGroup with the same helpers: groups of tracks in the document and
 * groups of notes inside one track, both keeping their members as ids in trackIDs. Note edits go
 * through update, which schedules the save and notifies. Track group edits and the sort call
 * scheduleSave and notifyChanged themselves, except stripFromGroups and dropEmptyGroups, which
 * leave that to their caller. The reading functions walk the tracks or notes and not the ids, so
 * an id without a match drops out of the result.
 */
#include "model/LibraryStore.h"

#include <algorithm>
#include <limits>

namespace orvanthe
{
namespace
{

bool contains (const std::vector<juce::Uuid>& ids, const juce::Uuid& id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void eraseIds (std::vector<juce::Uuid>& ids, const std::set<juce::Uuid>& remove)
{
    ids.erase (std::remove_if (ids.begin(), ids.end(), [&] (const juce::Uuid& id) { return remove.count (id) > 0; }),
               ids.end());
}

// Takes out every group without members, including one that was empty before the current edit.
void eraseEmpty (std::vector<ItemGroup>& groups)
{
    groups.erase (std::remove_if (groups.begin(), groups.end(), [] (const ItemGroup& g) { return g.trackIDs.empty(); }),
                  groups.end());
}

void eraseId (std::vector<ItemGroup>& groups, const juce::Uuid& groupId)
{
    groups.erase (std::remove_if (groups.begin(), groups.end(), [&] (const ItemGroup& g) { return g.id == groupId; }),
                  groups.end());
}

// The pointer leads into the vector itself, so it must not be used after a group has been added or
// erased. Null when no group has the id.
ItemGroup* findGroup (std::vector<ItemGroup>& groups, const juce::Uuid& groupId)
{
    const auto it = std::find_if (groups.begin(), groups.end(), [&] (const ItemGroup& g) { return g.id == groupId; });
    return it == groups.end() ? nullptr : &*it;
}

void sortByStart (std::vector<Note>& notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& x, const Note& y) { return x.a < y.a; });
}

int compareIgnoringCase (const juce::String& x, const juce::String& y)
{
    return juce::CharacterFunctions::compareIgnoreCase (x.getCharPointer(), y.getCharPointer());
}

bool titleBefore (const Track& x, const Track& y)
{
    return compareIgnoringCase (x.title, y.title) < 0;
}

/** Tracks with the field come first; equal or both empty fields leave it to the titles. */
bool fieldBefore (const juce::String& fx, const juce::String& fy, const Track& x, const Track& y)
{
    if (fx.isEmpty() != fy.isEmpty())
        return fy.isEmpty();
    const auto order = compareIgnoringCase (fx, fy);
    return order == 0 ? titleBefore (x, y) : order < 0;
}

} // namespace

const ItemGroup* LibraryStore::groupContaining (const juce::Uuid& trackId) const
{
    // The first group in document order wins. The pointer leads into the document and must not be
    // kept across an edit of its groups.
    for (const auto& group : doc.groups)
        if (contains (group.trackIDs, trackId))
            return &group;
    return nullptr;
}

std::vector<Track> LibraryStore::tracksIn (const ItemGroup& group) const
{
    std::vector<Track> result;
    for (const auto& track : doc.tracks)
        if (contains (group.trackIDs, track.id))
            result.push_back (track);
    return result;
}

void LibraryStore::ungroup (const juce::Uuid& groupId)
{
    // The tracks themselves stay in the library. An unknown id removes nothing, but the save is
    // still scheduled and the listeners are still told.
    eraseId (doc.groups, groupId);
    scheduleSave();
    notifyChanged();
}

void LibraryStore::updateGroup (const juce::Uuid& groupId, const std::function<void (ItemGroup&)>& edit)
{
    if (auto* group = findGroup (doc.groups, groupId))
    {
        edit (*group);
        scheduleSave();
        notifyChanged();
    }
}

void LibraryStore::stripFromGroups (const std::set<juce::Uuid>& trackIds)
{
    // A group that loses its last track here stays in the list until dropEmptyGroups runs.
    for (auto& group : doc.groups)
        eraseIds (group.trackIDs, trackIds);
}

void LibraryStore::dropEmptyGroups()
{
    eraseEmpty (doc.groups);
}

std::vector<Note> LibraryStore::notesIn (const ItemGroup& noteGroup, const Track& track) const
{
    std::vector<Note> result;
    for (const auto& note : track.licks)
        if (contains (noteGroup.trackIDs, note.id))
            result.push_back (note);
    sortByStart (result);
    return result;
}

std::vector<ItemGroup> LibraryStore::orderedNoteGroups (const Track& track) const
{
    std::vector<std::pair<double, ItemGroup>> keyed;
    for (const auto& group : track.noteGroups)
    {
        const auto notes = notesIn (group, track);
        // notesIn has sorted by start, so front() is the earliest note, and a group without notes
        // gets the largest double. Groups with notes at 12.0 and 4.5, at 3.0 and with none get the
        // keys 4.5, 3.0 and the maximum, so the second group comes first.
        keyed.emplace_back (notes.empty() ? std::numeric_limits<double>::max() : notes.front().a, group);
    }
    std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& x, const auto& y) { return x.first < y.first; });

    std::vector<ItemGroup> result;
    for (auto& entry : keyed)
        result.push_back (std::move (entry.second));
    return result;
}

void LibraryStore::addNotes (const std::set<juce::Uuid>& noteIds, const juce::Uuid& trackId, const juce::Uuid& groupId)
{
    update (trackId, [&] (Track& track) {
        // Taking the ids out of the target as well keeps a note that is already in it from being
        // listed twice.
        for (auto& group : track.noteGroups)
            eraseIds (group.trackIDs, noteIds);
        if (auto* target = findGroup (track.noteGroups, groupId))
            target->trackIDs.insert (target->trackIDs.end(), noteIds.begin(), noteIds.end()); // ascending id order
        // Has to come last: a target holding only n1 that is given n1 and n2 is empty for a moment
        // and would be erased before it is refilled.
        eraseEmpty (track.noteGroups);
    });
}

void LibraryStore::removeNotesFromGroups (const std::set<juce::Uuid>& noteIds, const juce::Uuid& trackId)
{
    update (trackId, [&] (Track& track) { pruneNoteGroups (track, noteIds); });
}

void LibraryStore::createNoteGroup (const juce::String& name, const std::set<juce::Uuid>& noteIds,
                                    const juce::Uuid& trackId)
{
    const auto it = std::find_if (doc.tracks.begin(), doc.tracks.end(), [&] (const Track& t) { return t.id == trackId; });
    if (it == doc.tracks.end())
        return;

    ItemGroup group;
    group.name = name;
    // Members follow the order of the track's notes, and ids that belong to no note of this track
    // are left out.
    for (const auto& note : it->licks)
        if (noteIds.count (note.id) > 0)
            group.trackIDs.push_back (note.id);
    // Returning before update means that no save is scheduled, nobody is notified and the existing
    // groups keep their notes.
    if (group.trackIDs.empty())
        return;

    update (trackId, [&] (Track& track) {
        // Pruning first leaves each note in the new group alone. The other way round, the new
        // group would lose its own ids and be erased as empty.
        pruneNoteGroups (track, noteIds);
        track.noteGroups.push_back (group);
    });
}

void LibraryStore::ungroupNotes (const juce::Uuid& groupId, const juce::Uuid& trackId)
{
    update (trackId, [&] (Track& track) { eraseId (track.noteGroups, groupId); });
}

void LibraryStore::updateNoteGroup (const juce::Uuid& groupId, const juce::Uuid& trackId,
                                    const std::function<void (ItemGroup&)>& edit)
{
    update (trackId, [&] (Track& track) {
        // An unknown group skips only the edit; update still saves and notifies once it has found
        // the track.
        if (auto* group = findGroup (track.noteGroups, groupId))
            edit (*group);
    });
}

void LibraryStore::removeNote (const juce::Uuid& noteId, const juce::Uuid& trackId)
{
    // Both removals share one update, so listeners are not told while a group still holds the id
    // of a note that is gone.
    update (trackId, [&] (Track& track) {
        track.licks.erase (std::remove_if (track.licks.begin(), track.licks.end(),
                                           [&] (const Note& n) { return n.id == noteId; }),
                           track.licks.end());
        pruneNoteGroups (track, { noteId });
    });
}

void LibraryStore::pruneNoteGroups (Track& track, const std::set<juce::Uuid>& noteIds)
{
    for (auto& group : track.noteGroups)
        eraseIds (group.trackIDs, noteIds);
    eraseEmpty (track.noteGroups);
}

void LibraryStore::sortTracks (SortKey key, bool ascending)
{
    // Descending order swaps the arguments of this whole comparison, so the titles that settle
    // ties run backwards too, and tracks without the field move to the front: soloists Ann, Bob
    // and none become none, Bob, Ann.
    const auto before = [key] (const Track& x, const Track& y) {
        switch (key)
        {
            case SortKey::Title: return titleBefore (x, y);
            case SortKey::Soloist: return fieldBefore (x.soloist, y.soloist, x, y);
            case SortKey::Instrument: return fieldBefore (x.instrument, y.instrument, x, y);
            case SortKey::Duration: return x.duration == y.duration ? titleBefore (x, y) : x.duration < y.duration;
        }
        // Reached only by a key outside the four cases; all tracks then count as equal and the
        // stable sort leaves them in place.
        return false;
    };

    // Descending reverses the comparison only, so equal tracks still keep their order.
    if (ascending)
        std::stable_sort (doc.tracks.begin(), doc.tracks.end(), before);
    else
        std::stable_sort (doc.tracks.begin(), doc.tracks.end(), [&] (const Track& x, const Track& y) { return before (y, x); });

    scheduleSave();
    notifyChanged();
}

} // namespace orvanthe
