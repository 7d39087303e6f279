/*
 * Works out where a dragged row or group would land in the library list and carries out the drop.
 * The measured rows become slots, a y position picks one of them, and the remaining rows shift to
 * open a gap there. The drop then turns the slot number back into a neighbouring row and rewrites
 * the store. Slot numbers count only the rows that do not travel, in list order, so the geometry
 * and the drop must be given the same rows and the same travelling ids.
 */
#include "library/SidebarDrop.h"

#include <algorithm>
#include <cmath>

namespace orvanthe::SidebarDrop
{

juce::Uuid rowId (const SidebarRowItem& item)
{
    return item.kind == SidebarRowItem::Kind::Track ? item.track.id : item.group.id;
}

static bool sameDuration (double x, double y)
{
    if (std::isnan (x) || std::isnan (y))
        return std::isnan (x) && std::isnan (y);
    return ! (x < y) && ! (y < x);
}

// A field that a row starts to draw must be added here, or its changes go unnoticed. Licks are
// compared by number alone, so an edit inside one does not count as a difference.
bool sameRow (const SidebarRowItem& x, const SidebarRowItem& y)
{
    if (x.kind != y.kind || x.groupId != y.groupId)
        return false;

    if (x.kind == SidebarRowItem::Kind::GroupHeader)
        return x.group == y.group;

    const auto& a = x.track;
    const auto& b = y.track;
    return a.id == b.id && a.title == b.title && a.soloist == b.soloist && a.instrument == b.instrument
           && a.year == b.year && a.colorLabel == b.colorLabel && sameDuration (a.duration, b.duration)
           && a.licks.size() == b.licks.size();
}

bool sameRows (const std::vector<SidebarRowItem>& x, const std::vector<SidebarRowItem>& y)
{
    // The form with both end iterators also returns false when the lengths differ.
    return std::equal (x.begin(), x.end(), y.begin(), y.end(), sameRow);
}

bool dragStarts (juce::Point<float> down, juce::Point<float> now)
{
    // A move of 3 across and 1 down is 3.16 px, rounds to 3 and is still a click; 3 across and 2
    // down is 3.6 px, rounds to 4 and drags.
    return juce::roundToInt (down.getDistanceFrom (now)) >= 4;
}

std::set<juce::Uuid> travellingIds (const std::vector<SidebarRowItem>& items, const SidebarDragItem& item)
{
    std::set<juce::Uuid> ids { item.id };
    if (item.kind != SidebarDragItem::Kind::Group)
        return ids;

    bool inside = false;
    for (const auto& row : items)
    {
        if (row.kind == SidebarRowItem::Kind::GroupHeader)
        {
            // The next header ends the group, so nothing after it can belong. A group without
            // listed tracks yields just its own id.
            if (inside)
                break;
            inside = row.group.id == item.id;
        }
        else if (inside && row.groupId == item.id)
        {
            ids.insert (row.track.id);
        }
    }
    return ids;
}

// Boundaries are the middles of the staying rows, measured as if the block had been lifted out and
// the rows below had closed up. With rows A, B, C and D of 20 px each and B dragged, the middles
// 10, 50 and 70 become 10, 30 and 50, and homeSlot is 1 because only A lies above.
DropSlots slotsFor (const std::vector<SidebarRowItem>& items, const std::map<juce::Uuid, int>& rowTop,
    const std::map<juce::Uuid, int>& rowHeight, const std::set<juce::Uuid>& travelling)
{
    auto span = [&] (const juce::Uuid& id) -> std::optional<std::pair<float, float>>
    {
        const auto top = rowTop.find (id);
        const auto height = rowHeight.find (id);
        if (top == rowTop.end() || height == rowHeight.end())
            return std::nullopt;
        return std::make_pair ((float) top->second, (float) (top->second + height->second));
    };

    DropSlots slots;
    std::optional<float> blockTop, blockBottom;
    for (const auto& item : items)
        if (const auto id = rowId (item); travelling.count (id) > 0)
            if (const auto s = span (id))
            {
                blockTop = std::min (blockTop.value_or (s->first), s->first);
                blockBottom = std::max (blockBottom.value_or (s->second), s->second);
            }

    slots.blockTop = blockTop.value_or (0.0f);
    slots.blockHeight = blockBottom.value_or (0.0f) - slots.blockTop;

    int k = 0;
    for (const auto& item : items)
    {
        const auto id = rowId (item);
        if (travelling.count (id) > 0)
            continue;

        // A row without a measured position still takes a slot at 0; skipping it would put the
        // numbering out of step with the staying rows in applyDrop.
        const auto s = span (id).value_or (std::make_pair (0.0f, 0.0f));
        auto boundary = (s.first + s.second) / 2.0f;
        if (s.first > slots.blockTop)
            boundary -= slots.blockHeight;
        slots.boundaries.push_back (boundary);
        if (s.first < slots.blockTop)
            ++slots.homeSlot;
        slots.slotOfRow[id] = k++;
    }
    return slots;
}

// The count stops at the first boundary that y has not passed, so they should ascend. With 10, 30
// and 50, a y of 35 gives 2 and a y of exactly 30 gives 1; past the last one the result is the
// slot after every row.
int insertionAt (const std::vector<float>& boundaries, float y)
{
    int count = 0;
    while (count < (int) boundaries.size() && y > boundaries[(size_t) count])
        ++count;
    return count;
}

float shiftOf (const DropSlots& slots, const juce::Uuid& id, int insertion)
{
    const auto found = slots.slotOfRow.find (id);
    if (found == slots.slotOfRow.end())
        return 0.0f;
    const int k = found->second;
    // The first term opens the gap at the new slot, the second closes the one at home, and at the
    // home slot they cancel out. Moving B from slot 1 to slot 2 shifts C by 0 - 20 = -20, while A
    // and D stay put.
    return (k >= insertion ? slots.blockHeight : 0.0f) - (k >= slots.homeSlot ? slots.blockHeight : 0.0f);
}

std::optional<std::set<juce::Uuid>> shiftRange (
    const std::vector<SidebarRowItem>& items, const juce::Uuid& anchor, const juce::Uuid& clicked)
{
    std::vector<juce::Uuid> listed;
    for (const auto& item : items)
        if (item.kind == SidebarRowItem::Kind::Track)
            listed.push_back (item.track.id);

    const auto a = std::find (listed.begin(), listed.end(), anchor);
    const auto c = std::find (listed.begin(), listed.end(), clicked);
    if (a == listed.end() || c == listed.end())
        return std::nullopt;
    // Ordering the two ends lets the click lie above or below the anchor, and the + 1 takes in the
    // far end, which a range leaves out.
    return std::set<juce::Uuid> (std::min (a, c), std::max (a, c) + 1);
}

static void moveGroup (LibraryStore& store, const juce::Uuid& groupId, const std::optional<juce::Uuid>& beforeId)
{
    auto& groups = store.document().groups;
    const auto found = std::find_if (groups.begin(), groups.end(), [&] (const ItemGroup& g) { return g.id == groupId; });
    if (found == groups.end())
        return;

    // Copied before the erase, which invalidates the iterator; the destination is looked up
    // afterwards for the same reason. A beforeId that is empty or names no group puts the group
    // last.
    const auto group = *found;
    groups.erase (found);
    auto before = std::find_if (
        groups.begin(), groups.end(), [&] (const ItemGroup& g) { return beforeId.has_value() && g.id == *beforeId; });
    groups.insert (before, group);
    store.scheduleSave();
    store.notifyChanged();
}

static void moveTracks (LibraryStore& store, const std::set<juce::Uuid>& moved, const std::optional<juce::Uuid>& beforeId,
    const std::optional<juce::Uuid>& target)
{
    auto& tracks = store.document().tracks;
    // Collected in library order, whatever order the set has, and limited to tracks that still
    // exist. If none do, nothing is saved or notified.
    std::vector<juce::Uuid> movedIds;
    for (const auto& t : tracks)
        if (moved.count (t.id) > 0)
            movedIds.push_back (t.id);
    if (movedIds.empty())
        return;

    std::optional<juce::Uuid> anchor;
    if (beforeId.has_value())
    {
        if (moved.count (*beforeId) == 0)
            anchor = beforeId;
        else
        {
            // The row below the slot may itself be among the moved tracks, so the next track that
            // stays becomes the anchor. With A, B, C, D and B and C moved, a drop before C anchors
            // on D.
            const auto from = std::find_if (tracks.begin(), tracks.end(), [&] (const Track& t) { return t.id == *beforeId; });
            const auto next = std::find_if (from, tracks.end(), [&] (const Track& t) { return moved.count (t.id) == 0; });
            if (next != tracks.end())
                anchor = next->id;
        }
    }

    const std::set<juce::Uuid> movedSet (movedIds.begin(), movedIds.end());
    store.stripFromGroups (movedSet);
    if (target.has_value())
        for (auto& g : store.document().groups)
            if (g.id == *target)
            {
                // The ids join at the end whatever the slot; the slot itself affects only the
                // order of the tracks.
                g.trackIDs.insert (g.trackIDs.end(), movedIds.begin(), movedIds.end());
                break;
            }
    // This has to wait until the target is filled: a group whose only track is dropped back into
    // it may be empty in between.
    store.dropEmptyGroups();

    std::vector<Track> copies;
    std::vector<Track> rest;
    // The split keeps the relative order on both sides. It leaves moved-from tracks behind, so
    // lookups use rest until it replaces them.
    for (auto& t : tracks)
        (movedSet.count (t.id) > 0 ? copies : rest).push_back (std::move (t));

    // Without an anchor, or with one that is a group's id, the search ends at the end and the
    // tracks go last.
    auto at = std::find_if (rest.begin(), rest.end(), [&] (const Track& t) { return anchor.has_value() && t.id == *anchor; });
    rest.insert (at, std::make_move_iterator (copies.begin()), std::make_move_iterator (copies.end()));
    tracks = std::move (rest);
    store.scheduleSave();
    store.notifyChanged();
}

void applyDrop (LibraryStore& store, const std::vector<SidebarRowItem>& items, const std::set<juce::Uuid>& travelling,
    const SidebarDragItem& item, int insertion, const std::set<juce::Uuid>& moved)
{
    // Must skip the same rows as slotsFor, since insertion is an index into this list.
    std::vector<const SidebarRowItem*> staying;
    for (const auto& row : items)
        if (travelling.count (rowId (row)) == 0)
            staying.push_back (&row);

    const int n = (int) staying.size();
    std::optional<juce::Uuid> beforeId;
    if (insertion >= 0 && insertion < n)
        beforeId = rowId (*staying[(size_t) insertion]);

    if (item.kind == SidebarDragItem::Kind::Group)
    {
        moveGroup (store, item.id, beforeId);
        return;
    }

    std::optional<juce::Uuid> target;
    // The row above the slot decides the group. Slot 0 has none, so tracks dropped there end up
    // outside any group.
    if (insertion >= 1 && insertion <= n)
    {
        const auto& above = *staying[(size_t) insertion - 1];
        if (above.kind == SidebarRowItem::Kind::GroupHeader)
            target = above.group.id;
        else if (above.groupId.has_value())
            target = above.groupId;
        else if (const auto* g = store.groupContaining (above.track.id))
            target = g->id;
    }
    moveTracks (store, moved, beforeId, target);
}

} // namespace orvanthe::SidebarDrop
