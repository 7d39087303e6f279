#include "player/PlayerModel.h"

#include "model/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orvanthe
{
namespace
{

juce::String lowerTrimmed (const juce::String& text)
{
    return text.trim().toLowerCase();
}

/** Whether the library search for `query` (trimmed, lower case, not empty) lists `track`. */
bool matchesSearch (const Track& track, const juce::String& query)
{
    return track.title.toLowerCase().contains (query) || track.soloist.toLowerCase().contains (query)
        || track.instrument.toLowerCase().contains (query)
        || std::any_of (track.licks.begin(), track.licks.end(),
            [&] (const Note& note) { return PlayerModel::noteMatches (note, query); });
}

std::vector<Note> sortedByStart (std::vector<Note> notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& x, const Note& y) { return x.a < y.a; });
    return notes;
}

// Rows carry a default record in the member they do not use; its id is the null id, not a
// fresh random one, so that two builds of an unchanged list compare equal.

/** A group's header in either list. */
template <typename Row, typename Item> Row headerRow (const ItemGroup& group)
{
    return { Row::Kind::GroupHeader, group, withNullId<Item>(), std::nullopt };
}

/** A track or a note, listed under the header of `groupId` or under none. Built in place, as
    every row of the list is built again on each change. */
template <typename Row, typename Item>
Row itemRow (typename Row::Kind kind, const Item& value, std::optional<juce::Uuid> groupId)
{
    return { kind, withNullId<ItemGroup>(), value, groupId };
}

SidebarRowItem trackRow (const Track& track, std::optional<juce::Uuid> groupId)
{
    return itemRow<SidebarRowItem> (SidebarRowItem::Kind::Track, track, groupId);
}

NoteRowItem noteRow (const Note& note, std::optional<juce::Uuid> groupId)
{
    return itemRow<NoteRowItem> (NoteRowItem::Kind::Note, note, groupId);
}

/** Finite and not negative; negative zero counts as valid. Values too large for whole seconds
    to be counted are not shown either. */
bool isShowableTime (double seconds)
{
    return std::isfinite (seconds) && seconds >= 0.0 && seconds < 9.0e15;
}

juce::String minutesAndSeconds (juce::int64 wholeSeconds)
{
    return juce::String (wholeSeconds / 60) + ":" + juce::String (wholeSeconds % 60).paddedLeft ('0', 2);
}

} // namespace

std::vector<Track> PlayerModel::filteredTracks() const
{
    const auto& tracks = store->document().tracks;
    const auto query = lowerTrimmed (searchText);
    if (query.isEmpty())
        return tracks;

    std::vector<Track> result;
    std::copy_if (tracks.begin(), tracks.end(), std::back_inserter (result),
        [&] (const Track& track) { return matchesSearch (track, query); });
    return result;
}

bool PlayerModel::listsAnyTrack() const
{
    const auto& tracks = store->document().tracks;
    const auto query = lowerTrimmed (searchText);
    return query.isEmpty() ? ! tracks.empty()
                           : std::any_of (tracks.begin(), tracks.end(),
                               [&] (const Track& track) { return matchesSearch (track, query); });
}

std::vector<SidebarRowItem> PlayerModel::sidebarRows() const
{
    std::vector<SidebarRowItem> rows;
    // Tested as typed: a search of blanks lists every track, ungrouped.
    if (searchText.isNotEmpty())
    {
        const auto query = lowerTrimmed (searchText);
        for (const auto& track : store->document().tracks)
            if (query.isEmpty() || matchesSearch (track, query))
                rows.push_back (trackRow (track, std::nullopt));
        return rows;
    }

    const auto& doc = store->document();
    rows.reserve (doc.groups.size() + doc.tracks.size());
    std::set<juce::Uuid> grouped;
    for (const auto& group : doc.groups)
    {
        grouped.insert (group.trackIDs.begin(), group.trackIDs.end());
        rows.push_back (headerRow<SidebarRowItem, Track> (group));
        if (! group.collapsed)
            for (const auto& track : store->tracksIn (group))
                rows.push_back (trackRow (track, group.id));
    }
    for (const auto& track : doc.tracks)
        if (grouped.count (track.id) == 0)
            rows.push_back (trackRow (track, std::nullopt));
    return rows;
}

std::vector<NoteRowItem> PlayerModel::noteRows() const
{
    std::vector<NoteRowItem> rows;
    const auto* track = selectedTrackInDocument();
    if (track == nullptr)
        return rows;

    const auto query = lowerTrimmed (noteSearchText);
    if (query.isNotEmpty())
    {
        for (const auto& note : sortedByStart (track->licks))
            if (noteMatches (note, query))
                rows.push_back (noteRow (note, std::nullopt));
        return rows;
    }

    std::set<juce::Uuid> grouped;
    for (const auto& group : store->orderedNoteGroups (*track))
    {
        rows.push_back (headerRow<NoteRowItem, Note> (group));
        if (! group.collapsed)
            for (const auto& note : store->notesIn (group, *track))
                rows.push_back (noteRow (note, group.id));
    }
    for (const auto& group : track->noteGroups)
        grouped.insert (group.trackIDs.begin(), group.trackIDs.end());
    for (const auto& note : sortedByStart (track->licks))
        if (grouped.count (note.id) == 0)
            rows.push_back (noteRow (note, std::nullopt));
    return rows;
}

void PlayerModel::sortTracks (LibraryStore::SortKey key)
{
    store->sortTracks (key, true);
}

void PlayerModel::setSearchText (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (std::exchange (searchText, text) != text)
        sendChangeMessage();
}

void PlayerModel::setNoteSearchText (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (std::exchange (noteSearchText, text) != text)
        sendChangeMessage();
}

juce::String PlayerModel::timeString (double seconds)
{
    if (! isShowableTime (seconds))
        return "0:00";
    return minutesAndSeconds ((juce::int64) std::floor (seconds));
}

juce::String PlayerModel::preciseTimeString (double seconds)
{
    if (! isShowableTime (seconds))
        return "0:00.0";
    const auto whole = (juce::int64) seconds;
    const auto tenths = (int) ((seconds - (double) whole) * 10.0);
    return minutesAndSeconds (whole) + "." + juce::String (tenths);
}

} // namespace orvanthe
