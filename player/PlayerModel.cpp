/*
 * Brings the model up from the stored document, keeps it in step with the audio engine through a
 * timer, and takes it down again. Each tick first looks after the recording limit and the status
 * line, then copies the engine's position into the playhead and ends a track early where its
 * trailing silence is trimmed. Views hear of state changes through the change message and of
 * playhead moves through direct listener calls. Document lookups go through one search by id,
 * whose pointers must not be kept across an edit.
 */
#include "player/PlayerModel.h"

#include <limits>

namespace orvanthe
{

namespace
{
constexpr int tickMilliseconds = 16;
// Paused, the tick only watches the status line, failed saves and the length of a recording.
constexpr int restingTickMilliseconds = 250;
// 60 ticks of 16 ms are 960 ms, hence about one position update a second.
constexpr int ticksPerPositionUpdate = 60;
constexpr double statusLineMilliseconds = 8000.0;
} // namespace

PlayerModel::PlayerModel (
    std::unique_ptr<LibraryStore> givenStore, std::unique_ptr<SystemAudioRecorder::Source> recorderSource)
    : store (givenStore != nullptr ? std::move (givenStore)
                                   : std::make_unique<LibraryStore> (LibraryStore::optionsForThisRun()))
    , recorder (makeRecorder (std::move (recorderSource)))
{
    JUCE_ASSERT_MESSAGE_THREAD
    engine.onEnded = [this] { advanceAfterTrackEnd(); };
    engine.onConfigurationChanged = [this] { sendChangeMessage(); };
    store->addListener (this);

    const auto& doc = store->document();
    // The saved id may belong to a track no longer in the document, so it is looked up first.
    // Passing false keeps the start silent.
    if (const auto saved = doc.selectedTrackID; saved && trackInDocument (*saved) != nullptr)
        select (*saved, false);

    refreshMissingTracks();

    // Copied only now, so the selection above schedules no heat map.
    volume = doc.volume;
    darkMode = doc.darkMode;
    heatmapEnabled = doc.heatmapEnabled;
    keyboardVisible = doc.keyboardVisible;
    notesPanelVisible = doc.notesPanelVisible;
    eqPanelVisible = doc.eqPanelVisible;
    stopPausesInPlace = doc.stopPausesInPlace;
    videoVisible = doc.videoVisible;
    videoFrame = doc.videoFrame;
    // Only the engine gets the limited value; the mirror keeps what the document holds.
    engine.setVolume (juce::jlimit (0.0, 1.0, volume));

    if (keyboardVisible)
        tonePlayer.prepare();

    setTickRate();
}

PlayerModel::~PlayerModel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
    // From here on, results already posted to the message thread find an empty weak reference and
    // are not applied.
    masterReference.clear();
    jobToken->alive = false;
    // Removed before the commits below, so a store change they make no longer calls back into this
    // object.
    store->removeListener (this);

    // Jobs poll the token between blocks; waiting without a time-out never kills a thread.
    pool.removeAllJobs (true, -1);

    // Steps that can no longer be undone are made final, oldest first. This happens while the
    // store and the other members still exist, and after the jobs have ended.
    for (auto& step : undoSteps)
        if (step.commit)
            step.commit();

    undoSteps.clear();
}

//==============================================================================
void PlayerModel::timerCallback()
{
    tick();
}

void PlayerModel::tick()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (recorder.isRecording() && recorder.elapsedSeconds() >= SystemAudioRecorder::maxSeconds)
        stopSystemRecordingAndImport();

    // These two run before the playing check because messages must also appear and expire while
    // paused.
    expireRejectedMessage();
    reportSaveProblem();

    if (! engine.isPlaying())
    {
        setTickRate();

        // The engine may have stopped without a command from here; the flag catches up and views
        // are told once.
        if (playing)
        {
            playing = false;
            sendChangeMessage();
        }

        return;
    }

    // Comes before the trim check, which compares the fresh playhead with the end of the audible
    // part.
    setPlayhead (engine.position());

    if (const auto* track = selectedTrackInDocument(); track != nullptr && track->trimEndSilence && ! loopEnabled)
    {
        const double end = trimmedEnd();

        // With 185 s of audio trimmed at 181.2, playback ends at 181.2. Without trailing silence
        // the test fails and the engine's own end callback finishes the track. A running loop is
        // exempt, as the condition above shows.
        if (duration() > end && playhead >= end)
        {
            engine.pause();
            advanceAfterTrackEnd();
            return;
        }
    }

    if (! playing)
    {
        playing = true;
        sendChangeMessage();
    }

    followPlayhead();

    // The track follows the playing position about once a second, in memory: a write of its own
    // every second would keep the disk busy all session long. The next save takes it along,
    // whether an edit's, the pause's or the one at quit.
    if (tickCount++ >= ticksPerPositionUpdate - 1)
    {
        // The count restarts even when nothing is stored, so updates resume at their usual pace
        // after a suspension.
        tickCount = 0;
        if (selectedTrackID && ! persistenceSuspended())
            store->updateUnsaved (*selectedTrackID, [position = playhead] (Track& t) { t.lastPosition = position; });
    }
}

void PlayerModel::setTickRate()
{
    const int wanted = engine.isPlaying() ? tickMilliseconds : restingTickMilliseconds;

    // Restarting a timer begins its interval anew, so one already at the right rate is left alone.
    // A stopped timer reports 0, which is how the constructor's call gets it going.
    if (getTimerInterval() != wanted)
        startTimer (wanted);
}

void PlayerModel::reportSaveProblem()
{
    // The problem stays in the status line as long as the store has it, back again after any
    // newer text has had its time, and goes as soon as a save succeeds.
    const auto& problem = store->saveProblem();
    // True only while the line still holds the problem text of the last tick. A later message is
    // therefore not cleared when a save succeeds.
    const bool shown = shownSaveProblem.isNotEmpty() && rejectedMessage == shownSaveProblem;
    if (problem.isEmpty() && shown)
    {
        rejectedMessage.reset();
        sendChangeMessage();
    }
    else if (problem.isNotEmpty() && (! rejectedMessage || (shown && problem != shownSaveProblem)))
    {
        // Reached when the line is free or still shows an older problem; any other message keeps
        // its place until it goes.
        showStatus (problem);
    }
    // Stored last, because the checks above need the previous tick's text.
    shownSaveProblem = problem;
}

//==============================================================================
void PlayerModel::setPlayhead (double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    playhead = seconds;
    // The member is set first, so a listener that reads it during the call sees the new position.
    listeners.call ([seconds] (Listener& l) { l.playheadMoved (seconds); });
}

void PlayerModel::viewportChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.call ([] (Listener& l) { l.viewportChanged(); });
}

void PlayerModel::libraryChanged()
{
    sendChangeMessage();
}

void PlayerModel::refreshMissingTracks()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto missing = store->tracksWithoutMedia();
    // An unchanged set sends nothing, which spares the views a needless rebuild.
    if (missing == missingTracks)
        return;

    missingTracks = std::move (missing);
    sendChangeMessage();
}

void PlayerModel::showRejected (const juce::String& text)
{
    showStatus (text);
    // Must follow showStatus, which sets the expiry to infinity and would undo the 8 second limit.
    rejectedMessageExpiry = juce::Time::getMillisecondCounterHiRes() + statusLineMilliseconds;
}

void PlayerModel::cancelPrompt (Prompt prompt)
{
    JUCE_ASSERT_MESSAGE_THREAD
    switch (prompt)
    {
        case Prompt::Note:
            notePrompt.reset();
            break;
        case Prompt::Info:
            infoPrompt.reset();
            break;
        case Prompt::Group:
            groupPrompt.reset();
            break;
        case Prompt::NoteGroup:
            noteGroupPrompt.reset();
            break;
        case Prompt::DeleteTracks:
            pendingDelete.reset();
            break;
        case Prompt::DeleteNote:
            pendingNoteDelete.reset();
            break;
    }
    // Sent even when the sheet was already closed.
    sendChangeMessage();
}

void PlayerModel::showStatus (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    rejectedMessage = text;
    // No clock reading reaches infinity, so the expiry check leaves this text alone until
    // something replaces or resets it.
    rejectedMessageExpiry = std::numeric_limits<double>::infinity();
    sendChangeMessage();
}

void PlayerModel::expireRejectedMessage()
{
    if (rejectedMessage && juce::Time::getMillisecondCounterHiRes() >= rejectedMessageExpiry)
    {
        rejectedMessage.reset();
        sendChangeMessage();
    }
}

void PlayerModel::pauseForTyping()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! playing)
        return;

    engine.pause();
    // Cleared here rather than left to the next tick, so views see the pause with this change
    // message.
    playing = false;
    persistPosition();
    sendChangeMessage();
}

//==============================================================================
const Track* PlayerModel::trackInDocument (const juce::Uuid& id) const
{
    // A linear search; the result points into the store's own list.
    for (const auto& track : store->document().tracks)
        if (track.id == id)
            return &track;

    return nullptr;
}

const Track* PlayerModel::selectedTrackInDocument() const
{
    return selectedTrackID ? trackInDocument (*selectedTrackID) : nullptr;
}

std::optional<Track> PlayerModel::selectedTrack() const
{
    // Returns a copy, which stays valid when the document is edited later.
    if (const auto* track = selectedTrackInDocument())
        return *track;

    return std::nullopt;
}

double PlayerModel::duration() const
{
    if (engine.isLoaded())
        return engine.duration();

    if (const auto* track = selectedTrackInDocument())
        return track->duration;

    return 0.0;
}

bool PlayerModel::persistenceSuspended() const
{
    return notesViewerOpen || restoringSnapshot;
}

} // namespace orvanthe
