/*
 * Moves the player from track to track and note to note, and carries settings and position between
 * the model and the store. Selecting stores the old track's position, copies the new track's
 * settings into the model, loads the engine and then starts the waveform analysis. Peaks and
 * pyramid that need computing are built on the pool and return through deliverAnalysis, which
 * applies them on the message thread. Each kind of job has its own generation counter in the
 * shared jobToken, and raising it outdates the jobs started before.
 */
#include "player/PlayerModel.h"

#include "engine/WaveformLoader.h"

namespace orvanthe
{
namespace
{

/** The player settings a track keeps and the model mirrors while it is selected: one list for
    both directions. */
template <typename From, typename To> void copyPlayerSettings (const From& from, To& to)
{
    to.speed = from.speed;
    to.semitones = from.semitones;
    to.cents = from.cents;
    to.loopA = from.loopA;
    to.loopB = from.loopB;
    to.loopEnabled = from.loopEnabled;
    to.monoSum = from.monoSum;
    to.channelBlend = from.channelBlend;
}

/** Replaces a list's selection; a given anchor replaces the list's. */
void replaceSelection (std::set<juce::Uuid>& selection, std::optional<juce::Uuid>& anchor, std::set<juce::Uuid> ids,
    std::optional<juce::Uuid> newAnchor)
{
    JUCE_ASSERT_MESSAGE_THREAD
    selection = std::move (ids);
    if (newAnchor)
        anchor = newAnchor;
}

/** Adds `id` to a list's selection as its anchor, or takes it away. */
void toggleSelected (std::set<juce::Uuid>& selection, std::optional<juce::Uuid>& anchor, const juce::Uuid& id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selection.erase (id) == 0)
    {
        // erase returns 0 when the id was not selected, so that one call both tests and removes.
        // Taking an id away leaves the anchor where it was.
        selection.insert (id);
        anchor = id;
    }
}

} // namespace

// Makes the track current and loads it. An unknown id changes nothing, and an empty `autoplay`
// counts as false.
void PlayerModel::select (const juce::Uuid& id, std::optional<bool> autoplay)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (trackInDocument (id) == nullptr)
        return;

    // Kept aside because copyPlayerSettings overwrites both; while the notes viewer is open they
    // are put back, so speed and mono carry over from the previous track.
    const double previousSpeed = speed;
    const bool previousMonoSum = monoSum;

    // Goes by selectedTrackID, so it must run before the new id is set; otherwise the old playhead
    // would be stored in the new track.
    persistPosition();
    // Copied after storing the position, so reselecting a track keeps where it was.
    const Track track = *trackInDocument (id);
    selectedTrackID = id;
    sidebarSelection = { id };
    sidebarAnchor = id;
    activeNoteId.reset();
    noteSelection.clear();
    noteAnchor.reset();

    // Reselecting the selected track is no edit.
    if (! persistenceSuspended() && store->document().selectedTrackID != id)
        store->updateDocument ([id] (LibraryDocument& doc) { doc.selectedTrackID = id; });

    copyPlayerSettings (track, *this);

    if (notesViewerOpen)
    {
        speed = previousSpeed;
        monoSum = previousMonoSum;
    }

    setPlayhead (track.lastPosition);
    playStart.reset();
    videoFailed = false;
    installPeaks (std::nullopt);
    viewStart = 0.0;
    viewSpan = 0.0;
    // Raised here as well as in loadPyramid, which is not reached if the file cannot be loaded; a
    // build for the previous track is outdated either way.
    ++jobToken->pyramidGeneration;
    viewportChanged();

    // Neither the engine nor the views keep anything of the previous track when this one
    // cannot be loaded.
    if (! store->fileExists (track) || ! engine.load (store->mediaFile (track), track.lastPosition))
    {
        engine.unload();
        playing = false;
        pyramid.reset();
        rawHeatmap.reset();
        heatmap.reset();
        sendChangeMessage();
        return;
    }

    applySpeed (speed);
    // Semitones and cents join into one value: 3 and -20 make 280 cents, while 24 and 50 make
    // 2450, which is limited to 2400.
    engine.setPitchCents (juce::jlimit (-2400, 2400, semitones * 100 + cents));
    engine.setMonoSum (monoSum);
    engine.setChannelBlend (juce::jlimit (-1.0, 1.0, channelBlend));
    engine.setLoop (loopA, loopB, loopEnabled);
    engine.setEQ (track.eq);
    engine.setVolume (juce::jlimit (0.0, 1.0, volume));

    // Nothing of ours sounds into a system recording.
    const bool play = autoplay.value_or (false) && ! recorder.isRecording();

    if (play)
        engine.play();

    // Read back from the engine instead of assumed from `play`, so the model shows what the engine
    // reports.
    playing = engine.isPlaying();
    setTickRate();

    if (playing)
        playStart = playhead;

    loadWaveform (track);

    if (track.trimStartSilence && ! play)
    {
        const double start = trimmedStart();

        // Only ever moves forward: with sound starting at 1.5, a stored position of 0.0 becomes
        // 1.5, but one of 8.0 is kept.
        if (start > playhead)
        {
            engine.seekTo (start);
            setPlayhead (start);
        }
    }

    loadPyramid (track);
    scheduleHeatmap();
    sendChangeMessage();
}

// Empties the player without storing the position. A caller that wants it kept must call
// persistPosition first, since that does nothing once selectedTrackID is reset.
void PlayerModel::releaseTrack()
{
    engine.unload();
    playing = false;
    selectedTrackID.reset();
    installPeaks (std::nullopt);
    pyramid.reset();
    ++jobToken->pyramidGeneration;
    loopA.reset();
    loopB.reset();
    loopEnabled = false;
}

// The serial rises on every install, clearing included, so a different number means the peaks were
// replaced.
void PlayerModel::installPeaks (std::optional<WaveformPeaks> newPeaks)
{
    peaks = std::move (newPeaks);
    ++peaksSerial;
}

// Peaks found in the cache are installed before this returns; otherwise a pool job computes them
// and they arrive later.
void PlayerModel::loadWaveform (const Track& track)
{
    const auto cacheFile = store->waveformCacheFile (track);

    if (auto cached = WaveformLoader::readCache (cacheFile))
    {
        installPeaks (std::move (cached));
        return;
    }

    const int generation = ++jobToken->peaksGeneration;

    pool.addJob (
        [token = jobToken, weak = juce::WeakReference<PlayerModel> (this), generation, media = store->mediaFile (track),
            cacheFile, id = track.id]() mutable
        {
            // A job that waited in the queue until a newer one was started ends here. The load
            // itself is given no way to stop early, so deliverAnalysis compares the generation
            // again afterwards.
            if (! token->alive || token->peaksGeneration != generation)
                return;

            auto result = WaveformLoader::load (media, cacheFile);

            if (result && token->alive)
                deliverAnalysis (std::move (weak), &JobToken::peaksGeneration, generation, id,
                    [computed = std::move (result->peaks)] (PlayerModel& model) mutable
                    { model.installPeaks (std::move (computed)); });
        });
}

// Drops the old pyramid at once and builds the new one on the pool, so the model has none until
// the result is delivered.
void PlayerModel::loadPyramid (const Track& track)
{
    const int generation = ++jobToken->pyramidGeneration;
    pyramid.reset();

    pool.addJob (
        [token = jobToken, weak = juce::WeakReference<PlayerModel> (this), generation, media = store->mediaFile (track),
            id = track.id]() mutable
        {
            // Runs on the worker, so it reads only the token.
            const auto cancelled
                = [&token, generation] { return ! token->alive || token->pyramidGeneration != generation; };

            if (cancelled())
                return;

            // The build receives the same test, so it can give up partway when another track is
            // selected or the model shuts down.
            auto built = WaveformPyramid::build (media, cancelled);

            if (built != nullptr && ! cancelled())
                deliverAnalysis (std::move (weak), &JobToken::pyramidGeneration, generation, id,
                    [built = std::move (built)] (PlayerModel& model) { model.pyramid = built; });
        });
}

// Hands a worker's result to the model on the message thread, the only place where the weak
// reference is resolved. `counter` names the generation to compare, so a new pyramid request does
// not discard peaks still on their way. A result of generation 4 is dropped once its counter
// stands at 5, and so is one whose track is no longer selected.
void PlayerModel::deliverAnalysis (juce::WeakReference<PlayerModel> weak, std::atomic<int> JobToken::*counter,
    int generation, juce::Uuid trackId, std::function<void (PlayerModel&)> apply)
{
    juce::MessageManager::callAsync (
        [weak = std::move (weak), counter, generation, trackId, apply = std::move (apply)]
        {
            auto* model = weak.get();

            if (model == nullptr || (*model->jobToken).*counter != generation || model->selectedTrackID != trackId)
                return;

            apply (*model);
            model->viewportChanged();
            model->sendChangeMessage();
        });
}

//==============================================================================
void PlayerModel::selectAdjacentTrack (int direction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto tracks = filteredTracks();

    if (tracks.empty())
        return;

    // Searches the filtered list, so stepping passes over tracks that the library search hides.
    const auto current = selectedTrackID
        ? std::find_if (tracks.begin(), tracks.end(), [this] (const Track& t) { return t.id == *selectedTrackID; })
        : tracks.end();
    juce::Uuid target;

    if (current != tracks.end())
    {
        // Signed, so that stepping back from index 0 gives -1 and is caught below. The list does
        // not wrap round at either end.
        const auto index = (std::ptrdiff_t) (current - tracks.begin()) + direction;

        if (index < 0 || index >= (std::ptrdiff_t) tracks.size())
            return;

        target = tracks[(size_t) index].id;
    }
    else
    {
        // With no current track in the list, a step forward begins at the first track and a step
        // back at the last.
        target = direction > 0 ? tracks.front().id : tracks.back().id;
    }

    select (target, false);
    // select goes to the track's stored position, so the return to the beginning has to follow it.
    seekTo (0.0);
}

// Steps through the notes in their stored order and loops the one reached, without starting
// playback as applyNote does. The current note is the first whose ends equal the loop's; if there
// is none, the step begins at the first or last note.
void PlayerModel::selectAdjacentNote (int direction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* track = selectedTrackInDocument();

    if (track == nullptr || track->licks.empty())
        return;

    const auto& notes = track->licks;
    const auto count = (int) notes.size();
    int target = direction > 0 ? 0 : count - 1;

    if (loopA && loopB)
    {
        for (int i = 0; i < count; ++i)
        {
            if (notes[(size_t) i].a == *loopA && notes[(size_t) i].b == *loopB)
            {
                // Held inside the list: of four notes, a step forward from index 3 gives 4,
                // limited to 3, so the last note is applied again.
                target = juce::jlimit (0, count - 1, i + direction);
                break;
            }
        }
    }

    const Note note = notes[(size_t) target];
    activeNoteId = note.id;
    loopA = note.a;
    loopB = note.b;
    loopEnabled = true;

    if (engine.isLoaded())
        playStart = juce::jlimit (0.0, engine.duration(), note.a);

    pushLoopToEngine();
    seekTo (note.a);
}

//==============================================================================
void PlayerModel::persistPosition (std::optional<double> at)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* track = selectedTrackInDocument();
    if (track == nullptr || persistenceSuspended())
        return;

    // The position the track keeps already is no edit; but while playing, the tick keeps it
    // unsaved, and storing it now is what gets it written.
    const double position = at.value_or (playhead);
    if (track->lastPosition == position)
        store->scheduleSaveIfHeldBack();
    else
        store->update (*selectedTrackID, [position] (Track& t) { t.lastPosition = position; });
}

// The reverse of the copy in select: settings and playhead go into the track in a single store
// update.
void PlayerModel::persistTrackState()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! selectedTrackID || persistenceSuspended())
        return;

    store->update (*selectedTrackID,
        [this] (Track& t)
        {
            copyPlayerSettings (*this, t);
            t.lastPosition = playhead;
        });
}

// Changes only which rows are marked; selectedTrackID and the engine stay as they are, since
// loading a track is the work of select.
void PlayerModel::setSidebarSelection (std::set<juce::Uuid> trackIds, std::optional<juce::Uuid> anchor)
{
    replaceSelection (sidebarSelection, sidebarAnchor, std::move (trackIds), anchor);
    sendChangeMessage();
}

void PlayerModel::setNoteSelection (std::set<juce::Uuid> noteIds, std::optional<juce::Uuid> anchor)
{
    replaceSelection (noteSelection, noteAnchor, std::move (noteIds), anchor);
    sendChangeMessage();
}

void PlayerModel::toggleSidebarSelection (const juce::Uuid& trackId)
{
    toggleSelected (sidebarSelection, sidebarAnchor, trackId);
    sendChangeMessage();
}

void PlayerModel::toggleNoteSelection (const juce::Uuid& noteId)
{
    toggleSelected (noteSelection, noteAnchor, noteId);
    sendChangeMessage();
}

} // namespace orvanthe
