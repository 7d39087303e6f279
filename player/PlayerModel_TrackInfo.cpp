/*
 * Runs the edits of track details, track groups and note groups. An edit by text has two halves: a
 * prompt method pauses for typing and fills a prompt field, and the matching commit method clears
 * that field and writes the result to the store. For a new group the prompt carries only a name;
 * the members travel in sidebarSelection or noteSelection, which must still hold them at commit.
 * Colour, collapse and removal commands skip the prompt and go straight to the store.
 */
#include "player/PlayerModel.h"

#include "player/UndoLabel.h"
#include "player/YearText.h"

#include <algorithm>

namespace orvanthe
{

void PlayerModel::promptEditInfo (const Track& track)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pauseForTyping();
    infoPrompt = InfoPrompt { track.id, track.title, track.soloist, track.instrument, YearText::format (track.year),
        track.colorLabel };
    sendChangeMessage();
}

// Ignored unless the open prompt is for the same track, so a late commit cannot write to a track
// whose prompt has been closed or replaced.
void PlayerModel::commitInfoPrompt (const InfoPrompt& edited)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! infoPrompt || infoPrompt->trackId != edited.trackId)
        return;

    // The argument may refer to infoPrompt itself, so it is copied before the reset destroys that
    // value.
    const auto prompt = edited;
    infoPrompt.reset();

    const auto title = prompt.title.trim();
    const auto year = YearText::parse (prompt.year);

    if (const auto* track = trackInDocument (prompt.trackId))
    {
        // The old track is captured by value before the update below, so the undo step does not
        // depend on a pointer into the document.
        pushUndo (undoLabel ("rename of ", track->title),
            [this, old = *track]
            {
                store->update (old.id,
                    [&old] (Track& t)
                    {
                        // Writes back just the fields the prompt can edit; a change made since to
                        // the track's EQ or trim flags survives the undo.
                        t.title = old.title;
                        t.soloist = old.soloist;
                        t.instrument = old.instrument;
                        t.year = old.year;
                        t.colorLabel = old.colorLabel;
                    });
            },
            {});
    }

    store->update (prompt.trackId,
        [&] (Track& t)
        {
            // A blank title keeps the old one. The soloist has no such test and may be cleared.
            if (title.isNotEmpty())
                t.title = title;
            t.soloist = prompt.soloist.trim();
            t.instrument = LibraryStore::capitalisedInstrument (prompt.instrument);
            t.year = year;
            t.colorLabel = prompt.colorLabel;
        });
    sendChangeMessage();
}

void PlayerModel::setColorLabel (int colorLabel, const juce::Uuid& trackId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    store->update (trackId, [colorLabel] (Track& t) { t.colorLabel = colorLabel; });
}

std::set<juce::Uuid> PlayerModel::actionTargets (const juce::Uuid& rowId) const
{
    // A command on a row inside the selection acts on the whole selection. On a row outside it,
    // the command acts on that row alone and the selection stays as it is.
    return sidebarSelection.count (rowId) > 0 ? sidebarSelection : std::set<juce::Uuid> { rowId };
}

void PlayerModel::promptNewGroup (const std::set<juce::Uuid>& trackIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (trackIds.empty())
        return;

    pauseForTyping();
    // commitGroupPrompt takes the new group's members from this selection, as the prompt does not
    // hold them.
    sidebarSelection = trackIds;
    // The missing id marks a new group, while promptRenameGroup passes one. With two groups in the
    // document the suggested name is "Group 3".
    groupPrompt
        = GroupPrompt { std::nullopt, "Group " + juce::String ((juce::int64) store->document().groups.size() + 1) };
    sendChangeMessage();
}

void PlayerModel::promptRenameGroup (const ItemGroup& group)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pauseForTyping();
    groupPrompt = GroupPrompt { group.id, group.name };
    sendChangeMessage();
}

void PlayerModel::commitGroupPrompt (const juce::String& editedName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! groupPrompt)
        return;

    // Copied, cleared and announced before the name is looked at, so the prompt closes on an empty
    // name too.
    const auto prompt = *groupPrompt;
    groupPrompt.reset();
    sendChangeMessage();

    const auto name = editedName.trim();
    if (name.isEmpty())
        return;

    auto& doc = store->document();

    if (prompt.groupId)
    {
        const auto groupId = *prompt.groupId;
        const auto it
            = std::find_if (doc.groups.begin(), doc.groups.end(), [&] (const ItemGroup& g) { return g.id == groupId; });
        // The group may have gone while the prompt was open; then no undo step is recorded either.
        if (it == doc.groups.end())
            return;

        pushUndo (undoLabel ("rename of group ", it->name),
            [this, groupId, oldName = it->name]
            { store->updateGroup (groupId, [&oldName] (ItemGroup& g) { g.name = oldName; }); },
            {});
        store->updateGroup (groupId, [&name] (ItemGroup& g) { g.name = name; });
        return;
    }

    ItemGroup group;
    group.name = name;
    // Walking the document gives the group its tracks in library order rather than in the set's id
    // order, and drops selected ids that no longer name a track.
    for (const auto& track : doc.tracks)
        if (sidebarSelection.count (track.id) > 0)
            group.trackIDs.push_back (track.id);
    if (group.trackIDs.empty())
        return;

    // Takes the tracks out of their earlier groups before the new group is added, so the strip
    // cannot reach the new group's own list.
    store->stripFromGroups (sidebarSelection);
    store->dropEmptyGroups();
    doc.groups.push_back (group);
    // The group was pushed straight into the document, not through an update call, so the save and
    // the notification are requested here.
    store->scheduleSave();
    store->notifyChanged();
    // Narrows the selection to the tracks that were really grouped.
    sidebarSelection = std::set<juce::Uuid> (group.trackIDs.begin(), group.trackIDs.end());
    sendChangeMessage();
}

void PlayerModel::setGroupColor (int colorLabel, const juce::Uuid& groupId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    store->updateGroup (groupId, [colorLabel] (ItemGroup& g) { g.colorLabel = colorLabel; });
}

void PlayerModel::toggleCollapsed (const ItemGroup& group)
{
    JUCE_ASSERT_MESSAGE_THREAD
    store->updateGroup (group.id, [] (ItemGroup& g) { g.collapsed = ! g.collapsed; });
}

void PlayerModel::removeFromGroup (const std::set<juce::Uuid>& trackIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto groups = store->document().groups;
    // Loops over a copy, because updateGroup changes the groups in the document.
    for (const auto& group : groups)
        if (! group.trackIDs.empty())
            store->updateGroup (group.id,
                [&trackIds] (ItemGroup& g)
                {
                    g.trackIDs.erase (std::remove_if (g.trackIDs.begin(), g.trackIDs.end(),
                                          [&] (const juce::Uuid& id) { return trackIds.count (id) > 0; }),
                        g.trackIDs.end());
                });

    // The ids are gathered first so that ungroup does not run inside a loop over the document's
    // groups. A group that was empty before the call is dissolved here as well.
    std::vector<juce::Uuid> emptied;
    for (const auto& group : store->document().groups)
        if (group.trackIDs.empty())
            emptied.push_back (group.id);
    for (const auto& id : emptied)
        store->ungroup (id);
}

void PlayerModel::promptNewNoteGroup (const std::set<juce::Uuid>& noteIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* track = selectedTrackInDocument();
    if (track == nullptr || noteIds.empty())
        return;

    pauseForTyping();
    // commitNoteGroupPrompt reads the members from this selection.
    noteSelection = noteIds;
    noteGroupPrompt
        = GroupPrompt { std::nullopt, "Group " + juce::String ((juce::int64) track->noteGroups.size() + 1) };
    sendChangeMessage();
}

void PlayerModel::promptRenameNoteGroup (const ItemGroup& group)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pauseForTyping();
    noteGroupPrompt = GroupPrompt { group.id, group.name };
    sendChangeMessage();
}

void PlayerModel::commitNoteGroupPrompt (const juce::String& editedName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! noteGroupPrompt || ! selectedTrackID)
        return;

    const auto prompt = *noteGroupPrompt;
    // The prompt names no track, so the commit goes to the track selected now.
    const auto trackId = *selectedTrackID;
    noteGroupPrompt.reset();
    sendChangeMessage();

    const auto name = editedName.trim();
    if (name.isEmpty())
        return;

    if (prompt.groupId)
    {
        store->updateNoteGroup (*prompt.groupId, trackId, [&name] (ItemGroup& g) { g.name = name; });
        return;
    }

    // createNoteGroup keeps the notes' stored order and ignores ids that are not notes of the track.
    store->createNoteGroup (name, noteSelection, trackId);
}

void PlayerModel::setNoteGroupColor (int colorLabel, const juce::Uuid& noteGroupId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selectedTrackID)
        store->updateNoteGroup (
            noteGroupId, *selectedTrackID, [colorLabel] (ItemGroup& g) { g.colorLabel = colorLabel; });
}

void PlayerModel::toggleNoteGroupCollapsed (const ItemGroup& group)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selectedTrackID)
        store->updateNoteGroup (group.id, *selectedTrackID, [] (ItemGroup& g) { g.collapsed = ! g.collapsed; });
}

} // namespace orvanthe
