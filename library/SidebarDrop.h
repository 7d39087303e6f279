#pragma once

#include "model/LibraryStore.h"
#include "player/SidebarRowItem.h"

#include <juce_graphics/juce_graphics.h>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orvanthe
{

/** What a drag of the library list started from. */
struct SidebarDragItem
{
    enum class Kind : std::int32_t
    {
        Track = 0,
        Group = 1
    };

    Kind kind = Kind::Track;
    juce::Uuid id;
};

/** The geometry and the library rewrite of a drag in the library list, as plain functions
    over the rows, so the drop cases can be checked without a window. Message thread only
    where a store is touched. */
namespace SidebarDrop
{
/** Where a dragged block can land: one boundary per row that stays, in list order. */
struct DropSlots
{
    std::vector<float> boundaries;
    std::map<juce::Uuid, int> slotOfRow;
    int homeSlot = 0;
    float blockTop = 0.0f;
    float blockHeight = 0.0f;
};

/** The track id of a track row, the group id of a header. */
juce::Uuid rowId (const SidebarRowItem& item);

/** Whether two rows draw the same: the fields the rows copy, with durations that are both
    NaN counting as equal (an unreadable length must not rebuild the rows each time). */
bool sameRow (const SidebarRowItem& x, const SidebarRowItem& y);
bool sameRows (const std::vector<SidebarRowItem>& x, const std::vector<SidebarRowItem>& y);

/** Whether a press that moved from `down` to `now` has become a drag (4 px, rounded). */
bool dragStarts (juce::Point<float> down, juce::Point<float> now);

/** The ids that travel: the item, and for a group the tracks listed under its header. */
std::set<juce::Uuid> travellingIds (const std::vector<SidebarRowItem>& items, const SidebarDragItem& item);

DropSlots slotsFor (const std::vector<SidebarRowItem>& items, const std::map<juce::Uuid, int>& rowTop,
    const std::map<juce::Uuid, int>& rowHeight, const std::set<juce::Uuid>& travelling);

/** The number of boundaries that y lies below. */
int insertionAt (const std::vector<float>& boundaries, float y);

/** How far a row that stays moves for the slot `insertion`; 0 for the travelling rows. */
float shiftOf (const DropSlots& slots, const juce::Uuid& id, int insertion);

/** The listed track ids from the anchor to the clicked track, both included, in list order;
    none when either is not listed. */
std::optional<std::set<juce::Uuid>> shiftRange (
    const std::vector<SidebarRowItem>& items, const juce::Uuid& anchor, const juce::Uuid& clicked);

/** Rewrites the library for a drop in slot `insertion`: a group moves among the groups, the
    `moved` tracks (a track drag) join the group above the slot and move in the track order.
    Saves later and notifies whenever something was dragged that still exists. */
void applyDrop (LibraryStore& store, const std::vector<SidebarRowItem>& items, const std::set<juce::Uuid>& travelling,
    const SidebarDragItem& item, int insertion, const std::set<juce::Uuid>& moved);
} // namespace SidebarDrop

} // namespace orvanthe
