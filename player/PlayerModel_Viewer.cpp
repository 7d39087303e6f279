/*
 * Opens and closes the notes viewer, and plays library notes from it. The viewer borrows the
 * model's selection, speed and mono sum: opening stores the track's state and takes a snapshot,
 * closing keeps the viewer's speed and mono sum for next time and restores the snapshot. If the
 * saved track has gone, the model is left with no track and neutral sound instead.
 */
#include "player/PlayerModel.h"

namespace orvanthe
{

void PlayerModel::setNotesViewerOpen (bool open)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (open == notesViewerOpen)
        return;

    if (open)
    {
        if (playing)
        {
            engine.pause();
            playing = false;
            persistPosition();
            sendChangeMessage();
        }
        // Stores the track's settings while the fields still hold them; the viewer's speed and
        // mono sum replace them below.
        if (selectedTrackID)
            persistTrackState();

        snapshot = PlayerSnapshot { selectedTrackID, sidebarSelection, sidebarAnchor, activeNoteId, noteSelection,
            viewStart, viewSpan };
        notesViewerOpen = true;
        applySpeed (viewerSpeed);
        monoSum = viewerMonoSum;
        engine.setMonoSum (monoSum);
        sendChangeMessage();
        return;
    }

    if (playing)
    {
        engine.pause();
        playing = false;
    }
    // Read before the restore, which may overwrite both fields.
    viewerSpeed = speed;
    viewerMonoSum = monoSum;
    notesViewerOpen = false;
    const auto saved = std::exchange (snapshot, std::nullopt);
    // Stays set until the restore is complete, so code reached through select or releaseTrack can
    // tell it from an ordinary selection.
    restoringSnapshot = true;

    if (saved && saved->selectedTrackID && trackInDocument (*saved->selectedTrackID) != nullptr)
    {
        select (*saved->selectedTrackID, false);
        // Assigned after select, so the saved values win over whatever select leaves in these
        // fields.
        sidebarSelection = saved->sidebarSelection;
        sidebarAnchor = saved->sidebarAnchor;
        activeNoteId = saved->activeNoteId;
        noteSelection = saved->noteSelection;
        viewStart = saved->viewStart;
        viewSpan = saved->viewSpan;
        viewportChanged();
    }
    else
    {
        // Nothing to go back to: the engine must not keep a track that is no longer shown.
        releaseTrack();
        sidebarSelection.clear();
        activeNoteId.reset();
        applySpeed (1.0);
        monoSum = false;
        engine.setMonoSum (monoSum);
    }

    restoringSnapshot = false;
    sendChangeMessage();
}

void PlayerModel::setNotesArrangement (NotesArrangement arrangement)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (std::exchange (notesArrangement, arrangement) != arrangement)
        sendChangeMessage();
}

void PlayerModel::playLibraryNote (const juce::Uuid& trackId, const juce::Uuid& noteId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selectedTrackID != trackId)
        select (trackId, false);
    // The selection may not have taken effect; then no note is applied.
    if (selectedTrackID != trackId)
        return;
    // applyNote gets its own copy of the note, and the return ends the loop at once, so the list
    // is not walked further after the call.
    if (const auto* track = selectedTrackInDocument())
        for (const auto& note : track->licks)
            if (note.id == noteId)
                return applyNote (Note (note));
}

void PlayerModel::openLibraryNoteInPlayer (const juce::Uuid& trackId, const juce::Uuid& noteId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setNotesViewerOpen (false);
    // Comes after closing, because closing restores the earlier selection and would undo this one.
    playLibraryNote (trackId, noteId);
}

bool PlayerModel::isPlayingNote (const juce::Uuid& trackId, const juce::Uuid& noteId) const
{
    return playing && loopEnabled && selectedTrackID == trackId && activeNoteId == noteId;
}

} // namespace orvanthe
