/*
 * Deletes tracks from the library in two steps and lets the deletion be undone. requestDelete
 * parks the chosen ids in pendingDelete, and confirmDelete takes them out of the selection, the
 * document and the groups, then saves. Before removing anything it takes a snapshot of the places,
 * groups and saved selection, which the undo entry carries. That entry holds two actions: one
 * rebuilds the document from the snapshot, the other clears the files away, so confirming leaves
 * the media on disk.
 */
#include "player/PlayerModel.h"

#include "model/Trash.h"

#include <algorithm>

namespace orvanthe
{
namespace
{

/** Puts deleted tracks back at their former places and into the groups they were in. A group
    the deletion dropped comes back; groups that still exist get their members back and keep
    every other edit made since. */
void restoreDeletedTracks (
    PlayerModel& model, const LibraryStore::RemovedTracks& removed, const std::set<juce::Uuid>& droppedGroups)
{
    auto& doc = model.store->document();
    std::set<juce::Uuid> restored;
    // Relies on the indexes rising, as confirmDelete collects them: with B (1) and D (3) deleted
    // from A B C D, B goes back into A C at 1, then D at 3. An index past the end of a list that
    // has shrunk since appends.
    for (const auto& [index, track] : removed.removed)
    {
        const auto at = std::min ((size_t) std::max (index, 0), doc.tracks.size());
        doc.tracks.insert (doc.tracks.begin() + (std::ptrdiff_t) at, track);
        restored.insert (track.id);
    }

    // Ids that sit in a group now. The loop below adds each id it places, so a track regrouped
    // since is not put into a second group.
    std::set<juce::Uuid> grouped;
    for (const auto& group : doc.groups)
        grouped.insert (group.trackIDs.begin(), group.trackIDs.end());

    for (size_t g = 0; g < removed.groups.size(); ++g)
    {
        const auto& before = removed.groups[g];
        auto current = std::find_if (
            doc.groups.begin(), doc.groups.end(), [&] (const ItemGroup& group) { return group.id == before.id; });
        // A group that is missing now but was not dropped by the deletion went away later, so
        // neither branch brings it back.
        if (current != doc.groups.end())
        {
            for (size_t position = 0; position < before.trackIDs.size(); ++position)
            {
                const auto& id = before.trackIDs[position];
                // Only tracks this undo brought back are placed; a member taken out of the group
                // by a later edit stays out.
                if (restored.count (id) == 0 || grouped.count (id) != 0)
                    continue;
                auto& members = current->trackIDs;
                members.insert (members.begin() + (std::ptrdiff_t) std::min (position, members.size()), id);
                grouped.insert (id);
            }
        }
        else if (droppedGroups.count (before.id) != 0)
        {
            auto again = before;
            again.trackIDs.erase (std::remove_if (again.trackIDs.begin(), again.trackIDs.end(),
                                      [&] (const juce::Uuid& id) { return grouped.count (id) != 0; }),
                again.trackIDs.end());
            // All its former members have found other groups, so it would come back empty.
            if (again.trackIDs.empty())
                continue;
            grouped.insert (again.trackIDs.begin(), again.trackIDs.end());
            doc.groups.insert (doc.groups.begin() + (std::ptrdiff_t) std::min (g, doc.groups.size()), again);
        }
    }

    // The saved selection comes back unless another track has been saved as selected since.
    if (! doc.selectedTrackID)
        doc.selectedTrackID = removed.selectedTrackID;

    model.store->saveNow();
    model.store->notifyChanged();
    model.refreshMissingTracks();
}

/** Once a deletion can no longer be undone: its copies in the library folder go to the Trash
    and its cached peaks are deleted. Only bare names inside Media are touched, never a file
    another track still uses, and nothing the Trash refuses is deleted. */
void trashDeletedFiles (PlayerModel& model, const std::vector<Track>& tracks)
{
    const auto& store = *model.store;
    // A reference to the live document, so the check sees the tracks as they are when the cleanup
    // runs, not when the deletion was confirmed.
    const auto& remaining = store.document().tracks;
    const auto inUse = [&remaining] (const juce::String& name)
    {
        return std::any_of (remaining.begin(), remaining.end(),
            [&] (const Track& t) { return t.fileName == name || t.videoFileName == name; });
    };

    juce::StringArray refused;
    const auto trash = [&refused] (const juce::File& file)
    {
        // A file that is already gone is not reported as refused.
        if (file.existsAsFile() && ! moveToTrash (file))
            refused.add (file.getFileName());
    };

    for (const auto& track : tracks)
    {
        if (inUse (track.fileName))
            continue;
        trash (store.mediaFile (track));
        store.waveformCacheFile (track).deleteFile();
        if (track.videoFileName.isNotEmpty() && ! inUse (track.videoFileName))
            trash (store.videoFile (track));
    }

    // At quit the model is past telling anyone.
    if (! refused.isEmpty() && model.jobToken->alive)
        model.showRejected ("Couldn't move " + refused.joinIntoString (", ")
            + " to the Trash; it stays in the library's Media folder.");
}

} // namespace

void PlayerModel::requestDelete (const std::set<juce::Uuid>& trackIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::set<juce::Uuid> known;
    for (const auto& id : trackIds)
        if (trackInDocument (id) != nullptr)
            known.insert (id);
    // With no known id, an earlier pending request stays as it was; otherwise the new one replaces
    // it.
    if (known.empty())
        return;
    pendingDelete = std::move (known);
    sendChangeMessage();
}

void PlayerModel::confirmDelete()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! pendingDelete)
        return;
    // Emptied before the work starts, so a second confirmation finds nothing pending and returns.
    const auto ids = *std::exchange (pendingDelete, std::nullopt);

    for (const auto& id : ids)
        sidebarSelection.erase (id);
    if (sidebarAnchor && ids.count (*sidebarAnchor) != 0)
        sidebarAnchor.reset();

    if (selectedTrackID && ids.count (*selectedTrackID) != 0)
    {
        releaseTrack();
        setPlayhead (0.0);
    }

    auto& doc = store->document();
    LibraryStore::RemovedTracks removed;
    // Must be copied before stripFromGroups and dropEmptyGroups change the list.
    removed.groups = doc.groups;
    removed.selectedTrackID = doc.selectedTrackID;
    std::vector<Track> deleted;
    // Collected before the erase, so the indexes are places in the full list, in rising order.
    for (size_t i = 0; i < doc.tracks.size(); ++i)
        if (ids.count (doc.tracks[i].id) != 0)
        {
            removed.removed.emplace_back ((int) i, doc.tracks[i]);
            deleted.push_back (doc.tracks[i]);
        }
    doc.tracks.erase (std::remove_if (doc.tracks.begin(), doc.tracks.end(),
                          [&ids] (const Track& t) { return ids.count (t.id) != 0; }),
        doc.tracks.end());
    store->stripFromGroups (ids);
    store->dropEmptyGroups();

    // Found by comparing the groups before and after, so that undo can tell them from groups
    // removed later.
    std::set<juce::Uuid> droppedGroups;
    for (const auto& group : removed.groups)
        if (std::none_of (doc.groups.begin(), doc.groups.end(), [&] (const ItemGroup& g) { return g.id == group.id; }))
            droppedGroups.insert (group.id);

    if (doc.selectedTrackID && ids.count (*doc.selectedTrackID) != 0)
        doc.selectedTrackID.reset();
    store->saveNow();
    store->notifyChanged();

    const auto label = deleted.size() == 1 ? "delete of \"" + deleted.front().title + "\""
                                           : "delete of " + juce::String ((int) deleted.size()) + " tracks";
    // Both actions hold their own copies of the snapshot, as the locals are gone by the time
    // either runs.
    pushUndo (
        label, [this, removed, droppedGroups] { restoreDeletedTracks (*this, removed, droppedGroups); },
        [this, deleted] { trashDeletedFiles (*this, deleted); });

    refreshMissingTracks();
    sendChangeMessage();
}

} // namespace orvanthe
