/*
 * Keeps the notes of the selected track: a note is a named, tagged loop stored in the track's
 * licks. Edits reach the store by track id and note id, so an undo can run long after the pointers
 * it was built from are gone. Renaming, re-looping, deleting and clearing push their undo first,
 * while the old values can still be read. Naming and deleting from the panel take two steps: a
 * prompt or request fills notePrompt or pendingNoteDelete, and the matching commit or confirm
 * empties it and does the work.
 */
#include "player/PlayerModel.h"

#include "player/LoopRules.h"
#include "player/NoteTags.h"
#include "player/UndoLabel.h"

#include <algorithm>

namespace orvanthe
{
namespace
{

/** Edits the note of that id in that track; an id that is gone changes nothing. */
void editNote (
    LibraryStore& store, const juce::Uuid& trackId, const juce::Uuid& noteId, const std::function<void (Note&)>& edit)
{
    store.update (trackId,
        [&] (Track& t)
        {
            const auto it
                = std::find_if (t.licks.begin(), t.licks.end(), [&] (const Note& n) { return n.id == noteId; });
            if (it != t.licks.end())
                edit (*it);
        });
}

/** The notes a clear removed, followed by those added since, which an undo must not lose. */
std::vector<Note> restoredNotes (const std::vector<Note>& removed, const std::vector<Note>& now)
{
    // With A and B removed and B and C in the track now, the result is A, B, C, where B is the
    // removed copy and not the present one.
    auto notes = removed;
    for (const auto& note : now)
        if (std::none_of (removed.begin(), removed.end(), [&] (const Note& n) { return n.id == note.id; }))
            notes.push_back (note);
    return notes;
}

} // namespace

// Opens the prompt without a note id, which is what makes commitNotePrompt add a note instead of
// editing one. The loop's ends are not kept in the prompt but read at commit, so a loop moved in
// the meantime is the one saved.
void PlayerModel::promptSaveSelectionAsNote()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* track = selectedTrackInDocument();
    if (track == nullptr || ! LoopRules::isLoopable (loopA, loopB))
        return;

    // Only a suggestion: with three notes stored it reads "note 4". Names need not be unique, as
    // notes are looked up by id.
    const auto name = "note " + juce::String ((juce::int64) track->licks.size() + 1);
    pauseForTyping();
    notePrompt = NotePrompt { std::nullopt, name, {} };
    sendChangeMessage();
}

void PlayerModel::promptRenameNote (const Note& note)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pauseForTyping();
    juce::StringArray tags;
    for (const auto& tag : note.tags)
        tags.add (tag);
    // The note's id marks this as an edit. The tags travel as one comma-separated text, which
    // commitNotePrompt turns back into a list with parseTags.
    notePrompt = NotePrompt { note.id, note.name, tags.joinIntoString (", ") };
    sendChangeMessage();
}

void PlayerModel::commitNotePrompt (const juce::String& editedName, const juce::String& editedTags)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto prompt = notePrompt;
    // Closed before the checks, so an empty name or a missing track ends the prompt too.
    notePrompt.reset();
    sendChangeMessage();

    if (! prompt || ! selectedTrackID)
        return;

    const auto trackId = *selectedTrackID;
    const auto name = editedName.trim();
    if (name.isEmpty())
        return;

    const auto tags = parseTags (editedTags);

    if (prompt->noteId)
    {
        const auto* track = selectedTrackInDocument();
        if (track == nullptr)
            return;

        const auto noteId = *prompt->noteId;
        const auto it
            = std::find_if (track->licks.begin(), track->licks.end(), [&] (const Note& n) { return n.id == noteId; });
        // Unchanged text returns before pushUndo, which would otherwise gain a step that undoes
        // nothing.
        if (it == track->licks.end() || (it->name == name && it->tags == tags))
            return;

        // The old name and tags are copied into the action, because `it` points into the document
        // and the edit below overwrites them.
        pushUndo (undoLabel ("edit of note ", it->name),
            [this, trackId, noteId, oldName = it->name, oldTags = it->tags]
            {
                editNote (*store, trackId, noteId,
                    [&] (Note& n)
                    {
                        n.name = oldName;
                        n.tags = oldTags;
                    });
            },
            {});
        editNote (*store, trackId, noteId,
            [&] (Note& n)
            {
                n.name = name;
                n.tags = tags;
            });
        return;
    }

    if (! loopA || ! loopB)
        return;

    Note note;
    note.name = name;
    // The loop's ends may stand in either order, but a note has a before b: loopA 12.0 and loopB
    // 8.5 are stored as a = 8.5 and b = 12.0.
    note.a = std::min (*loopA, *loopB);
    note.b = std::max (*loopA, *loopB);
    note.tags = tags;
    store->update (trackId, [&note] (Track& t) { t.licks.push_back (note); });
}

// Gives an existing note the ends of the current loop and makes it the active note. A loop that
// already equals the note's returns early, so no empty undo step is left behind.
void PlayerModel::updateNoteToLoop (const Note& note)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! selectedTrackID || ! LoopRules::isLoopable (loopA, loopB) || (note.a == *loopA && note.b == *loopB))
        return;

    const auto trackId = *selectedTrackID;
    // The action writes back the two ends alone; the note's name, tags and colour stay as they are
    // when it runs.
    pushUndo (undoLabel ("loop change of note ", note.name),
        [this, trackId, noteId = note.id, a = note.a, b = note.b]
        {
            editNote (*store, trackId, noteId,
                [a, b] (Note& n)
                {
                    n.a = a;
                    n.b = b;
                });
        },
        {});
    editNote (*store, trackId, note.id,
        [a = *loopA, b = *loopB] (Note& n)
        {
            n.a = a;
            n.b = b;
        });
    activeNoteId = note.id;
    sendChangeMessage();
}

// Makes the note's range the current loop, goes to its start and plays. The loop fields are set
// first because pushLoopToEngine takes no arguments.
void PlayerModel::applyNote (const Note& note)
{
    JUCE_ASSERT_MESSAGE_THREAD
    activeNoteId = note.id;
    loopA = note.a;
    loopB = note.b;
    loopEnabled = true;

    if (engine.isLoaded())
        playStart = LoopRules::returnPoint (note.a, engine.duration());

    pushLoopToEngine();
    seekTo (note.a);

    // A toggle would pause a player that is already running, so it is called only when stopped.
    if (! playing)
        togglePlayPause();
}

void PlayerModel::deleteNote (const Note& note)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! selectedTrackID)
        return;

    const auto trackId = *selectedTrackID;
    // The note comes back at the end of the list and outside any group.
    pushUndo (undoLabel ("deleted note ", note.name),
        [this, trackId, note] { store->update (trackId, [&note] (Track& t) { t.licks.push_back (note); }); }, {});
    // Otherwise the selection would go on holding an id that the track no longer has.
    noteSelection.erase (note.id);

    // The loop no longer belongs to a note.
    if (activeNoteId == note.id)
        activeNoteId.reset();

    store->removeNote (note.id, trackId);
}

void PlayerModel::clearAllNotes()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* track = selectedTrackInDocument();
    if (track == nullptr)
        return;

    // The groups keep listing the removed ids, so the undo brings the notes back into them.
    pushUndo ("cleared notes",
        [this, trackId = track->id, removed = track->licks]
        { store->update (trackId, [&removed] (Track& t) { t.licks = restoredNotes (removed, t.licks); }); },
        {});
    // Must come after pushUndo, whose action copies the list; the other way round it would copy an
    // empty one.
    store->update (*selectedTrackID, [] (Track& t) { t.licks.clear(); });
}

void PlayerModel::setNoteColor (int colorLabel, const juce::Uuid& noteId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selectedTrackID)
        editNote (*store, *selectedTrackID, noteId, [colorLabel] (Note& n) { n.colorLabel = colorLabel; });
}

// Gives a copy of the active note while the notes panel is shown. An activeNoteId that the track
// no longer lists yields nothing, so a stale id cannot name a note to delete.
std::optional<Note> PlayerModel::noteTargetedForDeletion() const
{
    const auto* track = selectedTrackInDocument();
    if (! notesPanelVisible || ! activeNoteId || track == nullptr)
        return std::nullopt;

    const auto it = std::find_if (
        track->licks.begin(), track->licks.end(), [this] (const Note& n) { return n.id == *activeNoteId; });
    return it != track->licks.end() ? std::optional<Note> (*it) : std::nullopt;
}

// Removes nothing yet: it keeps a copy of the note until confirmNoteDelete takes it.
void PlayerModel::requestDeleteNote (const Note& note)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pendingNoteDelete = note;
    sendChangeMessage();
}

void PlayerModel::confirmNoteDelete()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! pendingNoteDelete)
        return;
    // The exchange empties the request as it reads it, so a second confirmation finds nothing to
    // delete.
    const auto note = *std::exchange (pendingNoteDelete, std::nullopt);
    activeNoteId.reset();
    deleteNote (note);
    sendChangeMessage();
}

bool PlayerModel::noteMatches (const Note& note, const juce::String& query)
{
    return NoteTags::matches (note, query);
}

std::vector<juce::String> PlayerModel::parseTags (const juce::String& text)
{
    return NoteTags::parse (text);
}

std::vector<juce::String> PlayerModel::allNoteTags() const
{
    return NoteTags::collect (store->document().tracks);
}

} // namespace orvanthe
